// 2D drawing for the UI, the minimap and the on-screen controls: shapes with anti-aliased
// edges, images with horizontal, vertical and radial fill, textures, and text in the shipped
// TrueType font (found by platform/text/font_files.h: the content copy or the system one) through SDL_ttf.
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
#include "platform/text/font_metrics.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_layout.h"
#include "platform/base/math.h"
#include "platform/engine/ui.h"

namespace desktop {

// Text layout and font metrics are shared with the headless layout report (platform/text).
using uitext::layoutText;
using uitext::MeasureFn;
using uitext::TextLayout;
using uitext::TextPiece;

enum class Shape : int { Rect = 0, Rounded = 1, Ellipse = 2, Ring = 3, Triangle = 4 };
enum class Fill : int { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

struct ShapeStyle {
  Shape shape = Shape::Rect;
  float radius = 0;     // corners of Rounded, in pixels
  float thickness = 0;  // Ring, in pixels; on Rounded, an outline of this width
  int direction = 0;    // Triangle points 0 up, 1 right, 2 down, 3 left
  Fill fill = Fill::None;
  float fillAmount = 1;
  GLuint texture = 0;  // multiplied in when set
  // Lighter at the top and darker at the bottom by this share of the colour (0: flat).
  float gradient = 0;
  // An edge blurred over this many pixels each way (a soft shadow); 0: a crisp edge.
  float softness = 0;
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

  // Lays out and draws rich-text runs in a box. `pixelSize` is the font size in pixels. A text
  // drawn again with the same runs, box size, font size and alignment reuses its layout and
  // its rasterised pieces: nothing is measured, rasterised or allocated for it.
  void text(const std::vector<engine::TextRun>& runs, const engine::Rect& box, int pixelSize,
            int alignment);
  // The same for a whole string in one colour, or (with `rich`) with its colour tags applied;
  // the tags are only parsed when the layout is not cached.
  void text(const std::string& s, engine::Color color, bool rich, const engine::Rect& box,
            int pixelSize, int alignment);
  // Texts drawn until it is cleared get a shadow: each glyph piece once more, under it, moved
  // by (dx, dy) pixels (y up) in `c` (its alpha times the text's). Alpha 0: none.
  void setTextShadow(engine::Color c, float dx, float dy) {
    shadow_ = c;
    shadowOffset_ = {dx, dy};
  }
  // The display face for titles and buttons (a file found as font_files.h finds it); without
  // one those texts are drawn in the body font.
  bool initDisplayFont(const std::string& file, std::string* error);
  // Texts drawn until it is changed use the display face (true) or the body font (false).
  void useDisplayFont(bool display) { cur_ = display && display_.ready() ? &display_ : &metrics_; }
  // Opens the font at a pixel size ahead of its first text; 1 when it was not open yet.
  int prewarmFont(int pixelSize);
  const std::string& fontFile() const { return metrics_.file(); }
  // Width in pixels of a string at a size.
  float measure(const std::string& s, int pixelSize);
  float lineHeight(int pixelSize);
  bool hasFont() const { return metrics_.ready(); }

  // Drops cached text layouts and images not used for a while; call once per frame.
  void collectGarbage();

  // For tests and benches: texts laid out and pieces rasterised since start, cached layouts.
  std::uint64_t layoutsMade() const { return layoutsMade_; }
  std::uint64_t piecesRasterised() const { return piecesRasterised_; }
  std::size_t cachedLayouts() const { return layouts_.size(); }

 private:
  // A rasterised text piece: a place in the text atlas (or, for one too big for it, a texture
  // of its own).
  struct CachedText {
    GLuint texture = 0;  // set only for a piece too big for the atlas
    int x = 0, y = 0;    // its place in the atlas
    int w = 0, h = 0;
    std::uint32_t generation = 0;
    std::uint64_t lastUsed = 0;
  };
  // A laid-out text: each piece where it sits in the box and where its pixels are.
  struct PlacedPiece {
    float x = 0, top = 0;  // from the box's left and top edges, as the layout placed it
    engine::Color color;
    CachedText* image = nullptr;
  };
  struct CachedLayout {
    // What it was laid out from: a string (with its colour and whether tags apply), or runs.
    std::string source;
    engine::Color color;
    bool rich = false;
    std::vector<engine::TextRun> runs;
    float boxW = 0, boxH = 0;
    int requestPx = 0;  // the size asked for
    int px = 0;         // the size drawn at: smaller when the text did not fit its box
    int alignment = 0;
    std::uint32_t generation = 0;
    std::uint64_t lastUsed = 0;
    std::vector<PlacedPiece> pieces;
  };
  TTF_Font* font(int pixelSize);
  CachedText* textImage(const std::string& s, int pixelSize);
  // Lays out into `entry` (its identity fields set) and rasterises its pieces.
  void layoutInto(CachedLayout& entry, const std::vector<engine::TextRun>& runs);
  // The size a text is drawn at in its box (platform/text's fittedSize, in the current face).
  int fitted(const std::vector<engine::TextRun>& runs, const CachedLayout& entry, int px);
  void drawLayout(const CachedLayout& entry, const engine::Rect& box);
  // A free place of w x h in the atlas (false when full).
  bool atlasPlace(int w, int h, int* x, int* y);
  // Empties the atlas (what was batched is drawn first): every piece is rasterised again.
  void resetAtlas();
  // Adds a quad to the batch; a change of texture draws what was batched first. `tex` are the
  // texture coordinates of corners 0 and 2 (u0 v0 u1 v1), or null for the shape's own.
  void draw(const float* verts, const engine::Color& c, const ShapeStyle& style, float w, float h,
            const float* tex = nullptr);
  // Draws the batched quads (one streamed buffer, one draw call).
  void flush();
  static constexpr std::size_t kVertexFloats = 24;
  engine::Color shadow_{0, 0, 0, 0};
  engine::Vec2 shadowOffset_{0, 0};
  static constexpr int kAtlasSize = 1024;

  ShaderProgram shader_;
  GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
  GLint uScreen_ = -1, uTex_ = -1;  // looked up once, at link time
  std::vector<float> verts_;        // this batch's vertices, reused frame to frame
  GLuint batchTexture_ = 0;
  GLsizeiptr vboBytes_ = 0;
  int w_ = 0, h_ = 0;
  float clip_[4] = {-1e9f, -1e9f, 1e9f, 1e9f};  // x0 y0 x1 y1 in pixels
  uitext::FontMetrics metrics_;
  uitext::FontMetrics display_;
  uitext::FontMetrics* cur_ = &metrics_;  // the face texts are drawn in now
  std::unordered_map<std::string, CachedText> texts_;
  std::unordered_map<std::uint64_t, CachedLayout> layouts_;
  std::vector<std::uint8_t> scratch_;  // a piece's pixels on their way to the atlas
  // Shelf packing: rows of pieces, each row as tall as its tallest piece.
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  std::uint32_t generation_ = 1;
  std::uint64_t frame_ = 0;
  std::uint64_t layoutsMade_ = 0, piecesRasterised_ = 0;
  bool ready_ = false;
};

}  // namespace desktop
