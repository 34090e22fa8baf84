// The UI model: rectangles, canvases, texts, images, sliders and buttons, and the hit test
// that brings a click or touch to the top-most shown, interactable button. Drawn by the front
// end; fully usable headless.
//
// Coordinates: screen points have their origin at the bottom-left corner, y up, in pixels. A
// canvas is laid out in its own units: the screen size divided by the canvas scaler's factor.
#pragma once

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
  std::vector<Binding> onClick;
  // Runs the bound operations when shown in the hierarchy, enabled and interactable; returns
  // false (with the reason) otherwise.
  bool click(std::string* whyNot = nullptr);
  // How long the pressed look lasts after a click, for the front end.
  double pressedUntil = 0;
  void describe(nlohmann::json& j) const override;
};

// A component that takes the pointer on its own UI element when no button or slider does (a
// finger drawing on a canvas): the press, then every move while it is held, in screen pixels.
class PointerReceiver {
 public:
  virtual ~PointerReceiver() = default;
  virtual void OnPointerDown(Vec2 screenPoint) = 0;
  virtual void OnDrag(Vec2 screenPoint) = 0;
};

// The active receiver whose object's screen rectangle holds the point (the one registered
// last when several do), or nullptr; `component` names it as a component for lifetime checks.
PointerReceiver* hitTestPointerReceiver(Engine& engine, Vec2 screenPoint, float screenW,
                                        float screenH, Component** component = nullptr);

// The top-most shown, interactable button under a screen point, or nullptr. Later siblings and
// children draw over earlier ones; canvases with a higher sorting order over lower.
Button* hitTestButton(Engine& engine, Vec2 screenPoint, float screenW, float screenH);
// Any shown UI element with a raycast target under the point blocks the click below it.

}  // namespace engine
