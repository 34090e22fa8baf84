#include "platform/desktop/ui/ui_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/log.h"

namespace desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

// Every quad carries its own colour, size, shape settings, texture coordinates and clip
// rectangle as vertex attributes, so that a run of quads with the same texture is one draw.
// Shapes and texts share one texture (the text atlas, with a white corner for shapes), so the
// whole UI is one draw unless a sprite picture comes between.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aShape;  // shape, radius, thickness, direction
layout(location = 5) in vec4 aFill;   // fill, fill amount, gradient, softness
layout(location = 6) in vec2 aTexUV;  // where the texture is sampled
layout(location = 7) in vec4 aClip;   // x0 y0 x1 y1 in pixels
uniform vec2 uScreen;
out vec2 vUV;
out vec2 vTexUV;
flat out vec4 vColor;
flat out vec2 vSize;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vClip;
void main() {
  vUV = aUV;
  vTexUV = aTexUV;
  vClip = aClip;
  vColor = aColor;
  vSize = aSize;
  vShape = aShape;
  vFill = aFill;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 330 core
in vec2 vUV;
in vec2 vTexUV;
flat in vec4 vColor;
flat in vec2 vSize;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vClip;
uniform sampler2D uTex;
out vec4 frag;
const float TAU = 6.28318530718;
void main() {
  if (gl_FragCoord.x < vClip.x || gl_FragCoord.y < vClip.y || gl_FragCoord.x >= vClip.z ||
      gl_FragCoord.y >= vClip.w)
    discard;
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
    if (uThickness > 0.0) d = abs(d + uThickness * 0.5) - uThickness * 0.5;  // an outline
    float soft = vFill.w;
    cover = soft > 0.0 ? 1.0 - smoothstep(-soft, soft, d) : clamp(0.5 - d, 0.0, 1.0);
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
  vec4 c = uColor * texture(uTex, vTexUV);
  // Shapes measure y up: vUV.y is 1 at the top.
  if (vFill.z != 0.0) c.rgb = clamp(c.rgb * (1.0 + vFill.z * (vUV.y - 0.5) * 2.0), 0.0, 1.0);
  frag = vec4(c.rgb, c.a * cover);
}
)";

// The atlas's white corner, sampled by shapes: a 4 x 4 block, sampled at its middle.
constexpr float kWhiteUV = 2.0f / 1024.0f;
constexpr int kWhiteBlock = 4;
// Transparent pixels round every piece, so linear filtering never reaches a neighbour.
constexpr int kPad = 1;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
std::uint64_t hashBytes(std::uint64_t h, const std::string& s) {
  // FNV-1a over the bytes, folded in.
  std::uint64_t f = 1469598103934665603ull;
  for (char c : s) f = (f ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return mix(h, f ^ s.size());
}
std::uint64_t hashFloat(std::uint64_t h, float v) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  return mix(h, bits);
}
std::uint64_t hashColor(std::uint64_t h, const Color& c) {
  return hashFloat(hashFloat(hashFloat(hashFloat(h, c.r), c.g), c.b), c.a);
}
std::uint64_t hashBox(std::uint64_t h, float w, float bh, int px, int alignment) {
  return mix(mix(hashFloat(hashFloat(h, w), bh), static_cast<std::uint64_t>(px)),
             static_cast<std::uint64_t>(alignment));
}
bool sameRuns(const std::vector<engine::TextRun>& a, const std::vector<engine::TextRun>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || !(a[i].color == b[i].color) || a[i].colored != b[i].colored)
      return false;
  return true;
}

}  // namespace

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
  for (auto& [k, t] : texts_)
    if (t.texture) glDeleteTextures(1, &t.texture);
  if (ready_) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteTextures(1, &atlas_);
  }
}

bool UiRenderer::init(const std::string& fontFile, std::string* error) {
  if (!shader_.build("UI shader", kUiVs, kUiFs, error)) return false;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // pos 2, uv 2, colour 4, size 2, shape 4, fill 4, texture uv 2, clip 4
  const int sizes[8] = {2, 2, 4, 2, 4, 4, 2, 4};
  std::size_t offset = 0;
  for (GLuint a = 0; a < 8; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kVertexFloats * sizeof(float),
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<std::size_t>(sizes[a]);
  }
  glBindVertexArray(0);
  uScreen_ = shader_.uniform("uScreen");
  uTex_ = shader_.uniform("uTex");
  verts_.reserve(kVertexFloats * 6 * 512);
  {
    // The text atlas, transparent, with its white corner for shapes.
    std::vector<std::uint8_t> clear(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    for (int y = 0; y < kWhiteBlock; ++y)
      std::fill_n(clear.data() + static_cast<std::size_t>(y) * kAtlasSize * 4, kWhiteBlock * 4,
                  std::uint8_t{255});
    atlas_ = makeTexture(kAtlasSize, kAtlasSize, clear.data(), false, false);
    static_assert(kWhiteUV * kAtlasSize == kWhiteBlock / 2);
  }
  resetAtlas();
  ready_ = true;

  // Measured by the same metrics as the headless layout report (platform/text).
  if (!metrics_.open(fontFile, error)) return false;
  uitext::addScriptFallbacks(metrics_);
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
  clip_[0] = clip_[1] = -1e9f;
  clip_[2] = clip_[3] = 1e9f;
}

void UiRenderer::end() {
  flush();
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

void UiRenderer::draw(const float* verts, const Color& c, const ShapeStyle& s, float w, float h,
                      const float* tex2) {
  GLuint tex = s.texture ? s.texture : atlas_;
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
                                        s.fillAmount,
                                        s.gradient,
                                        s.softness};
  // The quad's corners 0 1 2 3 as two triangles (0 1 2) and (0 2 3), as a fan would draw them.
  static constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
  for (int k : kCorners) {
    const float* v = verts + k * 4;
    float tu = kWhiteUV, tv = kWhiteUV;
    if (tex2) {
      tu = (k == 1 || k == 2) ? tex2[2] : tex2[0];
      tv = (k >= 2) ? tex2[3] : tex2[1];
    } else if (s.texture) {
      tu = v[2];
      tv = v[3];
    }
    const float all[kVertexFloats] = {v[0],   v[1],   v[2],   v[3],   per[0], per[1],
                                      per[2], per[3], per[4], per[5], per[6], per[7],
                                      per[8], per[9], per[10], per[11], per[12], per[13], tu, tv,
                                      clip_[0], clip_[1], clip_[2], clip_[3]};
    verts_.insert(verts_.end(), all, all + kVertexFloats);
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
  // Whole pixels, as a scissor box would take them; the fragment shader discards the rest.
  clip_[0] = std::floor(r.x);
  clip_[1] = std::floor(r.y);
  clip_[2] = clip_[0] + std::ceil(r.w);
  clip_[3] = clip_[1] + std::ceil(r.h);
}

void UiRenderer::clearClip() {
  clip_[0] = clip_[1] = -1e9f;
  clip_[2] = clip_[3] = 1e9f;
}

TTF_Font* UiRenderer::font(int px) {
  return cur_->font(px);
}

bool UiRenderer::initDisplayFont(const std::string& file, std::string* error) {
  if (!display_.open(file, error)) return false;
  uitext::addScriptFallbacks(display_);
  return true;
}

int UiRenderer::prewarmFont(int px) {
  px = std::clamp(px, 4, 256);
  const bool open = cur_->isOpen(px);
  return !open && font(px) ? 1 : 0;
}

float UiRenderer::measure(const std::string& s, int px) {
  return cur_->width(s, px);
}

float UiRenderer::lineHeight(int px) {
  return cur_->lineHeight(px);
}

bool UiRenderer::atlasPlace(int w, int h, int* x, int* y) {
  if (w > kAtlasSize || h > kAtlasSize) return false;
  if (shelfX_ + w > kAtlasSize) {
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h > kAtlasSize) return false;
  *x = shelfX_;
  *y = shelfY_;
  shelfX_ += w;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

void UiRenderer::resetAtlas() {
  // Quads batched so far sample the atlas as it is: draw them before it is written again.
  flush();
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.texture) {
      ++it;
      continue;
    }
    it = texts_.erase(it);
  }
  ++generation_;
  // The first row starts past the white corner.
  shelfX_ = kWhiteBlock;
  shelfY_ = 0;
  shelfH_ = kWhiteBlock;
}

UiRenderer::CachedText* UiRenderer::textImage(const std::string& s, int px) {
  std::string key = std::to_string(px) + (cur_ == &display_ ? "|d|" : "|") + s;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!font(px)) return nullptr;
  // Each script run in a font that has its glyphs, shaped (the same widths the layout used).
  SDL_Surface* surf = cur_->render(s, px);
  if (!surf) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surf);
  if (!rgba) return nullptr;
  ++piecesRasterised_;
  CachedText t;
  t.w = rgba->w;
  t.h = rgba->h;
  // With a transparent border all round, ready for the atlas.
  const int bw = t.w + 2 * kPad, bh = t.h + 2 * kPad;
  scratch_.assign(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4, 0);
  SDL_LockSurface(rgba);
  for (int y = 0; y < t.h; ++y)
    std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(t.w) * 4,
                scratch_.data() + (static_cast<std::size_t>(y + kPad) * bw + kPad) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  int ax = 0, ay = 0;
  bool placed = atlasPlace(bw, bh, &ax, &ay);
  if (!placed && bw <= kAtlasSize && bh <= kAtlasSize) {
    // Full: start it afresh. Texts laid out before see the new generation and lay out again.
    resetAtlas();
    placed = atlasPlace(bw, bh, &ax, &ay);
  }
  if (placed) {
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    t.x = ax + kPad;
    t.y = ay + kPad;
  } else {
    // Bigger than the whole atlas: a texture of its own.
    std::vector<std::uint8_t> own(static_cast<std::size_t>(t.w) * t.h * 4);
    for (int y = 0; y < t.h; ++y)
      std::copy_n(scratch_.data() + (static_cast<std::size_t>(y + kPad) * bw + kPad) * 4,
                  static_cast<std::size_t>(t.w) * 4, own.data() + static_cast<std::size_t>(y) * t.w * 4);
    t.texture = makeTexture(t.w, t.h, own.data(), false, false);
  }
  t.generation = generation_;
  t.lastUsed = frame_;
  // The UI binds its own texture per draw.
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  return &(texts_[key] = t);
}

int UiRenderer::fitted(const std::vector<engine::TextRun>& runs, const CachedLayout& entry, int px) {
  return uitext::fittedSize(runs, entry.boxW, entry.boxH, entry.alignment, px,
                            [&](int z) { return lineHeight(z); },
                            [&](const std::string& t, int z) { return measure(t, z); });
}

void UiRenderer::layoutInto(CachedLayout& entry, const std::vector<engine::TextRun>& runs) {
  ++layoutsMade_;
  const int px = entry.px;
  float lh = lineHeight(px);
  // An atlas that fills up while this text is rasterised drops the pieces already placed: lay
  // it out once more into the fresh atlas.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::uint32_t gen = generation_;
    entry.pieces.clear();
    TextLayout layout = layoutText(runs, entry.boxW, entry.boxH, entry.alignment, lh,
                                   [&](const std::string& s) { return measure(s, px); });
    for (const TextPiece& p : layout.pieces) {
      CachedText* img = textImage(p.text, px);
      if (!img) continue;
      entry.pieces.push_back({p.x, p.top, p.color, img});
    }
    entry.generation = generation_;
    if (generation_ == gen) return;
  }
  // A text whose pieces alone fill the atlas: nothing of it this time (its pieces may be gone);
  // it is tried again next frame.
  entry.pieces.clear();
  entry.generation = 0;
}

void UiRenderer::drawLayout(const CachedLayout& entry, const Rect& box) {
  float top = box.y + box.h;
  const float inv = 1.0f / static_cast<float>(kAtlasSize);
  for (const PlacedPiece& p : entry.pieces) {
    CachedText* img = p.image;
    img->lastUsed = frame_;
    // Whole pixels keep the glyphs crisp.
    Rect r{std::round(box.x + p.x), std::round(top - p.top - static_cast<float>(img->h)),
           static_cast<float>(img->w), static_cast<float>(img->h)};
    if (r.w <= 0 || r.h <= 0 || p.color.a <= 0) continue;
    // The shadow (when one is set) first, from the same piece, then the text over it.
    const int passes = shadow_.a > 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const bool under = passes == 2 && pass == 0;
      const float dx = under ? shadowOffset_.x : 0, dy = under ? shadowOffset_.y : 0;
      const Color col = under ? Color{shadow_.r, shadow_.g, shadow_.b, shadow_.a * p.color.a} : p.color;
      const float v[16] = {r.x + dx,       r.y + dy,       0, 1, r.x + r.w + dx, r.y + dy,       1, 1,
                           r.x + r.w + dx, r.y + r.h + dy, 1, 0, r.x + dx,       r.y + r.h + dy, 0, 0};
      ShapeStyle s;
      if (img->texture) {
        s.texture = img->texture;
        draw(v, col, s, r.w, r.h);
        continue;
      }
      // Images are stored top row first: the top of the quad samples the piece's first row.
      const float uv[4] = {static_cast<float>(img->x) * inv,
                           static_cast<float>(img->y + img->h) * inv,
                           static_cast<float>(img->x + img->w) * inv,
                           static_cast<float>(img->y) * inv};
      draw(v, col, s, r.w, r.h, uv);
    }
  }
}

void UiRenderer::text(const std::vector<engine::TextRun>& runs, const Rect& box, int px,
                      int alignment) {
  if (px <= 0 || runs.empty()) return;
  std::uint64_t h = 0x51ed270b27a3c1d9ull;
  for (const engine::TextRun& r : runs)
    h = mix(hashColor(hashBytes(h, r.text), r.color), r.colored ? 1 : 0);
  h = mix(hashBox(h, box.w, box.h, px, alignment), cur_ == &display_ ? 12 : 2);
  CachedLayout& e = layouts_[h];
  if (e.generation != generation_ || !e.source.empty() || e.rich || e.boxW != box.w ||
      e.boxH != box.h || e.requestPx != px || e.alignment != alignment || !sameRuns(e.runs, runs)) {
    e.source.clear();
    e.rich = false;
    e.runs = runs;
    e.boxW = box.w;
    e.boxH = box.h;
    e.requestPx = px;
    e.alignment = alignment;
    e.px = fitted(runs, e, px);
    layoutInto(e, runs);
  }
  e.lastUsed = frame_;
  drawLayout(e, box);
}

void UiRenderer::text(const std::string& str, Color color, bool rich, const Rect& box, int px,
                      int alignment) {
  if (px <= 0) return;
  std::uint64_t h = hashColor(hashBytes(0x2545f4914f6cdd1dull, str), color);
  h = mix(hashBox(mix(h, rich ? 1 : 0), box.w, box.h, px, alignment), cur_ == &display_ ? 11 : 1);
  CachedLayout& e = layouts_[h];
  if (e.generation != generation_ || !e.runs.empty() || e.source != str || !(e.color == color) ||
      e.rich != rich || e.boxW != box.w || e.boxH != box.h || e.requestPx != px ||
      e.alignment != alignment) {
    e.runs.clear();
    e.source = str;
    e.color = color;
    e.rich = rich;
    e.boxW = box.w;
    e.boxH = box.h;
    e.requestPx = px;
    e.alignment = alignment;
    std::vector<engine::TextRun> runs =
        rich ? engine::parseRichText(str, color) : std::vector<engine::TextRun>{{str, color, false}};
    e.px = fitted(runs, e, px);
    layoutInto(e, runs);
  }
  e.lastUsed = frame_;
  drawLayout(e, box);
}

void UiRenderer::collectGarbage() {
  if (frame_ % 120 != 0) return;
  // Layouts first: a layout drawn marks its pieces used, so a piece old enough to go is in no
  // layout that stays.
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (frame_ - it->second.lastUsed > 600)
      it = layouts_.erase(it);
    else
      ++it;
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace desktop
