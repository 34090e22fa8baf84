/*
 * Maps keys, gamepad state, arrow buttons and the on-screen wheel to one DriveInputs struct, and
 * single presses to actions or menu moves. Since the driving sources share that struct, combine
 * can merge them pairwise, and ReverseLatch::apply turns a DriveInputs into the vehicle's command,
 * deciding whether the brake pedal brakes or reverses. The mapping functions keep no state.
 * SteeringWheel and ReverseLatch do, so the same instance has to be used from frame to frame.
 */
#include "platform/desktop/input/input_map.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

// Which control each key works; keys work one control each, several keys may share one.
enum class Control : std::uint8_t { None, Throttle, Brake, SteerLeft, SteerRight, Handbrake };

// A row gives its key a control or an action. drivingFromKeys passes over rows without a control,
// and actionForKey those without an action.
struct KeyRow {
  Key key;
  Control control;
  Action action;  // fired on the press
  bool needsAlt;  // the action only fires with Alt held
};

// actionForKey takes the first row that has the key and an action, so a second action row for the
// same key would not be reached.
constexpr KeyRow kKeyTable[] = {
    {Key::W, Control::Throttle, Action::None, false},
    {Key::Up, Control::Throttle, Action::None, false},
    {Key::S, Control::Brake, Action::None, false},
    {Key::Down, Control::Brake, Action::None, false},
    {Key::A, Control::SteerLeft, Action::None, false},
    {Key::Left, Control::SteerLeft, Action::None, false},
    {Key::D, Control::SteerRight, Action::None, false},
    {Key::Right, Control::SteerRight, Action::None, false},
    {Key::Space, Control::Handbrake, Action::None, false},
    {Key::H, Control::None, Action::Horn, false},
    {Key::Escape, Control::None, Action::Pause, false},
    {Key::M, Control::None, Action::MinimapZoom, false},
    {Key::F11, Control::None, Action::ToggleFullscreen, false},
    {Key::Enter, Control::None, Action::ToggleFullscreen, true},
};

struct PadRow {
  PadButton button;
  Action action;
};
constexpr PadRow kPadTable[] = {
    {PadButton::West, Action::Horn},
    {PadButton::North, Action::MinimapZoom},
    {PadButton::Start, Action::Pause},
    {PadButton::Back, Action::DemoDrive},
};

DriveInputs fromControls(bool throttle, bool brake, bool left, bool right, bool handbrake) {
  DriveInputs in;
  in.throttle = throttle ? 1.0f : 0.0f;
  in.brake = brake ? 1.0f : 0.0f;
  in.steer = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
  in.handbrake = handbrake;
  return in;
}

// Degrees from `from` to `to`, the short way round (-180..180].
float shortestDelta(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace

DriveInputs drivingFromKeys(const KeyboardState& keys) {
  // One slot per Control value, the unused None included, so a new control needs a larger array.
  // Holding both W and Up sets the same slot and counts once.
  bool on[6] = {};
  for (const KeyRow& row : kKeyTable)
    if (row.control != Control::None && keys.held(row.key))
      on[static_cast<std::size_t>(row.control)] = true;
  return fromControls(on[static_cast<int>(Control::Throttle)], on[static_cast<int>(Control::Brake)],
                      on[static_cast<int>(Control::SteerLeft)],
                      on[static_cast<int>(Control::SteerRight)],
                      on[static_cast<int>(Control::Handbrake)]);
}

Action actionForKey(Key key, bool altHeld) {
  for (const KeyRow& row : kKeyTable)
    if (row.key == key && row.action != Action::None) {
      // Enter without Alt is no action here, while navForKey presses only without Alt, so one
      // Enter never does both.
      if (row.needsAlt && !altHeld) return Action::None;
      return row.action;
    }
  return Action::None;
}

NavAction navForKey(Key key, bool altHeld) {
  switch (key) {
    case Key::Up:
    case Key::W:
      return NavAction::Up;
    case Key::Down:
    case Key::S:
      return NavAction::Down;
    case Key::Left:
    case Key::A:
      return NavAction::Left;
    case Key::Right:
    case Key::D:
      return NavAction::Right;
    case Key::Enter:
      return altHeld ? NavAction::None : NavAction::Press;
    case Key::Space:
      return NavAction::Press;
    case Key::Escape:
      return NavAction::Back;
    default:
      return NavAction::None;
  }
}

NavAction navForPadButton(PadButton b) {
  switch (b) {
    case PadButton::DpadUp:
      return NavAction::Up;
    case PadButton::DpadDown:
      return NavAction::Down;
    case PadButton::DpadLeft:
      return NavAction::Left;
    case PadButton::DpadRight:
      return NavAction::Right;
    case PadButton::South:
      return NavAction::Press;
    case PadButton::East:
      return NavAction::Back;
    default:
      return NavAction::None;
  }
}

float applyDeadZone(float value, float deadZone) {
  // NaN would fail the dead zone comparison below and reach the arithmetic.
  if (std::isnan(value)) return 0;
  // The upper limit of 0.99 keeps the divisor below from reaching 0.
  deadZone = std::clamp(deadZone, 0.0f, 0.99f);
  float mag = std::fabs(value);
  if (mag <= deadZone) return 0;
  // With a dead zone of 0.15, a reading of 0.575 gives 0.425 / 0.85 = 0.5. Readings past 1 are cut
  // to 1.
  float out = std::min(1.0f, (mag - deadZone) / (1.0f - deadZone));
  return value < 0 ? -out : out;
}

float axisFromRaw(std::int16_t raw) {
  // The negative side has one step more; both ends must reach exactly 1.
  return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
}

DriveInputs drivingFromGamepad(const GamepadState& pad, float deadZone) {
  DriveInputs in;
  // A disconnected pad gives neutral inputs, whatever its axis fields still hold.
  if (!pad.connected) return in;
  // A trigger reading below 0 counts as released, so a pedal is never negative.
  in.throttle = std::max(0.0f, applyDeadZone(pad.rightTrigger, deadZone));
  in.brake = std::max(0.0f, applyDeadZone(pad.leftTrigger, deadZone));
  in.steer = applyDeadZone(pad.leftX, deadZone);
  in.handbrake = pad.handbrake;
  return in;
}

Action actionForPadButton(PadButton b) {
  for (const PadRow& row : kPadTable)
    if (row.button == b) return row.action;
  return Action::None;
}

DriveInputs drivingFromArrows(const ArrowButtonsState& s) {
  return fromControls(s.isHeld(ArrowButton::Throttle), s.isHeld(ArrowButton::Brake),
                      s.isHeld(ArrowButton::Left), s.isHeld(ArrowButton::Right),
                      s.isHeld(ArrowButton::Handbrake));
}

// Only the starting angle is noted. turn_ stays, so a wheel caught while springing back does not
// jump to the pointer.
void SteeringWheel::grab(float angle) {
  held_ = true;
  lastAngle_ = angle;
}

void SteeringWheel::drag(float angle) {
  if (!held_) return;
  // The turn follows the change since the last call, so a move of more than half a turn between
  // calls is read as going the other way.
  turn_ = std::clamp(turn_ + shortestDelta(lastAngle_, angle), -kWheelMaxTurn, kWheelMaxTurn);
  // Moves on even when turn_ is at its limit: 30 degrees past 180 leaves 180, and 30 degrees back
  // then gives 150 at once.
  lastAngle_ = angle;
}

void SteeringWheel::release() {
  held_ = false;
}

void SteeringWheel::update(float dt) {
  if (held_ || dt <= 0) return;
  float step = kWheelReturnSpeed * dt;
  // Stops exactly at 0 instead of swinging past it. With dt 0.1 the step is 54 degrees, so a turn
  // of 100 goes to 46 and then to 0.
  if (std::fabs(turn_) <= step)
    turn_ = 0;
  else
    turn_ -= turn_ > 0 ? step : -step;
}

std::optional<float> angleAround(float cx, float cy, float px, float py) {
  float dx = px - cx, dy = py - cy;
  // Within about 0.001 of the centre the direction means nothing.
  if (dx * dx + dy * dy < 1e-6f) return std::nullopt;
  // atan2(x, y) measures from +y towards +x: clockwise from up on a y-up screen.
  float deg = std::atan2(dx, dy) * 57.29577951308232f;
  // atan2 gives negative angles on the left side, so a point straight left is -90 and becomes 270.
  return deg < 0 ? deg + 360.0f : deg;
}

DriveInputs drivingFromWheel(const SteeringWheel& wheel, bool throttleHeld, bool brakeHeld) {
  DriveInputs in = fromControls(throttleHeld, brakeHeld, false, false, false);
  in.steer = std::clamp(wheel.steer(), -1.0f, 1.0f);
  return in;
}

DriveInputs combine(const DriveInputs& a, const DriveInputs& b) {
  DriveInputs out;
  out.throttle = std::max(a.throttle, b.throttle);
  out.brake = std::max(a.brake, b.brake);
  // Clamped at each call, so with three sources the grouping can matter: 1 and 1 merged first,
  // then -1, give 0, while 1 merged with the pair 1 and -1 gives 1.
  out.steer = std::clamp(a.steer + b.steer, -1.0f, 1.0f);
  out.handbrake = a.handbrake || b.handbrake;
  return out;
}

std::string_view keyName(Key k) {
  // Indexed by the value of Key, so the names must stay in the enum's order. kCount and beyond
  // give "?".
  static constexpr std::string_view kNames[] = {"W",      "A",    "S",     "D",     "Up",
                                                "Down",   "Left", "Right", "Space", "H",
                                                "Escape", "F11",  "Enter", "Alt",   "M"};
  auto i = static_cast<std::size_t>(k);
  return i < std::size(kNames) ? kNames[i] : "?";
}

std::string_view actionName(Action a) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point at an
  // action without a name.
  switch (a) {
    case Action::None:
      return "none";
    case Action::Horn:
      return "horn";
    case Action::Pause:
      return "pause";
    case Action::ToggleFullscreen:
      return "fullscreen";
    case Action::MinimapZoom:
      return "minimap zoom";
    case Action::DemoDrive:
      return "demo drive";
  }
  return "?";
}

std::string_view navName(NavAction a) {
  switch (a) {
    case NavAction::None:
      return "none";
    case NavAction::Up:
      return "up";
    case NavAction::Down:
      return "down";
    case NavAction::Left:
      return "left";
    case NavAction::Right:
      return "right";
    case NavAction::Press:
      return "press";
    case NavAction::Back:
      return "back";
  }
  return "?";
}

}  // namespace desktop

namespace desktop {

VehicleCommand ReverseLatch::apply(const DriveInputs& in, float speedKmh) {
  VehicleCommand c;
  c.steer = std::clamp(in.steer, -1.0f, 1.0f);
  c.handbrake = in.handbrake;
  // With any throttle the pedals pass through as they are, and reversing ends, as it does when the
  // brake is let go.
  bool brakeOnly = in.brake > 0 && in.throttle <= 0;
  if (!brakeOnly) {
    reversing_ = false;
    c.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
    c.brake = std::clamp(in.brake, 0.0f, 1.0f);
    return c;
  }
  // Speed matters only for entering reverse. A full brake at 30 km/h gives brake 1; at 0.5 km/h it
  // gives throttle -1 and brake 0, and stays so at 5 km/h while the brake is held. Without the
  // latch, picking up speed in reverse could turn the pedal back into a brake.
  if (!reversing_ && speedKmh < kReverseBelowKmh) reversing_ = true;
  if (reversing_) {
    c.throttle = -std::clamp(in.brake, 0.0f, 1.0f);
  } else {
    c.brake = std::clamp(in.brake, 0.0f, 1.0f);
  }
  return c;
}

}  // namespace desktop
