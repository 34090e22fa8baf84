#include "platform/desktop/ui/ui_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

// Every quad carries its own colour, size and shape settings as vertex attributes, so that a
// run of quads with the same texture and clip is one draw.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aShape;  // shape, radius, thickness, direction
layout(location = 5) in vec2 aFill;   // fill, fill amount
uniform vec2 uScreen;
out vec2 vUV;
flat out vec4 vColor;
flat out vec2 vSize;
flat out vec4 vShape;
flat out vec2 vFill;
void main() {
  vUV = aUV;
  vColor = aColor;
  vSize = aSize;
  vShape = aShape;
  vFill = aFill;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 330 core
in vec2 vUV;
flat in vec4 vColor;
flat in vec2 vSize;
flat in vec4 vShape;
flat in vec2 vFill;
uniform sampler2D uTex;
out vec4 frag;
const float TAU = 6.28318530718;
void main() {
  vec4 uColor = vColor;
  vec2 uSize = vSize;
  int uShape = int(vShape.x + 0.5);
  float uRadius = vShape.y;
  float uThickness = vShape.z;
  int uDirection = int(vShape.w + 0.5);
  int uFill = int(vFill.x + 0.5);
  float uFillAmount = vFill.y;
  if (uFill == 1 && vUV.x > uFillAmount) discard;
  if (uFill == 2 && vUV.y > uFillAmount) discard;
  if (uFill == 3) {
    vec2 d = vUV - 0.5;
    float a = atan(d.x, d.y);
    if (a < 0.0) a += TAU;
    if (a / TAU > uFillAmount) discard;
  }
  vec2 p = (vUV - 0.5) * uSize;
  vec2 halfSize = uSize * 0.5;
  float cover = 1.0;
  if (uShape == 1) {
    float r = min(uRadius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - (halfSize - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    cover = clamp(0.5 - d, 0.0, 1.0);
  } else if (uShape == 2 || uShape == 3) {
    float m = min(halfSize.x, halfSize.y);
    float d = (length(p / halfSize) - 1.0) * m;
    if (uShape == 3) d = abs(d + uThickness * 0.5) - uThickness * 0.5;
    cover = clamp(0.5 - d, 0.0, 1.0);
  } else if (uShape == 4) {
    vec2 t = p / halfSize;  // -1..1
    if (uDirection == 1) t = vec2(-t.y, t.x);
    else if (uDirection == 2) t = vec2(t.x, -t.y);
    else if (uDirection == 3) t = vec2(t.y, -t.x);
    // Inside the triangle with its tip at the top centre.
    float edge = abs(t.x) - (1.0 - t.y) * 0.5;
    cover = (t.y > -1.0 && edge < 0.0) ? clamp(-edge * min(halfSize.x, halfSize.y), 0.0, 1.0) : 0.0;
  }
  vec4 c = uColor * texture(uTex, vUV);
  frag = vec4(c.rgb, c.a * cover);
}
)";

}  // namespace

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
  for (auto& [k, t] : texts_) glDeleteTextures(1, &t.texture);
  for (auto& [s, f] : fonts_) TTF_CloseFont(f);
  if (ready_) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteTextures(1, &white_);
  }
  if (ttfInited_) TTF_Quit();
}

bool UiRenderer::init(const std::string& fontFile, std::string* error) {
  if (!shader_.build("UI shader", kUiVs, kUiFs, error)) return false;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // pos 2, uv 2, colour 4, size 2, shape 4, fill 2
  const int sizes[6] = {2, 2, 4, 2, 4, 2};
  std::size_t offset = 0;
  for (GLuint a = 0; a < 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kVertexFloats * sizeof(float),
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<std::size_t>(sizes[a]);
  }
  glBindVertexArray(0);
  uScreen_ = shader_.uniform("uScreen");
  uTex_ = shader_.uniform("uTex");
  verts_.reserve(kVertexFloats * 6 * 256);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white, false, false);
  ready_ = true;

  fontFile_ = fontFile;
  if (TTF_WasInit() == 0) {
    if (TTF_Init() != 0) {
      if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
      return false;
    }
    ttfInited_ = true;
  }
  if (TTF_Font* f = TTF_OpenFont(fontFile.c_str(), 24)) {
    fonts_[24] = f;
    fontReady_ = true;
  } else {
    if (error) *error = fontFile + ": cannot open the font (" + TTF_GetError() + ")";
    return false;
  }
  return true;
}

void UiRenderer::begin(int width, int height) {
  w_ = width;
  h_ = height;
  ++frame_;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  shader_.use();
  glUniform2f(uScreen_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(uTex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  verts_.clear();
  batchTexture_ = 0;
}

void UiRenderer::end() {
  clearClip();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void UiRenderer::flush() {
  if (verts_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  GLsizeiptr bytes = static_cast<GLsizeiptr>(verts_.size() * sizeof(float));
  if (bytes > vboBytes_) vboBytes_ = std::max<GLsizeiptr>(bytes, vboBytes_ * 2);
  // A fresh store each time, so the driver need not wait for the last draw to finish.
  glBufferData(GL_ARRAY_BUFFER, vboBytes_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size() / kVertexFloats));
  verts_.clear();
}

void UiRenderer::draw(const float* verts, const Color& c, const ShapeStyle& s, float w, float h) {
  GLuint tex = s.texture ? s.texture : white_;
  if (tex != batchTexture_) {
    flush();
    batchTexture_ = tex;
  }
  const float per[kVertexFloats - 4] = {c.r,
                                        c.g,
                                        c.b,
                                        c.a,
                                        std::max(w, 1.0f),
                                        std::max(h, 1.0f),
                                        static_cast<float>(s.shape),
                                        s.radius,
                                        s.thickness,
                                        static_cast<float>(s.direction),
                                        static_cast<float>(s.fill),
                                        s.fillAmount};
  // The quad's corners 0 1 2 3 as two triangles (0 1 2) and (0 2 3), as a fan would draw them.
  static constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
  for (int k : kCorners) {
    verts_.insert(verts_.end(), verts + k * 4, verts + k * 4 + 4);
    verts_.insert(verts_.end(), per, per + (kVertexFloats - 4));
  }
}

void UiRenderer::rect(const Rect& r, Color c, const ShapeStyle& style) {
  if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
  if (style.fill != Fill::None && style.fillAmount <= 0) return;
  if (style.texture) {
    // Images are stored top row first: v = 0 at the top keeps them upright.
    const float v[16] = {r.x,       r.y,       0, 1, r.x + r.w, r.y,       1, 1,
                         r.x + r.w, r.y + r.h, 1, 0, r.x,       r.y + r.h, 0, 0};
    draw(v, c, style, r.w, r.h);
    return;
  }
  // Shapes and fills measure with y up: vertical fill grows from the bottom, radial fill runs
  // clockwise from the top, triangles point the way they are told.
  const float v[16] = {r.x,       r.y,       0, 0, r.x + r.w, r.y,       1, 0,
                       r.x + r.w, r.y + r.h, 1, 1, r.x,       r.y + r.h, 0, 1};
  draw(v, c, style, r.w, r.h);
}

void UiRenderer::quad(const std::array<Vec2, 4>& p, Color c) {
  const float v[16] = {p[0].x, p[0].y, 0, 1, p[1].x, p[1].y, 1, 1,
                       p[2].x, p[2].y, 1, 0, p[3].x, p[3].y, 0, 0};
  draw(v, c, ShapeStyle{}, 1, 1);
}

void UiRenderer::clip(const Rect& r) {
  flush();
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(std::floor(r.x)), static_cast<GLint>(std::floor(r.y)),
            static_cast<GLsizei>(std::ceil(r.w)), static_cast<GLsizei>(std::ceil(r.h)));
}

void UiRenderer::clearClip() {
  flush();
  glDisable(GL_SCISSOR_TEST);
}

TTF_Font* UiRenderer::font(int px) {
  px = std::clamp(px, 4, 256);
  auto it = fonts_.find(px);
  if (it != fonts_.end()) return it->second;
  if (!fontReady_) return nullptr;
  TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), px);
  if (!f) {
    engine::log::warning("UI: " + fontFile_ + " at " + std::to_string(px) +
                         " px: " + TTF_GetError());
    return nullptr;
  }
  fonts_[px] = f;
  return f;
}

float UiRenderer::measure(const std::string& s, int px) {
  TTF_Font* f = font(px);
  if (!f || s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

float UiRenderer::lineHeight(int px) {
  TTF_Font* f = font(px);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(px);
}

const UiRenderer::CachedText* UiRenderer::textImage(const std::string& s, int px) {
  std::string key = std::to_string(px) + '|' + s;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* f = font(px);
  if (!f) return nullptr;
  SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surf) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surf);
  if (!rgba) return nullptr;
  CachedText t;
  t.w = rgba->w;
  t.h = rgba->h;
  std::vector<std::uint8_t> px8(static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < t.h; ++y)
    std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(t.w) * 4,
                px8.data() + static_cast<std::size_t>(y) * t.w * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  t.texture = makeTexture(t.w, t.h, px8.data(), false, false);
  t.lastUsed = frame_;
  // makeTexture leaves its texture bound; the UI binds its own per draw.
  return &(texts_[key] = t);
}

void UiRenderer::text(const std::vector<engine::TextRun>& runs, const Rect& box, int px,
                      int alignment) {
  if (px <= 0 || runs.empty()) return;
  float lh = lineHeight(px);
  TextLayout layout = layoutText(runs, box.w, box.h, alignment, lh,
                                 [&](const std::string& s) { return measure(s, px); });
  float top = box.y + box.h;
  for (const TextPiece& p : layout.pieces) {
    const CachedText* img = textImage(p.text, px);
    if (!img) continue;
    // Whole pixels keep the glyphs crisp.
    Rect r{std::round(box.x + p.x), std::round(top - p.top - static_cast<float>(img->h)),
           static_cast<float>(img->w), static_cast<float>(img->h)};
    ShapeStyle s;
    s.texture = img->texture;
    rect(r, p.color, s);
  }
}

void UiRenderer::collectGarbage() {
  if (frame_ % 120 != 0) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      glDeleteTextures(1, &it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace desktop
