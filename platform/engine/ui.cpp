/*
 * Works out where UI rectangles lie on the screen, which object or button a point hits, and which
 * input layer may take it. Rectangles are computed afresh on each call, from the canvas down
 * through the parents, so a changed anchor or scale shows at once. Canvas units times the scale
 * factor are screen pixels, and hit tests divide the point by that factor before comparing. Widget
 * setters bring values into range and decide whether handlers run. The static registrars at the
 * end bind names to fields and setters.
 */
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace engine {

// --- Layout ----------------------------------------------------------------------------

Rect RectTransform::rectIn(const Rect& p) const {
  // Anchors take a share of the parent and sizeDelta adds to it: anchors 0 to 1 with sizeDelta -20
  // in a parent 800 wide give 780. Equal anchors leave sizeDelta alone as the size.
  float w = (anchorMax.x - anchorMin.x) * p.w + sizeDelta.x;
  float h = (anchorMax.y - anchorMin.y) * p.h + sizeDelta.y;
  // This is the pivot point, not the corner: the pivot picks a place between the two anchors, and
  // anchoredPosition shifts it.
  float px = p.x + (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) * p.w + anchoredPosition.x;
  float py = p.y + (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) * p.h + anchoredPosition.y;
  Vec3 s = gameObject().transform().localScale();
  // Scaling keeps the pivot point in place: a width of 780 at scale 0.5 with its pivot at x 400
  // and pivot.x 0.5 becomes 390, starting at 205. The absolute value keeps a mirrored object from
  // getting a negative size.
  float sw = w * std::fabs(s.x), sh = h * std::fabs(s.y);
  return {px - sw * pivot.x, py - sh * pivot.y, sw, sh};
}

float CanvasScaler::scaleFactor(float screenW, float screenH) const {
  // Sizes of zero or less would break the division or the logarithm, so they mean no scaling.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenW <= 0 || screenH <= 0)
    return 1;
  // The two ratios are blended as powers of two, so opposite changes cancel out. A screen twice
  // the reference width and half its height gives 1 and -1, which at a match of 0.5 makes 0, a
  // factor of 1; a plain average would give 1.25.
  float lw = std::log2(screenW / referenceResolution.x);
  float lh = std::log2(screenH / referenceResolution.y);
  float m = clamp01(matchWidthOrHeight);
  return std::pow(2.0f, lw + (lh - lw) * m);
}

float Canvas::scaleFactor(float screenW, float screenH) const {
  const CanvasScaler* s = gameObject().getComponent<CanvasScaler>();
  return s ? s->scaleFactor(screenW, screenH) : 1.0f;
}

Vec2 Canvas::canvasSize(float screenW, float screenH) const {
  float f = scaleFactor(screenW, screenH);
  return {screenW / f, screenH / f};
}

static const Canvas* canvasOf(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (const Canvas* c = o->getComponent<Canvas>()) return c;
  return nullptr;
}

// Recurses up to the canvas, then applies each rectTransform's rectIn on the way back down. The
// canvas itself fills the whole size whatever its own RectTransform says, and an object without
// one passes its parent's rectangle on.
static Rect rectInCanvas(const GameObject& obj, const Canvas& canvas, Vec2 size) {
  if (&obj == &canvas.gameObject() || !obj.parent()) return {0, 0, size.x, size.y};
  Rect parent = rectInCanvas(*obj.parent(), canvas, size);
  const RectTransform* rt = obj.getComponent<RectTransform>();
  return rt ? rt->rectIn(parent) : parent;
}

// Returns false and leaves `out` untouched when no canvas lies above the object. Whether the
// object is shown plays no part here.
bool screenRectOf(const GameObject& obj, float screenW, float screenH, Rect* out) {
  const Canvas* c = canvasOf(obj);
  if (!c) return false;
  float f = c->scaleFactor(screenW, screenH);
  Rect r = rectInCanvas(obj, *c, c->canvasSize(screenW, screenH));
  *out = {r.x * f, r.y * f, r.w * f, r.h * f};
  return true;
}

// --- Text ------------------------------------------------------------------------------

std::vector<TextRun> parseRichText(const std::string& s, Color base) {
  std::vector<TextRun> runs;
  // Open colours, innermost last, so that closing a tag brings back the colour around it.
  std::vector<Color> stack;
  std::string cur;
  // Has to run before the stack changes, since the pending text takes the colour on top at that
  // moment.
  auto flush = [&] {
    if (cur.empty()) return;
    runs.push_back({cur, stack.empty() ? base : stack.back(), !stack.empty()});
    cur.clear();
  };
  auto hexColor = [](const std::string& h, Color* c) {
    if ((h.size() != 7 && h.size() != 9) || h[0] != '#') return false;
    // The digits are checked before std::stoi, which would throw on text that is not hex. The
    // nine-character form carries alpha in its last pair; the seven-character one is opaque.
    if (h.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    auto at = [&](std::size_t i) { return std::stoi(h.substr(i, 2), nullptr, 16) / 255.0f; };
    *c = {at(1), at(3), at(5), h.size() == 9 ? at(7) : 1.0f};
    return true;
  };
  // Only tags that close later are tags; otherwise the text stays literal.
  std::size_t i = 0;
  // For example, "a<color=#ff0000>b</color>c" gives three runs, of which only "b" is red and
  // flagged as coloured.
  while (i < s.size()) {
    if (s.compare(i, 7, "<color=") == 0) {
      std::size_t end = s.find('>', i);
      Color c;
      if (end != std::string::npos && hexColor(s.substr(i + 7, end - i - 7), &c) &&
          s.find("</color>", end) != std::string::npos) {
        flush();
        stack.push_back(c);
        i = end + 1;
        continue;
      }
    } else if (s.compare(i, 8, "</color>") == 0 && !stack.empty()) {
      flush();
      stack.pop_back();
      i += 8;
      continue;
    }
    // A malformed colour or a closing tag with nothing open ends up here and is kept as ordinary
    // text.
    cur += s[i++];
  }
  flush();
  return runs;
}

std::vector<TextRun> Text::runs() const {
  // With rich text off there is one run even for an empty string; the parser returns none for it.
  if (!richText) return {{text, color, false}};
  return parseRichText(text, color);
}

std::string Text::plainText() const {
  std::string out;
  for (const auto& r : runs()) out += r.text;
  return out;
}

void Text::describe(nlohmann::json& j) const {
  j["text"] = text;
  if (!font.empty()) j["font"] = font;
}

// --- Image -----------------------------------------------------------------------------

void Image::setFillAmount(float f) {
  // NaN is caught first because comparisons with it are false, which a clamp cannot be relied on
  // to handle.
  fillAmount_ = std::isnan(f) ? 0.0f : clamp01(f);
}

void Image::describe(nlohmann::json& j) const {
  j["fill"] = fillAmount_;
  j["color"] = {color.r, color.g, color.b, color.a};
}

// --- Slider ----------------------------------------------------------------------------

void Slider::setMinValue(float v) {
  // Setting the current value again pulls it into the new range: with a range of 0 to 10 and a
  // value of 3, a minimum of 5 moves the value to 5 and runs the handlers.
  min_ = v;
  set(value_, true);
}
void Slider::setMaxValue(float v) {
  max_ = v;
  set(value_, true);
}
void Slider::setWholeNumbers(bool on) {
  // A fractional value is rounded at once, and turning the option off later does not bring the
  // fraction back.
  whole_ = on;
  set(value_, true);
}
void Slider::setValue(float v) {
  set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
  set(v, false);
}

void Slider::set(float v, bool notify) {
  if (std::isnan(v)) v = min_;
  // The limits may be given in either order, and sorting them keeps the clamp valid while one has
  // been changed before the other.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = clampf(v, lo, hi);
  if (whole_) v = std::round(v);
  // An unchanged value stops here, so a handler that sets the same value again does not set off
  // another round.
  if (v == value_) return;
  // Stored before the handlers run, so that they read the new value.
  value_ = v;
  if (notify) invokeAll(onValueChanged);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A reversed one works, as both signs cancel: from 10 to 0,
  // a value of 2.5 gives 0.75.
  if (max_ == min_) return 0;
  return clamp01((value_ - min_) / (max_ - min_));
}

void Slider::describe(nlohmann::json& j) const {
  j["value"] = value_;
  j["min"] = min_;
  j["max"] = max_;
  j["interactable"] = interactable;
}

// --- Button ----------------------------------------------------------------------------

bool Button::click(std::string* whyNot) {
  auto fail = [&](const char* why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  // Comes first, before the checks that reach through to the game object.
  if (destroyed()) return fail("the button was destroyed");
  if (!gameObject().activeInHierarchy()) return fail("the button is not shown in the hierarchy");
  if (!enabled()) return fail("the button component is disabled");
  if (!interactable) return fail("the button is not interactable");
  // Measured on real time, so the pressed state also runs out while the time scale is 0.
  pressedUntil = engine().time().realtimeSinceStartup() + 0.1;
  invokeAll(onClick);
  // Runs after the button's own handlers, and only for a click that passed the checks above.
  if (auto& listener = clickListener()) listener(*this);
  return true;
}

// One listener shared by all buttons, handed out by reference so that callers can assign it;
// assigning replaces the previous one.
std::function<void(Button&)>& Button::clickListener() {
  static std::function<void(Button&)> listener;
  return listener;
}

void Button::describe(nlohmann::json& j) const {
  j["interactable"] = interactable;
  if (back) j["back"] = true;
  if (submit) j["submit"] = true;
  if (!navigable) j["navigable"] = false;
}

// --- Hit test --------------------------------------------------------------------------

namespace {
struct Hit {
  const GameObject* obj = nullptr;
};

// Visits a parent before its children and siblings in order, and each match overwrites the last,
// so the object visited last wins. An inactive object hides its whole subtree, but children are
// still tested where they stick out of their parent.
void walk(const GameObject& obj, const Rect& parent, const Canvas& canvas, Vec2 p, Hit& hit) {
  if (!obj.activeSelf() || obj.destroyed()) return;
  Rect r = parent;
  if (&obj != &canvas.gameObject()) {
    if (const RectTransform* rt = obj.getComponent<RectTransform>()) r = rt->rectIn(parent);
  }
  bool target = false;
  if (const Image* img = obj.getComponent<Image>())
    target = img->enabled() && img->raycastTarget && img->color.a > 0;
  // An enabled button catches the point even with no image or a fully transparent one. Being
  // interactable is not required here, as hitTestButton deals with that.
  if (const Button* b = obj.getComponent<Button>()) target = target || b->enabled();
  if (target && &obj != &canvas.gameObject() && r.contains(p)) hit.obj = &obj;
  for (auto& ch : obj.children()) walk(*ch, r, canvas, p, hit);
}
}  // namespace

const GameObject* hitTestTarget(Engine& engine, Vec2 screenPoint, float screenW, float screenH) {
  std::vector<Canvas*> canvases = engine.findObjectsOfType<Canvas>(false);
  // Nested canvases are walked with their root canvas.
  std::erase_if(canvases, [](Canvas* c) {
    for (GameObject* o = c->gameObject().parent(); o; o = o->parent())
      if (o->getComponent<Canvas>()) return true;
    return false;
  });
  // Ascending order lets a higher canvas overwrite the hit of a lower one, and the stable sort
  // keeps the engine's order between equals.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const GameObject* top = nullptr;
  for (Canvas* c : canvases) {
    float f = c->scaleFactor(screenW, screenH);
    Vec2 size = c->canvasSize(screenW, screenH);
    Hit hit;
    walk(c->gameObject(), {0, 0, size.x, size.y}, *c, {screenPoint.x / f, screenPoint.y / f}, hit);
    if (hit.obj) top = hit.obj;
  }
  return top;
}

// Only the topmost target and its parents are searched, so a label inside a button presses that
// button, while a plain image lying over a button blocks it.
Button* hitTestButton(Engine& engine, Vec2 screenPoint, float screenW, float screenH) {
  const GameObject* top = hitTestTarget(engine, screenPoint, screenW, screenH);
  if (!top) return nullptr;
  for (const GameObject* o = top; o; o = o->parent()) {
    if (Button* b = o->getComponent<Button>()) {
      if (!inTopInputLayer(engine, b->gameObject())) return nullptr;  // a layer above has it
      if (b->interactable && b->enabled() && b->gameObject().activeInHierarchy()) return b;
      return nullptr;  // a disabled button still swallows the click
    }
  }
  return nullptr;
}

// --- Texts that follow the input in use --------------------------------------------------

DeviceText::DeviceText() {
  setHooks(kUpdate);
}

void DeviceText::Update() {
  Text* t = gameObject().getComponent<Text>();
  if (!t) return;
  const std::string* want = &keyboard;
  switch (Device::inputInUse()) {
    case Device::Input::Keyboard:
      break;
    case Device::Input::Pad:
      want = &pad;
      break;
    case Device::Input::Touch:
      want = &touch;
      break;
  }
  // Written only when it differs, though this still replaces whatever other code put into the
  // Text.
  if (t->text != *want) t->text = *want;
}

// --- Input layers ------------------------------------------------------------------------

const char* inputLayerName(InputLayer l) {
  switch (l) {
    case InputLayer::Hud:
      return "hud";
    case InputLayer::Panel:
      return "panel";
    case InputLayer::Popup:
      return "popup";
    case InputLayer::Ad:
      return "ad";
  }
  return "hud";
}

namespace {
// "hud" is not accepted, and `out` is left alone on failure; rank() relies on that to keep its
// Panel default.
bool layerNamed(const std::string& name, InputLayer* out) {
  for (InputLayer l : {InputLayer::Panel, InputLayer::Popup, InputLayer::Ad}) {
    if (name == inputLayerName(l)) {
      *out = l;
      return true;
    }
  }
  return false;
}
}  // namespace

InputLayer UiLayer::rank() const {
  InputLayer l = InputLayer::Panel;
  layerNamed(layer, &l);
  return l;
}

void UiLayer::fieldsChanged() {
  InputLayer l;
  if (!layerNamed(layer, &l))
    log::error(gameObject().path() + "#UiLayer: layer \"" + layer +
               "\" is not panel, popup or ad; taken as a panel");
}

InputLayer inputLayerOf(const GameObject& obj) {
  // The nearest enabled UiLayer decides; a disabled one is passed over and the search goes on
  // upwards.
  for (const GameObject* o = &obj; o; o = o->parent())
    if (const UiLayer* l = o->getComponent<UiLayer>(); l && l->enabled()) return l->rank();
  return InputLayer::Hud;
}

InputLayer topInputLayer(Engine& engine) {
  InputLayer top = InputLayer::Hud;
  engine.forEachOfType<UiLayer>([&](UiLayer* l) {
    // Hidden or disabled layers do not count, so closing a popup gives input back to what lies
    // below it.
    if (l->enabled() && !l->destroyed() && l->gameObject().activeInHierarchy() &&
        l->rank() > top)
      top = l->rank();
    return true;
  });
  return top;
}

// With a popup open, a panel's button is refused and the popup's own passes. With no layer open
// the top is Hud, so everything passes.
bool inTopInputLayer(Engine& engine, const GameObject& obj) {
  return inputLayerOf(obj) >= topInputLayer(engine);
}

PointerReceiver* hitTestPointerReceiver(Engine& engine, Vec2 p, float screenW, float screenH,
                                        Component** component) {
  PointerReceiver* found = nullptr;
  // Of several receivers under the point, the one visited last is returned, and `component` is
  // written only on a hit.
  engine.forEachOfType<PointerReceiver>([&](PointerReceiver* r) {
    auto* c = dynamic_cast<Component*>(r);
    if (!c || !c->isActiveAndEnabled()) return true;
    if (!inTopInputLayer(engine, c->gameObject())) return true;
    Rect rect;
    if (screenRectOf(c->gameObject(), screenW, screenH, &rect) && rect.contains(p)) {
      found = r;
      if (component) *component = c;
    }
    return true;
  });
  return found;
}

// --- Registration ----------------------------------------------------------------------

static TypeRegistrar<RectTransform> regRect("RectTransform", [](auto& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta)
      .field("pivot", &RectTransform::pivot);
});
static TypeRegistrar<CanvasScaler> regScaler("CanvasScaler", [](auto& t) {
  t.field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
});
static TypeRegistrar<Canvas> regCanvas("Canvas", [](auto& t) {
  t.field("sortingOrder", &Canvas::sortingOrder);
});
static TypeRegistrar<Text> regText("Text", [](auto& t) {
  t.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("richText", &Text::richText)
      .field("font", &Text::font);
});
static TypeRegistrar<Image> regImage("Image", [](auto& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("filled", &Image::filled)
      .field("fillMethod", &Image::fillMethod)
      .field("raycastTarget", &Image::raycastTarget)
      .property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
});
// The value goes in through the quiet setter, so assigning it by name runs no handlers, while the
// range and wholeNumbers setters may.
static TypeRegistrar<Slider> regSlider("Slider", [](auto& t) {
  // Range first so that a value in the same file is clamped into the right range.
  t.property("minValue", &Slider::minValue, &Slider::setMinValue)
      .property("maxValue", &Slider::maxValue, &Slider::setMaxValue)
      .property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers)
      .property("value", &Slider::value, &Slider::setValueWithoutNotify)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", &Slider::onValueChanged);
});
static TypeRegistrar<Button> regButton("Button", [](auto& t) {
  t.field("interactable", &Button::interactable)
      .field("back", &Button::back)
      .field("autofocus", &Button::autofocus)
      .field("submit", &Button::submit)
      .field("navigable", &Button::navigable)
      .field("onClick", &Button::onClick);
  // Goes through click(), so the same refusals apply, but the reason is dropped.
  t.opFn("Click", ArgKind::None, [](Button& b, const OpArg&) { b.click(); });
});

static TypeRegistrar<DeviceText> regDeviceText("DeviceText", [](auto& t) {
  t.field("keyboard", &DeviceText::keyboard)
      .field("pad", &DeviceText::pad)
      .field("touch", &DeviceText::touch);
});
static TypeRegistrar<UiLayer> regLayer("UiLayer", [](auto& t) {
  t.field("layer", &UiLayer::layer);
});

}  // namespace engine
