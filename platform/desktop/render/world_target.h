// Where the 3D world is drawn when the graphics setting asks for fewer pixels or smoother
// edges than the window has: an offscreen target of the scaled size, multisampled or not, then
// resolved and stretched onto the framebuffer the UI is drawn on. At full size without
// multisampling the world is drawn straight onto that framebuffer and this does nothing.
#pragma once

#include <epoxy/gl.h>

namespace desktop {

class WorldTarget {
 public:
  WorldTarget() = default;
  ~WorldTarget();
  WorldTarget(const WorldTarget&) = delete;
  WorldTarget& operator=(const WorldTarget&) = delete;

  // The size to draw the world at for a `width` x `height` framebuffer and `scale`.
  static void scaledSize(int width, int height, float scale, int* w, int* h);

  // Binds a target of w x h with `samples` per pixel (0 or 1: none), made or remade as needed;
  // false when the GL cannot make one (the caller draws straight onto its framebuffer).
  bool begin(int w, int h, int samples);
  // Resolves and stretches the world onto framebuffer `dest` (width x height), and binds it.
  void finish(GLuint dest, int width, int height);
  int samples() const { return samples_; }

 private:
  void release();
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;      // the drawing target (maybe multisampled)
  GLuint resolveFbo_ = 0, resolveColor_ = 0;  // a plain one, when it must be scaled too
  int w_ = 0, h_ = 0, samples_ = -1;
  bool failed_ = false;
};

}  // namespace desktop
