/*
 * Draws the world into an offscreen framebuffer, optionally multisampled, then copies the picture
 * to another framebuffer at that one's size. A frame goes begin(), the caller's drawing, then
 * finish(), which relies on the size and sample count begin() stored. The buffers are kept between
 * frames and rebuilt when either changes. All but scaledSize() need a current OpenGL context, the
 * destructor included.
 */
#include "platform/desktop/render/world_target.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace desktop {

WorldTarget::~WorldTarget() { release(); }

// Zeroing the names makes a repeated call harmless. The sample count of -1 matches no request, so
// the next begin() builds anew.
void WorldTarget::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
  fbo_ = resolveFbo_ = color_ = depth_ = resolveColor_ = 0;
  w_ = h_ = 0;
  samples_ = -1;
}

// The scale is held to 0.25..1: a width of 1280 at 0.1 gives 320. Each side stays at least 1
// pixel.
void WorldTarget::scaledSize(int width, int height, float scale, int* w, int* h) {
  scale = std::clamp(scale, 0.25f, 1.0f);
  *w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  *h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
}

// After one failure it returns false on every later call, without retrying, and the caller must
// draw elsewhere.
bool WorldTarget::begin(int w, int h, int samples) {
  if (failed_) return false;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Limited before the comparison below, so asking for 16 where the driver allows 8 doesn't
  // rebuild every frame. 0 or 1 means no multisampling.
  samples = samples > 1 ? std::min(samples, static_cast<int>(maxSamples)) : 0;
  if (w != w_ || h != h_ || samples != samples_) {
    release();
    w_ = w;
    h_ = h;
    samples_ = samples;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
      // A multisampled target is resolved at its own size first, then stretched.
      glGenFramebuffers(1, &resolveFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
      glGenRenderbuffers(1, &resolveColor_);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                resolveColor_);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
      engine::log::warning("window: no offscreen target of " + std::to_string(w) + "x" +
                           std::to_string(h) + " with " + std::to_string(samples) +
                           " samples; the world is drawn at the window's own size");
      release();
      failed_ = true;
      return false;
    }
  }
  // Building may have left the resolve framebuffer bound, and a reused target isn't bound yet.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w_, h_);
  return true;
}

void WorldTarget::finish(GLuint dest, int width, int height) {
  GLuint from = fbo_;
  if (samples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    from = resolveFbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest);
  // Only colour is copied, so the destination gets no world depth. Equal sizes copy pixels
  // exactly; others are smoothed.
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    w_ == width && h_ == height ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, dest);
  glViewport(0, 0, width, height);
}

}  // namespace desktop
