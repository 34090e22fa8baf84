// 2D drawing for the UI, the minimap and the on-screen controls: shapes with anti-aliased
// edges, images with horizontal, vertical and radial fill, textures, and text in the shipped
// TrueType font (content/fonts/DejaVuSans.ttf) through SDL_ttf.
//
// Coordinates are screen pixels with the origin at the bottom-left corner, as in the UI model.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/render/gl_util.h"
#include "platform/desktop/ui/text_layout.h"
#include "platform/base/math.h"
#include "platform/engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace desktop {

enum class Shape : int { Rect = 0, Rounded = 1, Ellipse = 2, Ring = 3, Triangle = 4 };
enum class Fill : int { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

struct ShapeStyle {
  Shape shape = Shape::Rect;
  float radius = 0;     // corners of Rounded, in pixels
  float thickness = 0;  // Ring, in pixels
  int direction = 0;    // Triangle points 0 up, 1 right, 2 down, 3 left
  Fill fill = Fill::None;
  float fillAmount = 1;
  GLuint texture = 0;  // multiplied in when set
};

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // `fontFile` is the TTF to draw texts with; false with `error` when it or the shaders fail.
  bool init(const std::string& fontFile, std::string* error);

  // Starts drawing over the bound framebuffer of `width` x `height` pixels.
  void begin(int width, int height);
  void end();
  int width() const { return w_; }
  int height() const { return h_; }

  void rect(const engine::Rect& r, engine::Color c, const ShapeStyle& style = {});
  // A filled quadrilateral with corners in order round its edge (the minimap's roads).
  void quad(const std::array<engine::Vec2, 4>& corners, engine::Color c);
  // Clips later drawing to a rectangle until clearClip().
  void clip(const engine::Rect& r);
  void clearClip();

  // Lays out and draws rich-text runs in a box. `pixelSize` is the font size in pixels.
  void text(const std::vector<engine::TextRun>& runs, const engine::Rect& box, int pixelSize,
            int alignment);
  // Width in pixels of a string at a size.
  float measure(const std::string& s, int pixelSize);
  float lineHeight(int pixelSize);
  bool hasFont() const { return !fonts_.empty() || fontReady_; }

  // Drops cached text images not used for a while; call once per frame.
  void collectGarbage();

 private:
  struct CachedText {
    GLuint texture = 0;
    int w = 0, h = 0;
    std::uint64_t lastUsed = 0;
  };
  TTF_Font* font(int pixelSize);
  const CachedText* textImage(const std::string& s, int pixelSize);
  // Adds a quad to the batch; a change of texture draws what was batched first.
  void draw(const float* verts, const engine::Color& c, const ShapeStyle& style, float w, float h);
  // Draws the batched quads (one streamed buffer, one draw call).
  void flush();
  static constexpr std::size_t kVertexFloats = 16;

  ShaderProgram shader_;
  GLuint vao_ = 0, vbo_ = 0, white_ = 0;
  GLint uScreen_ = -1, uTex_ = -1;  // looked up once, at link time
  std::vector<float> verts_;        // this batch's vertices, reused frame to frame
  GLuint batchTexture_ = 0;
  GLsizeiptr vboBytes_ = 0;
  int w_ = 0, h_ = 0;
  std::string fontFile_;
  bool fontReady_ = false;
  bool ttfInited_ = false;
  std::map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, CachedText> texts_;
  std::uint64_t frame_ = 0;
  bool ready_ = false;
};

}  // namespace desktop
