/*
 * Places the driving controls, notes which pointer holds which of them, turns that into drive
 * inputs and draws the result. The pointer map is the shared state: presses and releases edit it,
 * while inputs() and draw() read it. pointerDown() also stores the layout and mode, and later
 * wheel moves are measured against that stored layout. Steering by wheel lives in wheel_, fed by
 * grab, drag and release; buttons have no state beyond their entry in the map.
 */
#include "platform/desktop/input/onscreen_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/ui/ui_renderer.h"

namespace desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;

ControlsLayout layoutControls(float w, float h, int mode) {
  ControlsLayout l;
  // Kept to the two bottom corners, clear of the middle where the game puts its own buttons.
  float unit = std::clamp(std::min(w, h) * 0.15f, 48.0f, 200.0f);
  float m = unit * 0.25f;
  l.left = {m, m, unit, unit};
  l.right = {m * 2 + unit, m, unit, unit};
  // At 800 x 600, unit is 90 and m is 22.5: the brake spans x from 586.25 to 676.25 and the
  // throttle from 687.5 to 777.5, which leaves half a margin between them.
  l.brake = {w - m * 1.5f - unit * 2, m, unit, unit};
  l.throttle = {w - m - unit, m, unit, unit * 1.4f};
  if (mode == kControlModeWheel) {
    float d = unit * 2.1f;
    l.wheel = {m, m, d, d};
    // Emptied because the wheel takes their corner; in this mode neither pointerDown() nor draw()
    // looks at them.
    l.left = l.right = {};
  }
  return l;
}

bool OnScreenControls::pointerDown(int id, Vec2 p, float w, float h, int mode) {
  layout_ = layoutControls(w, h, mode);
  mode_ = mode;
  auto take = [&](Part part) {
    pointers_[id] = part;
    return true;
  };
  // The pedals are tested first in both modes, so they win where a narrow window makes them
  // overlap the steering side.
  if (layout_.throttle.contains(p)) return take(Part::Throttle);
  if (layout_.brake.contains(p)) return take(Part::Brake);
  if (mode == kControlModeWheel) {
    const Rect& r = layout_.wheel;
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    float dx = p.x - cx, dy = p.y - cy;
    // The wheel is hit as a circle, not as its square: the squared distance is held against (r.w /
    // 2) squared. A press in a corner of the square falls through as a miss.
    if (dx * dx + dy * dy <= r.w * r.w / 4) {
      // The pointer owns the wheel even when no angle comes back for the point; only the grab is
      // left out.
      if (auto a = angleAround(cx, cy, p.x, p.y)) wheel_.grab(*a);
      return take(Part::Wheel);
    }
    return false;
  }
  if (layout_.left.contains(p)) return take(Part::Left);
  if (layout_.right.contains(p)) return take(Part::Right);
  return false;
}

void OnScreenControls::pointerMove(int id, Vec2 p) {
  auto it = pointers_.find(id);
  // A finger that went down on a button keeps it held wherever it slides, since only wheel
  // pointers react to moves.
  if (it == pointers_.end() || it->second != Part::Wheel) return;
  const Rect& r = layout_.wheel;
  if (auto a = angleAround(r.x + r.w / 2, r.y + r.h / 2, p.x, p.y)) wheel_.drag(*a);
}

void OnScreenControls::pointerUp(int id) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  if (it->second == Part::Wheel) wheel_.release();
  pointers_.erase(it);
}

void OnScreenControls::releaseAll() {
  pointers_.clear();
  wheel_.release();
}

DriveInputs OnScreenControls::inputs() const {
  ArrowButtonsState s;
  // Rebuilt from the held pointers on each call, so two fingers on one button count as one press
  // and the button stays held until both are up.
  for (auto& [id, part] : pointers_) {
    switch (part) {
      case Part::Left:
        s.set(ArrowButton::Left, true);
        break;
      case Part::Right:
        s.set(ArrowButton::Right, true);
        break;
      case Part::Brake:
        s.set(ArrowButton::Brake, true);
        break;
      case Part::Throttle:
        s.set(ArrowButton::Throttle, true);
        break;
      case Part::Wheel:
        break;
    }
  }
  if (mode_ == kControlModeWheel)
    return drivingFromWheel(wheel_, s.isHeld(ArrowButton::Throttle), s.isHeld(ArrowButton::Brake));
  return drivingFromArrows(s);
}

void OnScreenControls::draw(UiRenderer& ui, int mode) const {
  ControlsLayout l =
      layoutControls(static_cast<float>(ui.width()), static_cast<float>(ui.height()), mode);
  auto held = [&](Part part) {
    for (auto& [id, p] : pointers_)
      if (p == part) return true;
    return false;
  };
  auto button = [&](const Rect& r, Part part, int direction, Color arrow) {
    ShapeStyle bg;
    bg.shape = Shape::Rounded;
    bg.radius = r.w * 0.22f;
    float a = held(part) ? 0.75f : 0.45f;
    ui.rect(r, {0.08f, 0.08f, 0.1f, a}, bg);
    ShapeStyle tri;
    tri.shape = Shape::Triangle;
    tri.direction = direction;
    // Taken from the shorter side, so the taller throttle gets an arrow of the same size as the
    // brake's.
    float s = std::min(r.w, r.h) * 0.5f;
    ui.rect({r.x + (r.w - s) / 2, r.y + (r.h - s) / 2, s, s}, arrow, tri);
  };
  Color white{1, 1, 1, 0.9f};
  if (mode == kControlModeWheel) {
    const Rect& r = l.wheel;
    ShapeStyle ring;
    ring.shape = Shape::Ring;
    ring.thickness = r.w * 0.11f;
    ui.rect(r, {0.08f, 0.08f, 0.1f, 0.55f}, ring);
    // The spokes turn with the wheel: a marker on the rim shows its turn.
    float turn = wheel_.turn() * engine::kDeg2Rad;
    // 0.445 is 0.5 less half the ring's thickness of 0.11, which puts the marker on the middle of
    // the rim.
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2, rad = r.w * 0.445f;
    float k = r.w * 0.1f;
    ShapeStyle dot;
    dot.shape = Shape::Ellipse;
    // Sine for x and cosine for y put a turn of 0 at the top and make positive turns clockwise: 90
    // degrees lands at the right.
    ui.rect({cx + std::sin(turn) * rad - k / 2, cy + std::cos(turn) * rad - k / 2, k, k},
            {1, 0.75f, 0.1f, 0.95f}, dot);
    ui.rect({cx - k * 0.6f, cy - k * 0.6f, k * 1.2f, k * 1.2f}, {0.08f, 0.08f, 0.1f, 0.55f}, dot);
  } else {
    button(l.left, Part::Left, 3, white);
    button(l.right, Part::Right, 1, white);
  }
  button(l.brake, Part::Brake, 2, {1, 0.45f, 0.4f, 0.95f});
  button(l.throttle, Part::Throttle, 0, {0.5f, 1, 0.5f, 0.95f});
}

}  // namespace desktop
