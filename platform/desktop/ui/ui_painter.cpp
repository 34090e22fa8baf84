/*
 * Turns the scene's canvases into UiRenderer calls, back to front. draw() gathers the root
 * canvases, sorts them and walks each object tree, passing down a box in canvas units, the factor
 * to pixels and an opacity; the focus ring comes last, over everything. Fades need memory between
 * frames: the walk looks layers up in last frame's list and writes this frame's, and draw() swaps
 * the two afterwards. prewarm() fills the same picture cache that the walk reads. hitTestSlider()
 * repeats the walk's layout and order on its own, so a change to one belongs in the other too.
 */
#include "platform/desktop/ui/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/i18n.h"
#include "platform/base/log.h"
#include "platform/engine/ui.h"

namespace desktop {

using engine::Color;
using engine::Rect;

namespace {
// Whether `s` holds `part` (lower case), whatever the case of `s`; drawing builds no strings.
bool has(const std::string& s, const char* part) {
  std::size_t n = std::strlen(part);
  if (n > s.size()) return false;
  for (std::size_t i = 0; i + n <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < n && std::tolower(static_cast<unsigned char>(s[i + k])) == part[k]) ++k;
    if (k == n) return true;
  }
  return false;
}
}  // namespace

// The first matching test wins, so the order of the branches is part of the rule. "round_button"
// becomes an ellipse because "round" is tried before "button", while "rounded_button" fails that
// test and gets rounded corners.
ShapeStyle spriteShape(const std::string& sprite, float width, float height) {
  ShapeStyle s;
  const std::string& n = sprite;
  float m = std::min(width, height);
  if (n.empty()) return s;
  if (has(n, "ring")) {
    s.shape = Shape::Ring;
    // 12% of the shorter side, but at least 2 pixels: a 100 x 40 box gets 4.8, a 10 x 10 box gets
    // 2.
    s.thickness = std::max(2.0f, m * 0.12f);
  } else if (has(n, "circle") || has(n, "knob") || has(n, "dot") || has(n, "coin") ||
             (has(n, "round") && !has(n, "rounded"))) {
    s.shape = Shape::Ellipse;
  } else if (has(n, "arrow") || has(n, "triangle")) {
    s.shape = Shape::Triangle;
    // The numbers are the ones the fragment shader turns the triangle by. A name without a
    // direction points up, like "arrow_up".
    s.direction = has(n, "right") ? 1 : has(n, "down") ? 2 : has(n, "left") ? 3 : 0;
  } else if (has(n, "panel") || has(n, "button") || has(n, "rounded") || has(n, "frame") ||
             has(n, "background")) {
    s.shape = Shape::Rounded;
    // A quarter of the shorter side, so 10 for a 40-pixel button; the cap of 18 takes over from 72
    // pixels on.
    s.radius = std::min(m * 0.25f, 18.0f);
  }
  return s;
}

// The states are ranked: not interactable beats pressed, and pressed beats hovered. Only the first
// changes the opacity.
Color buttonTint(Color base, bool pressed, bool interactable, bool hovered) {
  if (!interactable) {
    // Four parts grey to one part of the own colour, so a hint of it remains: (1, 0.4, 0.1)
    // averages 0.5 and becomes (0.6, 0.48, 0.42).
    float g = (base.r + base.g + base.b) / 3.0f;
    return {g * 0.8f + base.r * 0.2f, g * 0.8f + base.g * 0.2f, g * 0.8f + base.b * 0.2f,
            base.a * 0.5f};
  }
  if (pressed) return {base.r * 0.7f, base.g * 0.7f, base.b * 0.7f, base.a};
  // Moves each channel 22% of the way to white, 0.5 to 0.61 for instance. Unlike a plain factor
  // this also lightens black, and it keeps values of 0 to 1 within that range.
  if (hovered)
    return {base.r + (1 - base.r) * 0.22f, base.g + (1 - base.g) * 0.22f,
            base.b + (1 - base.b) * 0.22f, base.a};
  return base;
}

float openFade(double age) {
  if (age >= kOpenFadeSeconds) return 1;
  if (age <= 0) return 0.2f;
  // The returns above keep t between 0 and 1. Halfway through the fade, t = 0.5 gives 0.2 + 0.8 *
  // 0.75 = 0.8.
  float t = static_cast<float>(age / kOpenFadeSeconds);
  // Eased out, and never quite invisible: the first frame already shows the panel coming.
  return 0.2f + 0.8f * (1 - (1 - t) * (1 - t));
}

float UiPainter::layerAlpha(const engine::GameObject& obj, double now) {
  // A layer not drawn last time came up at some moment since that drawing: its fade counts from
  // then (so the first frame drawn, or a frame long after the last one, shows it whole).
  double since = lastDraw_;
  for (const Layer& l : layers_)
    if (l.obj == &obj) {
      since = l.since;
      break;
    }
  // The start time is carried over unchanged from frame to frame; without this entry the layer
  // would count as new in the next frame and start fading again.
  layersNow_.push_back({&obj, since});
  // For a layer that is new 16 ms after the last drawing, this is openFade(0.016), about 0.36. On
  // the very first drawing lastDraw_ lies so far back that the result is 1.
  return openFade(now - since);
}

GLuint UiPainter::spriteTexture(const std::string& name) {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second;
  GLuint tex = 0;
  // An empty name, or one with a slash or "..", gets no file lookup and is cached as 0, which
  // means drawn by shape.
  if (!name.empty() && name.find('/') == std::string::npos &&
      name.find("..") == std::string::npos) {
    std::string file = engine::contentRoot() + "/sprites/" + name + ".png";
    if (std::filesystem::exists(file)) {
      int w = 0, h = 0, n = 0;
      // The 4 asks for RGBA whatever the file holds; n still receives the file's own channel
      // count.
      if (stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4)) {
        tex = makeTexture(w, h, px, false, true);
        stbi_image_free(px);
      } else {
        engine::log::warning("UI: " + file + ": " + stbi_failure_reason());
      }
    }
  }
  // Failures are stored as 0 too, so a missing or broken picture costs one disk lookup and at most
  // one warning, not one per frame. A file added later is therefore not picked up by this painter.
  sprites_[name] = tex;
  return tex;
}

void UiPainter::drawSlider(UiRenderer& ui, const engine::Slider& s, const engine::Rect& r,
                           bool mirrored, float alpha) {
  float t = s.normalizedValue();
  float trackH = std::max(4.0f, r.h * 0.36f);
  Rect track{r.x, r.y + (r.h - trackH) * 0.5f, r.w, trackH};
  ShapeStyle rounded;
  rounded.shape = Shape::Rounded;
  rounded.radius = trackH * 0.5f;
  float dim = s.interactable ? 1.0f : 0.6f;
  ui.rect(track, {0.12f, 0.12f, 0.14f, 0.85f * alpha}, rounded);
  // Mirrored, the fill keeps its width but ends at the right: with a 200-wide track at x = 0 and t
  // = 0.25 it covers 150 to 200, and the knob below is centred on 150.
  Rect fill{mirrored ? track.x + track.w * (1 - t) : track.x, track.y, track.w * t, track.h};
  ui.rect(fill, {1.0f * dim, 0.72f * dim, 0.12f * dim, alpha}, rounded);
  float knob = std::max(8.0f, r.h * 0.95f);
  ShapeStyle circle;
  circle.shape = Shape::Ellipse;
  float at = mirrored ? 1 - t : t;
  // The knob's centre travels the full width, so at either end half of the knob sticks out of the
  // box.
  Rect k{r.x + r.w * at - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob};
  // A half-opaque dark disc first, then a light one inset by 8% on each side, which leaves a dark
  // rim.
  ui.rect(k, {0.1f, 0.1f, 0.1f, 0.5f * alpha}, circle);
  ui.rect({k.x + knob * 0.08f, k.y + knob * 0.08f, knob * 0.84f, knob * 0.84f}, {dim, dim, dim, alpha},
          circle);
}

namespace {
// Whether an object is a layer that fades in: a panel or pop-up by name, holding a picture.
bool isLayer(const engine::GameObject& obj) {
  // Only the end of the name counts, and case matters: "ShopPanel" passes, "PanelTitle" does not.
  const std::string& n = obj.name();
  auto ends = [&](const char* tail) {
    std::size_t k = std::strlen(tail);
    return n.size() >= k && n.compare(n.size() - k, k, tail) == 0;
  };
  return (ends("Panel") || ends("Popup") || ends("Form")) && obj.getComponent<engine::Image>();
}
}  // namespace

void UiPainter::walk(engine::Engine& engine, UiRenderer& ui, const engine::GameObject& obj,
                     const Rect& parent, float scale, bool isCanvas, float alpha) {
  // Ends the whole branch. Layers inside it are not recorded this frame, which is what makes them
  // fade in when they are shown again.
  if (!obj.activeSelf() || obj.destroyed()) return;
  Rect r = parent;
  if (!isCanvas)
    if (const auto* rt = obj.getComponent<engine::RectTransform>()) r = rt->rectIn(parent);
  // alpha is a copy that goes on to the children, so everything on the layer fades with it, and
  // nested layers multiply: 0.5 inside 0.5 shows at 0.25.
  if (!isCanvas && isLayer(obj)) alpha *= layerAlpha(obj, now_);

  const auto* button = obj.getComponent<engine::Button>();
  bool pressed = false;
  if (button && button->enabled() && button->interactable) {
    // pressedUntil can keep the look after the pointer has let go. It is compared with now_, so it
    // must be a time on the engine's real-time clock.
    pressed = held_ == button || button->pressedUntil > now_;
    if (pressed) {
      // A short press shrinks the button (and what it holds) about its centre.
      float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
      r = {cx - r.w * 0.5f * kPressedScale, cy - r.h * 0.5f * kPressedScale, r.w * kPressedScale,
           r.h * kPressedScale};
    }
  }
  // r stays in canvas units for laying out the children; only px is in pixels, for drawing.
  Rect px{r.x * scale, r.y * scale, r.w * scale, r.h * scale};

  if (const auto* img = obj.getComponent<engine::Image>(); img && img->enabled() && !isCanvas) {
    Color c = img->color;
    if (button && button->enabled())
      c = buttonTint(c, pressed, button->interactable, hovered_ == button);
    c.a *= alpha;
    ShapeStyle st = spriteShape(img->sprite, px.w, px.h);
    st.texture = spriteTexture(img->sprite);
    // A picture brings its own outline. Turning the shape into a plain rectangle also keeps it out
    // of dress() below.
    if (st.texture) st.shape = Shape::Rect;
    // Must come before ui.rect(): dress() paints what lies under the face, sets the gradient in st
    // and may lower px. A slider or text on this same object then uses the lowered px, while
    // children are laid out from r.
    if (st.shape == Shape::Rounded && !img->filled) {
      dress(ui, &px, c, &st, button && button->enabled(), pressed,
            !button || button->interactable, scale);
    }
    if (img->filled) {
      switch (img->fillMethod) {
        case engine::Image::FillMethod::Horizontal:
          st.fill = Fill::Horizontal;
          break;
        case engine::Image::FillMethod::Vertical:
          st.fill = Fill::Vertical;
          break;
        case engine::Image::FillMethod::Radial360:
          st.fill = Fill::Radial;
          break;
      }
      st.fillAmount = img->fillAmount();
    }
    ui.rect(px, c, st);
  }
  if (const auto* sl = obj.getComponent<engine::Slider>(); sl && sl->enabled())
    drawSlider(ui, *sl, px, obj.transform().lossyScale().x < 0, alpha);
  if (const auto* tx = obj.getComponent<engine::Text>(); tx && tx->enabled() && !tx->text.empty()) {
    // Rounded to whole pixels, since fonts are opened by size: 22 at scale 1.25 is 27.5 and
    // becomes 28. prewarm() must round the same way.
    int size = static_cast<int>(std::lround(static_cast<float>(tx->fontSize) * scale));
    Color base = tx->color;
    if (button && !button->interactable) base.a *= 0.5f;
    base.a *= alpha;
    // Light text gets a dark shadow below it, so it reads over the town and bright skies.
    const bool light = base.r + base.g + base.b > 1.8f;
    const float off = std::max(1.0f, std::round(static_cast<float>(size) * 0.06f));
    // y points up, so the negative offset puts the shadow below. At size 40 it lies 1 pixel right
    // and 2 down.
    if (light) ui.setTextShadow({0.05f, 0.05f, 0.1f, 0.55f * alpha}, off * 0.5f, -off);
    ui.useDisplayFont(tx->font == "display");
    ui.text(engine::i18n::shown(tx->text), base, tx->richText, px, size, tx->alignment);
    ui.useDisplayFont(false);
    // The shadow and the display font are renderer state that outlasts the call; left set, they
    // would carry over to the next text drawn.
    if (light) ui.setTextShadow({0, 0, 0, 0}, 0, 0);
  }
  // Children come after their parent and so lie over it, and later siblings lie over earlier ones.
  for (const auto& ch : obj.children()) walk(engine, ui, *ch, r, scale, false, alpha);
}

namespace {
// Visits objects in the order walk() draws them and lets each later hit replace the earlier one,
// so what remains is the slider drawn last, on top.
void findSlider(const engine::GameObject& obj, const Rect& parent, float scale, bool isCanvas,
                engine::Vec2 p, engine::Slider** best, Rect* bestRect) {
  if (!obj.activeSelf() || obj.destroyed()) return;
  Rect r = parent;
  if (!isCanvas)
    if (const auto* rt = obj.getComponent<engine::RectTransform>()) r = rt->rectIn(parent);
  Rect px{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
  if (auto* s = obj.getComponent<engine::Slider>();
      s && s->enabled() && s->interactable && px.contains(p)) {
    *best = s;
    *bestRect = px;
  }
  for (const auto& ch : obj.children()) findSlider(*ch, r, scale, false, p, best, bestRect);
}
}  // namespace

engine::Slider* hitTestSlider(engine::Engine& engine, engine::Vec2 p, float w, float h,
                              Rect* rect) {
  std::vector<engine::Canvas*> canvases = engine.findObjectsOfType<engine::Canvas>(false);
  // A nested canvas is reached through the canvas above it; kept here, it would be searched a
  // second time as a root with a different box.
  std::erase_if(canvases, [](engine::Canvas* c) {
    for (auto* o = c->gameObject().parent(); o; o = o->parent())
      if (o->getComponent<engine::Canvas>()) return true;
    return false;
  });
  // Lowest order first, as in draw(), so hits on higher canvases overwrite those below. The stable
  // sort leaves canvases of equal order as they were found.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  engine::Slider* best = nullptr;
  Rect bestRect{};
  for (engine::Canvas* c : canvases) {
    engine::Vec2 size = c->canvasSize(w, h);
    findSlider(c->gameObject(), {0, 0, size.x, size.y}, c->scaleFactor(w, h), true, p, &best,
               &bestRect);
  }
  // Without a hit the caller's rectangle is left untouched; rect may be null.
  if (best && rect) *rect = bestRect;
  return best;
}

int UiPainter::prewarm(engine::Engine& engine, UiRenderer& ui, float width, float height) {
  int made = 0;
  std::vector<const engine::GameObject*> todo;
  for (const auto& r : engine.roots()) todo.push_back(r.get());
  // Each object with the scale of the canvas it is drawn on (hidden objects too).
  std::vector<float> scales(todo.size(), 1.0f);
  while (!todo.empty()) {
    const engine::GameObject* o = todo.back();
    float scale = scales.back();
    todo.pop_back();
    scales.pop_back();
    if (const auto* c = o->getComponent<engine::Canvas>()) scale = c->scaleFactor(width, height);
    if (const auto* img = o->getComponent<engine::Image>(); img && !img->sprite.empty()) {
      // Checked before loading, since spriteTexture() adds the name to the cache: a picture shared
      // by many images counts once, and one without a file does not count.
      const bool known = sprites_.count(img->sprite) != 0;
      if (!known && spriteTexture(img->sprite)) ++made;
    }
    if (const auto* tx = o->getComponent<engine::Text>()) {
      ui.useDisplayFont(tx->font == "display");
      made += ui.prewarmFont(static_cast<int>(std::lround(static_cast<float>(tx->fontSize) * scale)));
      ui.useDisplayFont(false);
    }
    for (const auto& ch : o->children()) {
      todo.push_back(ch.get());
      scales.push_back(scale);
    }
  }
  return made;
}

void UiPainter::draw(engine::Engine& engine, UiRenderer& ui) {
  // A list kept from frame to frame: drawing allocates nothing for it.
  std::vector<engine::Canvas*>& canvases = canvases_;
  canvases.clear();
  engine.forEachOfType<engine::Canvas>([&](engine::Canvas* c) { canvases.push_back(c); });
  // Nested canvases draw with the canvas they sit in.
  std::erase_if(canvases, [](engine::Canvas* c) {
    if (!c->isActiveAndEnabled()) return true;
    for (auto* o = c->gameObject().parent(); o; o = o->parent())
      if (o->getComponent<engine::Canvas>()) return true;
    return false;
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  float w = static_cast<float>(ui.width()), h = static_cast<float>(ui.height());
  // Set before the walk, because fades and held-down looks are both measured against it.
  now_ = engine.time().realtimeSinceStartup();
  layersNow_.clear();
  for (engine::Canvas* c : canvases) {
    float f = c->scaleFactor(w, h);
    engine::Vec2 size = c->canvasSize(w, h);
    // The canvas itself takes the whole box from (0, 0); isCanvas makes walk() skip its
    // RectTransform and its image.
    walk(engine, ui, c->gameObject(), {0, 0, size.x, size.y}, f, true, 1.0f);
  }
  // What was not drawn this frame fades in again when it comes back.
  layers_.swap(layersNow_);
  // Only after the walk: layerAlpha() needs the time of the previous drawing to date layers that
  // have just appeared.
  lastDraw_ = now_;
  drawFocusRing(ui, w, h);
}

void UiPainter::dress(UiRenderer& ui, Rect* face, Color c, ShapeStyle* st, bool isButton,
                      bool pressed, bool interactable, float scale) {
  // Depth for rounded panels and buttons: a soft shadow under them and a gentle light from
  // above; a button also stands on a darker edge that it sinks onto while pressed.
  const float unit = std::max(1.0f, scale * 2.0f);
  st->gradient = isButton ? 0.16f : 0.10f;
  if (!interactable) st->gradient = 0;
  // A nearly invisible face gets the gradient but no shadow or edge, which would otherwise show
  // without it.
  if (c.a < 0.05f) return;
  ShapeStyle shadow = *st;
  shadow.gradient = 0;
  shadow.softness = (isButton ? 4.0f : 9.0f) * unit;
  const float drop = (isButton ? 2.0f : 5.0f) * unit;
  // Panels and disabled buttons lie flat: a shadow, no edge, and the face stays where it is.
  if (!isButton || !interactable) {
    ui.rect({face->x, face->y - drop, face->w, face->h}, {0, 0, 0, 0.22f * c.a}, shadow);
    return;
  }
  // 8% of the height, held between 2 pixels and 5 units. At scale 1 the unit is 2, so a 50-pixel
  // button gets an edge of 4.
  const float edge = std::max(2.0f, std::min(face->h * 0.08f, 5.0f * unit));
  const float sink = pressed ? edge : 0.0f;
  // Pressing pulls the shadow in: at scale 1 with an edge of 4 it lies 8 pixels below the face's
  // resting place, and 5.2 while pressed.
  ui.rect({face->x, face->y - edge - drop * (pressed ? 0.3f : 1.0f), face->w, face->h},
          {0, 0, 0, 0.25f * c.a}, shadow);
  ShapeStyle side = *st;
  side.gradient = 0;
  ui.rect({face->x, face->y - edge, face->w, face->h}, {c.r * 0.62f, c.g * 0.62f, c.b * 0.62f, c.a},
          side);
  // The edge was drawn at the resting place minus edge, so a pressed face lands exactly on it and
  // hides it.
  face->y -= sink;
}

void UiPainter::drawFocusRing(UiRenderer& ui, float w, float h) {
  Rect r;
  // r is filled in by screenRectOf(), so it is used only when that succeeds.
  if (!focused_ || !engine::screenRectOf(focused_->gameObject(), w, h, &r)) return;
  // A dark edge under a bright one, so the ring reads on light and dark buttons alike; it
  // follows the button's own shape (its rounded corners, or a circle round a round button).
  float t = std::max(3.0f, std::round(h * 0.005f));
  ShapeStyle shape;
  if (const auto* img = focused_->gameObject().getComponent<engine::Image>())
    shape = spriteShape(img->sprite, r.w, r.h);
  ShapeStyle ring = shape;
  ring.texture = 0;
  ring.fill = Fill::None;
  if (ring.shape == Shape::Ellipse || ring.shape == Shape::Ring) {
    ring.shape = Shape::Ring;
  } else {
    ring.shape = Shape::Rounded;  // square buttons get softly rounded corners
    if (ring.radius <= 0) ring.radius = 2 * t;
  }
  // Draws a band whose outer border lies `out` pixels outside the button and whose thickness runs
  // inwards from there. The corner radius grows by the same amount, which keeps the band parallel
  // to the button's corners.
  auto frame = [&](float out, float thick, Color c) {
    ShapeStyle s = ring;
    s.thickness = thick;
    if (s.shape == Shape::Rounded) s.radius = ring.radius + out;
    ui.rect({r.x - out, r.y - out, r.w + 2 * out, r.h + 2 * out}, c, s);
  };
  // In a 1080-pixel-high window t is 5: the dark band reaches from the button's edge to 15 pixels
  // out, and the bright one covers 2.5 to 10, leaving dark on both sides. The bright one must be
  // drawn second.
  frame(3 * t, 3 * t, {0.05f, 0.05f, 0.08f, 0.75f});
  frame(2 * t, t * 1.5f, {1.0f, 0.86f, 0.1f, 1});
}

}  // namespace desktop
