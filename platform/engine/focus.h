// Keyboard and gamepad navigation over the UI: a focus that moves between the shown,
// interactable buttons with the arrow keys or the D-pad, a press of the focused button (Enter,
// the pad's A) and a press of the screen's back button (Esc, the pad's B).
//
// Generic over buttons, so no screen has to do anything to be navigable:
//  - A button can take the focus when a click at its centre would reach it: shown in the
//    hierarchy, enabled, interactable, of non-zero size, and not covered by anything that
//    blocks clicks (a lock image over a level button, a cover panel, a modal panel).
//  - A screen names its back button by setting the Button's `back` flag in the scene file
//    ("back": true). The top-most reachable back button is the one pressed.
//  - A screen may name its main action by the Button's `submit` flag: Enter, Space or the
//    pad's A press the top-most reachable one at once (the fare offer, closing the tutorial),
//    unless the player has moved the focus onto another button with the arrows.
//  - With nothing focused (at start, or when the focused button goes away with its panel), the
//    top-most reachable `submit` button takes the focus, else the first focusable button in
//    drawing order that is not a back button; scene files put a screen's main action first.
//  - A button with `autofocus` takes the focus when it comes into reach (checked on refresh).
//  - Only the top input layer can be reached (a full-screen ad, then a pop-up, then a panel,
//    then the HUD; see InputLayer in ui.h): what a higher layer covers gets neither the focus
//    nor Enter nor Esc.
//  - A button marked not `navigable` never takes the focus (the HUD's pause button): Enter and
//    Space never press it; Esc still does through the pause fallback below.
//  - A slider takes the focus when its object also carries a Button; while it has the focus,
//    left and right move its value a step instead of moving the focus.
//  - A move goes to the nearest button whose centre lies that way (distance along the move plus
//    twice the distance across it); with none that way the focus stays.
//
// Screen sizes are in pixels, as for hitTestButton(). Headless sessions drive the same model
// with `focus up|down|left|right|press|back` and show it with `print focus`.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Button;
class Engine;

enum class FocusMove { Up, Down, Left, Right };

// Every button that can take the focus now, in drawing order.
std::vector<Button*> focusableButtons(Engine& engine, float screenW, float screenH);
// Whether one button can take the focus now: reachable and navigable.
bool canTakeFocus(Engine& engine, const Button& b, float screenW, float screenH);
// Whether a click at the button's centre would press it now (shown, enabled, interactable, in
// the top input layer and not covered).
bool reachable(Engine& engine, const Button& b, float screenW, float screenH);

class FocusNavigator {
 public:
  // The focused button, or nullptr. Call refresh() first to drop a focus that went away.
  Button* focused() const;
  // Drops the focus when its button can no longer take it; with `keepSomething`, then focuses
  // the default button (the window does this while the player navigates by keys).
  void refresh(Engine& engine, float screenW, float screenH, bool keepSomething);
  // Moves the focus; with nothing focused, focuses the default button. False when nothing can
  // take the focus.
  bool move(Engine& engine, FocusMove dir, float screenW, float screenH);
  // Clicks the focused button (focusing the default one first when there is none, without
  // clicking it). True when a button was clicked.
  bool press(Engine& engine, float screenW, float screenH);
  // Clicks the top-most reachable back button; with none, the reachable button bound to an
  // operation named `Pause` (else `Resume`), so that Esc pauses and resumes the gameplay.
  // False when there is nothing to press.
  bool back(Engine& engine, float screenW, float screenH);
  void setFocus(Button* b);
  void clear();
  // The path of the focused object ("" for none), for logs and scripts.
  std::string focusedPath() const;

 private:
  Button* button_ = nullptr;
  std::weak_ptr<void> alive_;
  // Autofocus buttons reachable at the last refresh (compared, never dereferenced).
  std::vector<const Button*> reachableAuto_;
};

// The top-most reachable `submit` button, or nullptr.
Button* submitButton(Engine& engine, float screenW, float screenH);
// The top-most reachable back button, or nullptr.
Button* backButton(Engine& engine, float screenW, float screenH);
// A shown, enabled, interactable button whose click runs an operation named `op`, or nullptr.
Button* buttonBoundTo(Engine& engine, const std::string& op);

}  // namespace engine
