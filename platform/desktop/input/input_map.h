// How keys, gamepad axes and the on-screen controls become driving inputs and game actions.
//
// Pure tables and arithmetic, with no SDL in sight, so that every mapping can be tested without
// a display. The window translates SDL's scancodes and controller events into these types.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace desktop {

// The keys the game reacts to. Anything else is ignored.
enum class Key : std::uint8_t {
  W,
  A,
  S,
  D,
  Up,
  Down,
  Left,
  Right,
  Space,
  H,
  Escape,
  F11,
  Enter,
  Alt,
  M,
  kCount
};
constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::kCount);

// What the vehicle is told each frame.
struct DriveInputs {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1; held at a standstill it reverses (the controller decides)
  float steer = 0;     // -1 (left) .. 1 (right)
  bool handbrake = false;
  bool operator==(const DriveInputs&) const = default;
};

// One-off actions, fired on the press (not while held).
// DemoDrive hands the wheel to the demo driver (the autopilot) and takes it back: F8, pad Back.
enum class Action : std::uint8_t { None, Horn, Pause, ToggleFullscreen, MinimapZoom, DemoDrive };

class KeyboardState {
 public:
  void set(Key k, bool down) { held_[static_cast<std::size_t>(k)] = down; }
  bool held(Key k) const { return held_[static_cast<std::size_t>(k)]; }
  void clear() { held_.fill(false); }

 private:
  std::array<bool, kKeyCount> held_{};
};

// Driving inputs from the held keys: W/Up throttle, S/Down brake, A/Left and D/Right steer
// (both held cancel out), Space handbrake.
DriveInputs drivingFromKeys(const KeyboardState& keys);

// The action a key press fires; Enter fires only with Alt held (Alt+Enter: fullscreen).
Action actionForKey(Key key, bool altHeld);

// --- Gamepad -----------------------------------------------------------------------------

// Buttons of a standard controller, laid out as SDL's game-controller API names them.
enum class PadButton : std::uint8_t {
  South,
  East,
  West,
  North,
  Start,
  Back,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  kCount
};

struct GamepadState {
  bool connected = false;
  float leftX = 0;         // -1..1, before the dead zone
  float leftTrigger = 0;   // 0..1
  float rightTrigger = 0;  // 0..1
  bool handbrake = false;  // South (A) held
};

// Below this fraction of its travel a stick or trigger reads 0; beyond it the rest of the travel
// is rescaled so that the output still reaches 1 smoothly.
constexpr float kDefaultDeadZone = 0.15f;
float applyDeadZone(float value, float deadZone = kDefaultDeadZone);

// A raw SDL axis value (-32768..32767) as -1..1.
float axisFromRaw(std::int16_t raw);

// Right trigger throttle, left trigger brake, left stick steer, South handbrake.
DriveInputs drivingFromGamepad(const GamepadState& pad, float deadZone = kDefaultDeadZone);

// West (X) sounds the horn, North (Y) steps the minimap's zoom, Start pauses.
Action actionForPadButton(PadButton b);

// --- Menu navigation ---------------------------------------------------------------------

// What a press does on a screen without driving (menus, pause, clear and fail screens): move
// the focus, press the focused button, or press the screen's back button.
enum class NavAction : std::uint8_t { None, Up, Down, Left, Right, Press, Back };

// Arrow keys move (W/A/S/D too), Enter or Space presses (Alt+Enter stays fullscreen), Esc backs.
NavAction navForKey(Key key, bool altHeld);
// The D-pad moves, South (A) presses, East (B) backs.
NavAction navForPadButton(PadButton b);

// --- On-screen controls ------------------------------------------------------------------

// The vehicle package's on-screen control modes the game uses.
constexpr int kControlModeButtons = 0;
constexpr int kControlModeWheel = 2;

// The arrow buttons of control mode 0.
enum class ArrowButton : std::uint8_t { Throttle, Brake, Left, Right, Handbrake, kCount };
constexpr std::size_t kArrowButtonCount = static_cast<std::size_t>(ArrowButton::kCount);

struct ArrowButtonsState {
  std::array<bool, kArrowButtonCount> held{};
  void set(ArrowButton b, bool down) { held[static_cast<std::size_t>(b)] = down; }
  bool isHeld(ArrowButton b) const { return held[static_cast<std::size_t>(b)]; }
};
DriveInputs drivingFromArrows(const ArrowButtonsState& s);

// The steering wheel of control mode 2: dragged round its centre, it turns up to kWheelMaxTurn
// degrees either way; released, it springs back.
constexpr float kWheelMaxTurn = 180.0f;
// Springs back at this many degrees per second.
constexpr float kWheelReturnSpeed = 540.0f;

class SteeringWheel {
 public:
  // A press on the wheel at `angle` (degrees, clockwise from straight up, around its centre).
  void grab(float angle);
  // The pointer moved to `angle`; the turn follows the change, the short way round.
  void drag(float angle);
  void release();
  // Time passes (springing back when released).
  void update(float dt);
  bool held() const { return held_; }
  // Degrees, clockwise positive, within +-kWheelMaxTurn.
  float turn() const { return turn_; }
  // -1..1
  float steer() const { return turn_ / kWheelMaxTurn; }

 private:
  bool held_ = false;
  float lastAngle_ = 0;
  float turn_ = 0;
};

// Angle (degrees, clockwise from up, 0..360) of a point seen from a centre; screen points have
// y up. nullopt when the point is on the centre.
std::optional<float> angleAround(float cx, float cy, float px, float py);

// The wheel's throttle and brake pedals (mode 2 keeps them as two buttons).
DriveInputs drivingFromWheel(const SteeringWheel& wheel, bool throttleHeld, bool brakeHeld);

// --- Combining ---------------------------------------------------------------------------

// Several sources at once (keyboard and pad and screen): the strongest pedal wins, steering adds
// up and is clamped, handbrake if any source pulls it.
DriveInputs combine(const DriveInputs& a, const DriveInputs& b);

// Names for logs and tests.
std::string_view keyName(Key k);
std::string_view actionName(Action a);
std::string_view navName(NavAction a);

}  // namespace desktop

namespace desktop {

// What the vehicle controller is given. Its throttle below 0 reverses, so "brake" held at a
// standstill turns into reverse throttle until the key (or pedal) is let go.
struct VehicleCommand {
  float throttle = 0;  // -1..1
  float brake = 0;     // 0..1
  float steer = 0;     // -1..1
  bool handbrake = false;
  bool operator==(const VehicleCommand&) const = default;
};

// Below this speed (km/h) the brake pedal starts reversing.
constexpr float kReverseBelowKmh = 1.0f;

class ReverseLatch {
 public:
  VehicleCommand apply(const DriveInputs& in, float speedKmh);
  bool reversing() const { return reversing_; }

 private:
  bool reversing_ = false;
};

}  // namespace desktop
