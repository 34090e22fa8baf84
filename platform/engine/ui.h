// The UI model: rectangles, canvases, texts, images, sliders and buttons, and the hit test
// that brings a click or touch to the top-most shown, interactable button. Drawn by the front
// end; fully usable headless.
//
// Coordinates: screen points have their origin at the bottom-left corner, y up, in pixels. A
// canvas is laid out in its own units: the screen size divided by the canvas scaler's factor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/binding.h"
#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace engine {

class Engine;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class RectTransform : public Component {
 public:
  static constexpr const char* kTypeName = "RectTransform";
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  Vec2 pivot{0.5f, 0.5f};
  // The rectangle in canvas units, given the parent's rectangle; the object's local scale
  // scales it about the pivot (a negative x mirrors it).
  Rect rectIn(const Rect& parent) const;
};

class CanvasScaler : public Component {
 public:
  static constexpr const char* kTypeName = "CanvasScaler";
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;  // 0 matches width, 1 height (log blend between)
  float scaleFactor(float screenW, float screenH) const;
};

class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  int sortingOrder = 0;
  // Canvas size in canvas units for a screen.
  Vec2 canvasSize(float screenW, float screenH) const;
  float scaleFactor(float screenW, float screenH) const;
};

// Screen rectangle (pixels) of a UI object under its canvas; false when it has none.
bool screenRectOf(const GameObject& obj, float screenW, float screenH, Rect* out);

struct TextRun {
  std::string text;
  Color color;
  bool colored = false;
};

class Text : public Component {
 public:
  static constexpr const char* kTypeName = "Text";
  std::string text;
  int fontSize = 32;
  Color color{1, 1, 1, 1};
  int alignment = 4;  // 0..8: rows top, middle, bottom; columns left, centre, right
  bool richText = true;
  // The face it is drawn in: "" the UI's body font, "display" the rounded one of titles and
  // buttons (a script the display face lacks falls back as any text does).
  std::string font;
  // Runs of the text with rich-text colour tags ("<color=#ffa800>…</color>") applied; unknown
  // or unbalanced tags are kept as literal text.
  std::vector<TextRun> runs() const;
  // The text without tags.
  std::string plainText() const;
  void describe(nlohmann::json& j) const override;
};

std::vector<TextRun> parseRichText(const std::string& text, Color base);

class Image : public Component {
 public:
  static constexpr const char* kTypeName = "Image";
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };
  std::string sprite;
  Color color{1, 1, 1, 1};
  bool filled = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool raycastTarget = true;
  float fillAmount() const { return fillAmount_; }
  // Clamped into 0..1 (NaN reads as 0).
  void setFillAmount(float f);
  void describe(nlohmann::json& j) const override;

 private:
  float fillAmount_ = 1;
};

class Slider : public Component {
 public:
  static constexpr const char* kTypeName = "Slider";
  std::vector<Binding> onValueChanged;
  bool interactable = true;
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const { return value_; }
  bool wholeNumbers() const { return whole_; }
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);
  // Clamped into [min, max] (rounded when whole numbers); notifies onValueChanged when the
  // stored value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  // Value as a fraction of the range.
  float normalizedValue() const;
  void describe(nlohmann::json& j) const override;

 private:
  void set(float v, bool notify);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

class Button : public Component {
 public:
  static constexpr const char* kTypeName = "Button";
  bool interactable = true;
  // The screen's back button: Esc or the pad's B presses it (see focus.h).
  bool back = false;
  // Takes the keyboard and pad focus when it comes into reach (a screen's main action that
  // appears over a screen already in use, such as the fare offer).
  bool autofocus = false;
  // The screen's main action: Enter, Space or the pad's A press it at once while it can be
  // reached, unless the player has moved the focus onto another button (see focus.h).
  bool submit = false;
  // False: the keyboard and pad focus never lands on it, so Enter, Space and the pad's A never
  // press it (the HUD's pause button while driving: Esc and Start pause, or a click). A click
  // or a touch still reaches it, and so does Esc when it is bound to Pause (see focus.h).
  bool navigable = true;
  std::vector<Binding> onClick;
  // Runs the bound operations when shown in the hierarchy, enabled and interactable; returns
  // false (with the reason) otherwise.
  bool click(std::string* whyNot = nullptr);
  // Runs after every click that reached a button's bindings, whichever button and however it
  // was pressed (the game plays its click sound here); empty when nothing listens.
  static std::function<void(Button&)>& clickListener();
  // How long the pressed look lasts after a click, for the front end.
  double pressedUntil = 0;
  void describe(nlohmann::json& j) const override;
};

// Shows on its object's Text the one of its three texts that names the controls of the input
// in use (Device::inputInUse: the keyboard, a pad, or touch and the mouse), and switches when
// the player does. The texts come from the scene, like every other text the player reads.
class DeviceText : public Component {
 public:
  static constexpr const char* kTypeName = "DeviceText";
  DeviceText();
  std::string keyboard, pad, touch;
  void OnEnable() override { Update(); }
  void Update() override;
};

// --- Input layers ---------------------------------------------------------------------------
//
// Who gets the player's input, from the top: a full-screen ad, a pop-up, a panel, and under
// them the HUD (every UI element outside a marked layer). The highest layer that is shown takes
// every key, pad button, click and touch; what lies in a lower layer gets none of them (the hit
// test finds nothing there, so the focus, Enter and Esc cannot reach it either), and the vehicle
// gets driving input only while the HUD is the top layer. Within one layer the drawing order
// and the pictures that take the pointer decide, as everywhere.
enum class InputLayer { Hud = 0, Panel = 1, Popup = 2, Ad = 3 };
// "hud", "panel", "popup", "ad".
const char* inputLayerName(InputLayer l);

// Marks its object (and everything under it) as one input layer: "panel" (a screen over the
// HUD: pause, level clear, fail, a loading cover), "popup" (a box over a panel or the HUD: the
// tutorial, the store's pop-up, the rate-us box) or "ad" (a full-screen ad).
class UiLayer : public Component {
 public:
  static constexpr const char* kTypeName = "UiLayer";
  std::string layer = "panel";
  // The layer `layer` names; a name that is none of them counts as a panel (and is logged
  // with the object's path when the scene sets it).
  InputLayer rank() const;
  void fieldsChanged() override;
};

// The layer an element belongs to: its nearest marked ancestor's (itself included), else the HUD.
InputLayer inputLayerOf(const GameObject& obj);
// The highest layer shown now (shown in the hierarchy), or the HUD when none is.
InputLayer topInputLayer(Engine& engine);
// Whether input can reach an element: it lies in the top layer (or above it).
bool inTopInputLayer(Engine& engine, const GameObject& obj);

// A component that takes the pointer on its own UI element when no button or slider does (a
// finger drawing on a canvas): the press, then every move while it is held, in screen pixels.
class PointerReceiver {
 public:
  virtual ~PointerReceiver() = default;
  virtual void OnPointerDown(Vec2 screenPoint) = 0;
  virtual void OnDrag(Vec2 screenPoint) = 0;
};

// The active receiver in the top input layer whose object's screen rectangle holds the point
// (the one registered last when several do), or nullptr; `component` names it as a component for lifetime checks.
PointerReceiver* hitTestPointerReceiver(Engine& engine, Vec2 screenPoint, float screenW,
                                        float screenH, Component** component = nullptr);

// The top-most shown, interactable button under a screen point, or nullptr. Later siblings and
// children draw over earlier ones; canvases with a higher sorting order over lower. A button
// below the top input layer is never found.
Button* hitTestButton(Engine& engine, Vec2 screenPoint, float screenW, float screenH);
// Any shown UI element with a raycast target under the point blocks the click below it.
// The top-most such element under a point (what takes the pointer there), or nullptr.
const GameObject* hitTestTarget(Engine& engine, Vec2 screenPoint, float screenW, float screenH);

}  // namespace engine
