/*
 * Walks the scene's canvases and records a rectangle, kind, text and reachability for each shown
 * element, then turns the records into JSON. Root canvases are sorted by order and walked parent
 * first, so the list runs from the bottom layer to the top. Rectangles stay in canvas units with y
 * up during the descent, are scaled to pixels for each object, and are flipped to a top-left
 * origin only when stored. Text boxes come from the same fitting and layout functions in
 * text_layout.
 */
#include "platform/text/ui_layout.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/i18n.h"
#include "platform/engine/object.h"
#include "platform/text/font_metrics.h"
#include "platform/text/text_layout.h"

namespace uitext {

using engine::Rect;

namespace {

// The text's runs as the painter draws them: in the player's language, tags applied.
std::vector<engine::TextRun> shownRuns(const engine::Text& t) {
  const std::string& s = engine::i18n::shown(t.text);
  if (!t.richText) return {{s, t.color, false}};
  return engine::parseRichText(s, t.color);
}

// Lives for one uiLayout call: it holds references to the caller's engine and font, and every
// element is appended to the one shared list.
struct Walker {
  engine::Engine& engine;
  float screenW, screenH;
  FontMetrics& font;
  std::vector<LayoutElement>& out;

  ScreenBox toScreen(const Rect& px) const {
    // The top edge of a y-up box is y + h, so on a screen 1080 high a box at y 100 with height 50
    // gets y 930.
    return {px.x, screenH - (px.y + px.h), px.w, px.h};
  }

  // What a text in the pixel box `px` covers when drawn (the painter's size and layout).
  ScreenBox glyphBox(const engine::Text& t, const Rect& px, float scale) const {
    int size = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale));
    if (size <= 0) return {};
    // The display font is used only when it opens; otherwise the text is measured with the font
    // the walker was given.
    FontMetrics* display = t.font == "display" ? sharedFont("display") : nullptr;
    FontMetrics& font = display ? *display : this->font;
    std::vector<engine::TextRun> runs = shownRuns(t);
    // The fitted size must be used for the final layout and the glyph height alike, or the box
    // would describe a text of another size.
    size = fittedSize(runs, px.w, px.h, t.alignment, size,
                      [&](int z) { return font.lineHeight(z); },
                      [&](const std::string& s, int z) { return font.width(s, z); });
    TextLayout l = layoutText(runs, px.w, px.h, t.alignment, font.lineHeight(size),
                              [&](const std::string& s) { return font.width(s, size); });
    float gh = font.glyphHeight(size);
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float top = screenH - (px.y + px.h);
    for (const TextPiece& p : l.pieces) {
      if (p.width <= 0) continue;
      // Only the top-left corner is rounded to whole pixels; the width stays fractional. The box
      // height of a piece is the glyph height, which can differ from the line spacing used to
      // place it.
      float px0 = std::round(px.x + p.x), py0 = std::round(top + p.top);
      float px1 = px0 + p.width, py1 = py0 + gh;
      if (!any) {
        x0 = px0, y0 = py0, x1 = px1, y1 = py1;
        any = true;
      } else {
        x0 = std::min(x0, px0), y0 = std::min(y0, py0);
        x1 = std::max(x1, px1), y1 = std::max(y1, py1);
      }
    }
    // Nothing with a width was laid out, so the empty box marks the text as blank.
    if (!any) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }

  // An inactive or destroyed object hides its whole subtree. An object without a RectTransform
  // hands its parent's rectangle on unchanged. The children get the unscaled `r`, not `px`;
  // passing `px` would apply the scale again at each level. The canvas object itself is not
  // listed.
  void walk(const engine::GameObject& obj, const Rect& parent, float scale, bool isCanvas) {
    if (!obj.activeSelf() || obj.destroyed()) return;
    Rect r = parent;
    if (!isCanvas)
      if (const auto* rt = obj.getComponent<engine::RectTransform>()) r = rt->rectIn(parent);
    Rect px{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    if (!isCanvas) add(obj, px, scale);
    for (const auto& ch : obj.children()) walk(*ch, r, scale, false);
  }

  void add(const engine::GameObject& obj, const Rect& px, float scale) {
    const auto* button = obj.getComponent<engine::Button>();
    const auto* slider = obj.getComponent<engine::Slider>();
    const auto* text = obj.getComponent<engine::Text>();
    const auto* image = obj.getComponent<engine::Image>();
    bool hasButton = button && button->enabled();
    bool hasSlider = slider && slider->enabled();
    bool hasText = text && text->enabled() && !text->text.empty();
    bool hasImage = image && image->enabled();
    // Objects with nothing to show add no element, but walk still goes on to their children.
    if (!hasButton && !hasSlider && !hasText && !hasImage) return;
    LayoutElement e;
    // A raw pointer into the scene, valid only while the object lives.
    e.object = &obj;
    e.path = obj.path();
    // One kind per object, the first match winning, so a button that also has a text is a "button"
    // and still reports its text below. An image with at least one active child counts as a
    // "panel".
    if (hasSlider)
      e.kind = "slider";  // a slider's own button only lets it take the focus
    else if (hasButton)
      e.kind = "button";
    else if (hasText)
      e.kind = "text";
    else
      e.kind = std::any_of(obj.children().begin(), obj.children().end(),
                           [](const auto& c) { return c->activeSelf() && !c->destroyed(); })
                   ? "panel"
                   : "image";
    e.rect = toScreen(px);
    if (hasText) {
      e.hasText = true;
      for (const engine::TextRun& r : shownRuns(*text)) e.text += r.text;
      e.textRect = glyphBox(*text, px, scale);
    }
    e.interactable = (hasButton && button->interactable) || (hasSlider && slider->interactable);
    // Whatever takes the pointer at the element's centre: the element itself, something of it
    // (a button's label) or what it sits on leaves it reachable; anything else lies over it.
    engine::Vec2 centre{px.x + px.w * 0.5f, px.y + px.h * 0.5f};
    // The hit test gets the y-up pixel centre, not the flipped box in `e.rect`. Only this one
    // point is probed, so an element covered just at its edges does not count as blocked, and
    // neither does one where nothing is hit.
    const engine::GameObject* top = engine::hitTestTarget(engine, centre, screenW, screenH);
    auto within = [](const engine::GameObject* inner, const engine::GameObject* outer) {
      for (const engine::GameObject* o = inner; o; o = o->parent())
        if (o == outer) return true;
      return false;
    };
    e.blocked = top && !within(top, &obj) && !within(&obj, top);
    out.push_back(std::move(e));
  }
};

}  // namespace

std::vector<LayoutElement> uiLayout(engine::Engine& engine, float w, float h, FontMetrics& font) {
  std::vector<engine::Canvas*> canvases = engine.findObjectsOfType<engine::Canvas>(false);
  // As the painter draws them: nested canvases with the canvas they sit in, then by order.
  std::erase_if(canvases, [](engine::Canvas* c) {
    if (!c->isActiveAndEnabled()) return true;
    // A nested canvas is reached through its ancestor's children, so keeping it here would list
    // its elements twice.
    for (auto* o = c->gameObject().parent(); o; o = o->parent())
      if (o->getComponent<engine::Canvas>()) return true;
    return false;
  });
  // Stable, so canvases with equal sortingOrder keep the order in which they were found.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<LayoutElement> out;
  Walker walker{engine, w, h, font, out};
  for (engine::Canvas* c : canvases) {
    engine::Vec2 size = c->canvasSize(w, h);
    // The root rectangle is in canvas units; with a scale factor of 2, an element at x 10 lands on
    // pixel 20.
    walker.walk(c->gameObject(), {0, 0, size.x, size.y}, c->scaleFactor(w, h), true);
  }
  return out;
}

nlohmann::json layoutJson(const std::vector<LayoutElement>& elements, float w, float h) {
  auto box = [](const ScreenBox& b) { return nlohmann::json::array({b.x, b.y, b.w, b.h}); };
  nlohmann::json list = nlohmann::json::array();
  for (const LayoutElement& e : elements) {
    nlohmann::json j;
    j["path"] = e.path;
    j["kind"] = e.kind;
    j["rect"] = box(e.rect);
    // Elements without text have no "text" or "text_rect" key at all, so a reader must test for
    // them.
    if (e.hasText) {
      j["text"] = e.text;
      j["text_rect"] = box(e.textRect);
    }
    j["interactable"] = e.interactable;
    j["blocked"] = e.blocked;
    list.push_back(std::move(j));
  }
  nlohmann::json out;
  // The screen size is cut to whole numbers, while the boxes keep their fractions.
  out["screen"] = {static_cast<int>(w), static_cast<int>(h)};
  out["elements"] = std::move(list);
  return out;
}

}  // namespace uitext
