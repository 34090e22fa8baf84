// Keys, pad axes and on-screen controls to vehicle inputs and game actions.
#include "platform/desktop/input/input_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace desktop {
namespace {

// Tests the mappings from held keys, pad state, arrow buttons and a draggable wheel to
// DriveInputs, from presses to game or menu actions, and from DriveInputs plus speed to a
// VehicleCommand. Table suites run one small test for each case struct, whose name labels both the
// test and its failure output. Most mappings are pure calls checked on one set of inputs. The
// wheel and the reverse latch keep state between calls, so the steps in their tests build on each
// other and can't be reordered.
struct KeysCase {
  const char* name;
  // GoogleTest finds this through argument-dependent lookup and prints the case by name; without
  // it a failure would show the struct's raw bytes.
  friend void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }
  std::vector<Key> held;
  // Brace order is throttle, brake, steer, handbrake, with steer negative to the left. An empty {}
  // means no input at all.
  DriveInputs expected;
};

class KeyTable : public ::testing::TestWithParam<KeysCase> {};

TEST_P(KeyTable, HeldKeysGiveDrivingInputs) {
  KeyboardState k;
  for (Key key : GetParam().held) k.set(key, true);
  EXPECT_EQ(drivingFromKeys(k), GetParam().expected);
}

// Opposite steer keys sum to -1 + 1 = 0, while W and Up held together still give throttle 1, not
// 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeysCase{"nothing", {}, {}}, KeysCase{"W", {Key::W}, {1, 0, 0, false}},
        KeysCase{"Up", {Key::Up}, {1, 0, 0, false}}, KeysCase{"S", {Key::S}, {0, 1, 0, false}},
        KeysCase{"Down", {Key::Down}, {0, 1, 0, false}}, KeysCase{"A", {Key::A}, {0, 0, -1, false}},
        KeysCase{"Left", {Key::Left}, {0, 0, -1, false}}, KeysCase{"D", {Key::D}, {0, 0, 1, false}},
        KeysCase{"Right", {Key::Right}, {0, 0, 1, false}},
        KeysCase{"Space", {Key::Space}, {0, 0, 0, true}},
        KeysCase{"both steer keys cancel", {Key::A, Key::Right}, {0, 0, 0, false}},
        KeysCase{"two keys for one control count once", {Key::W, Key::Up}, {1, 0, 0, false}},
        KeysCase{"throttle and steer together", {Key::W, Key::D, Key::Space}, {1, 0, 1, true}},
        KeysCase{"action keys do not drive", {Key::H, Key::Escape, Key::F11}, {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "both steer
      // keys cancel" becomes "both_steer_keys_cancel". Names must also stay distinct after this
      // replacement.
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(KeyActions, PressesFireTheirActions) {
  struct Row {
    Key key;
    bool alt;
    Action action;
  };
  // Alt decides the meaning of Enter: with it fullscreen toggles, without it there is no game
  // action. Driving keys such as W must give None, as they are read as held state instead.
  for (Row r :
       {Row{Key::H, false, Action::Horn}, Row{Key::Escape, false, Action::Pause},
        Row{Key::F11, false, Action::ToggleFullscreen}, Row{Key::M, false, Action::MinimapZoom},
        Row{Key::Enter, true, Action::ToggleFullscreen}, Row{Key::Enter, false, Action::None},
        Row{Key::W, false, Action::None}, Row{Key::Space, true, Action::None}})
    EXPECT_EQ(actionForKey(r.key, r.alt), r.action) << keyName(r.key) << (r.alt ? " with Alt" : "");
}

TEST(DeadZone, RescalesBeyondTheZoneAndKeepsTheSign) {
  EXPECT_EQ(applyDeadZone(0.1f, 0.15f), 0);
  EXPECT_EQ(applyDeadZone(-0.15f, 0.15f), 0);
  // What remains beyond the zone is stretched back to the full range: (0.575 - 0.15) / (1 - 0.15)
  // = 0.425 / 0.85 = 0.5. Output therefore starts from 0 at the zone's edge instead of jumping to
  // 0.15.
  EXPECT_NEAR(applyDeadZone(0.575f, 0.15f), 0.5f, 1e-5);
  EXPECT_NEAR(applyDeadZone(-0.575f, 0.15f), -0.5f, 1e-5);
  EXPECT_EQ(applyDeadZone(1.0f, 0.15f), 1);
  EXPECT_EQ(applyDeadZone(1.7f, 0.15f), 1) << "over-range values are clamped";
  // NaN compares false with any bound, so range checks alone could let it through to the steering.
  EXPECT_EQ(applyDeadZone(std::nanf(""), 0.15f), 0);
  EXPECT_EQ(applyDeadZone(0.5f, 5.0f), 0) << "an absurd zone is capped, not divided by zero";
}

TEST(Gamepad, RawAxesReachBothEnds) {
  // A signed 16-bit axis has 32768 steps below zero but 32767 above. Dividing both sides by 32768
  // would leave full right at about 0.99997, and dividing by 32767 would push full left past -1.
  EXPECT_EQ(axisFromRaw(32767), 1.0f);
  EXPECT_EQ(axisFromRaw(-32768), -1.0f);
  EXPECT_EQ(axisFromRaw(0), 0.0f);
}

TEST(Gamepad, TriggersAndStickDrive) {
  GamepadState pad;
  pad.connected = true;
  pad.rightTrigger = 1;
  pad.leftTrigger = 0.1f;  // resting trigger noise
  pad.leftX = -0.575f;
  pad.handbrake = true;
  // The zone covers the triggers as well as the stick: 0.1 lies under 0.15, so the brake stays at
  // exactly 0.
  DriveInputs in = drivingFromGamepad(pad, 0.15f);
  EXPECT_EQ(in.throttle, 1);
  EXPECT_EQ(in.brake, 0);
  EXPECT_NEAR(in.steer, -0.5f, 1e-5);
  EXPECT_TRUE(in.handbrake);
  // The trigger, stick and handbrake fields keep their pressed values here, so the connected flag
  // alone must blank the result.
  pad.connected = false;
  EXPECT_EQ(drivingFromGamepad(pad), DriveInputs{}) << "an unplugged pad says nothing";
}

TEST(Gamepad, ButtonsFireHornPauseMinimapZoomAndTheDemo) {
  EXPECT_EQ(actionForPadButton(PadButton::West), Action::Horn);
  EXPECT_EQ(actionForPadButton(PadButton::Back), Action::DemoDrive);
  EXPECT_EQ(actionForPadButton(PadButton::Start), Action::Pause);
  EXPECT_EQ(actionForPadButton(PadButton::North), Action::MinimapZoom);
  // South has no game action, though navForPadButton turns the same button into a menu press.
  EXPECT_EQ(actionForPadButton(PadButton::South), Action::None);
}

TEST(Combine, StrongestPedalWinsSteeringAddsAndClamps) {
  DriveInputs keys{1, 0, 1, false}, pad{0.4f, 0.3f, 0.5f, true};
  // Throttle is max(1, 0.4) = 1 and brake max(0, 0.3) = 0.3. Steering sums to 1.5 and is clamped
  // to 1, and a handbrake from either source counts.
  DriveInputs c = combine(keys, pad);
  EXPECT_EQ(c.throttle, 1);
  EXPECT_FLOAT_EQ(c.brake, 0.3f);
  EXPECT_EQ(c.steer, 1);
  EXPECT_TRUE(c.handbrake);
  EXPECT_EQ(combine(DriveInputs{0, 0, -0.5f, false}, DriveInputs{0, 0, 0.5f, false}).steer, 0);
}

TEST(Arrows, HeldButtonsDrive) {
  ArrowButtonsState s;
  s.set(ArrowButton::Throttle, true);
  s.set(ArrowButton::Left, true);
  EXPECT_EQ(drivingFromArrows(s), (DriveInputs{1, 0, -1, false}));
  // Left is still held, so the two buttons cancel.
  s.set(ArrowButton::Right, true);
  EXPECT_EQ(drivingFromArrows(s).steer, 0);
}

TEST(Wheel, FollowsTheDragTheShortWayRoundAndStopsAtFullLock) {
  SteeringWheel w;
  w.grab(350);
  w.drag(20);  // across 0: +30, not -330
  EXPECT_NEAR(w.turn(), 30, 1e-4);
  // Each move is under half a turn, so its short way round is unambiguous. From 30 the loop would
  // bring the turn to 350, and the next two drags to 370 and 460. The lock check therefore needs
  // kWheelMaxTurn to be no more than about 460.
  for (float a = 20; a < 380; a += 40) w.drag(std::fmod(a, 360.0f));
  w.drag(0);
  w.drag(90);
  EXPECT_EQ(w.turn(), kWheelMaxTurn) << "full lock";
  EXPECT_EQ(w.steer(), 1);
  // Travel past the lock must not be stored, or the first part of this drag would only use up the
  // excess.
  w.drag(0);
  EXPECT_NEAR(w.turn(), kWheelMaxTurn - 90, 1e-3) << "turning back leaves the lock at once";
}

TEST(Wheel, SpringsBackWhenReleasedButNotWhileHeld) {
  SteeringWheel w;
  w.grab(0);
  w.drag(90);
  w.update(1);
  EXPECT_EQ(w.turn(), 90) << "held";
  w.release();
  w.update(0.1f);
  EXPECT_NEAR(w.turn(), 90 - kWheelReturnSpeed * 0.1f, 1e-3);
  // The remaining angle is smaller than a full second's return, so the step has to stop at 0
  // rather than swing to the other side.
  w.update(1);
  EXPECT_EQ(w.turn(), 0) << "no overshoot past centre";
  w.drag(180);
  EXPECT_EQ(w.turn(), 0) << "a released wheel ignores drags";
}

TEST(Wheel, AnglesAroundTheCentreAreClockwiseFromUp) {
  EXPECT_NEAR(*angleAround(0, 0, 0, 10), 0, 1e-4);
  EXPECT_NEAR(*angleAround(0, 0, 10, 0), 90, 1e-4);
  EXPECT_NEAR(*angleAround(0, 0, 0, -10), 180, 1e-4);
  EXPECT_NEAR(*angleAround(0, 0, -10, 0), 270, 1e-4);
  // A point on the centre has no direction, so callers must check the optional before using it.
  EXPECT_FALSE(angleAround(5, 5, 5, 5).has_value());
}

TEST(Reverse, BrakeSlowsThenReversesFromAStandstillUntilReleased) {
  ReverseLatch latch;
  DriveInputs brake{0, 1, 0, false};
  // At speed 20 the pedal is an ordinary brake, and the latch stays off.
  VehicleCommand c = latch.apply(brake, 20);
  EXPECT_EQ(c.brake, 1);
  EXPECT_EQ(c.throttle, 0);
  c = latch.apply(brake, 0.5f);
  EXPECT_EQ(c.throttle, -1) << "stopped: the brake pedal reverses";
  EXPECT_EQ(c.brake, 0);
  // The speed passed in is positive even when rolling backwards, so it can't tell the direction.
  // Only the latch separates this call from the one below with the same pedal and speed, which
  // brakes.
  c = latch.apply(brake, 8);
  EXPECT_EQ(c.throttle, -1) << "still reversing as the speed builds backwards";
  c = latch.apply(DriveInputs{}, 8);
  EXPECT_FALSE(latch.reversing());
  c = latch.apply(brake, 8);
  EXPECT_EQ(c.brake, 1) << "pressed again while moving: it brakes";
  // At speed 0 the brake alone would reverse, but pressing throttle too keeps both pedals as they
  // are. Steering and handbrake pass through unchanged.
  c = latch.apply(DriveInputs{1, 1, 0.5f, true}, 0);
  EXPECT_EQ(c.throttle, 1) << "throttle with brake does not reverse";
  EXPECT_EQ(c.brake, 1);
  EXPECT_EQ(c.steer, 0.5f);
  EXPECT_TRUE(c.handbrake);
}

}  // namespace
}  // namespace desktop

namespace {

struct NavCase {
  const char* name;
  friend void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }
  // Chooses which of the next two fields is used; the other is left as {} and is not read by the
  // test.
  bool pad;
  desktop::Key key;
  desktop::PadButton button;
  bool alt;
  desktop::NavAction expect;
};

class MenuNavigation : public testing::TestWithParam<NavCase> {};

TEST_P(MenuNavigation, KeysAndPadButtonsMoveAndPress) {
  const NavCase& c = GetParam();
  desktop::NavAction got = c.pad ? desktop::navForPadButton(c.button) : desktop::navForKey(c.key, c.alt);
  EXPECT_EQ(got, c.expect) << desktop::navName(got);
}

using desktop::Key;
using desktop::NavAction;
using desktop::PadButton;
// Enter presses only without Alt, since Alt+Enter is the fullscreen shortcut in actionForKey.
// Start gives no navigation because it is already the pause action.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuNavigation,
    testing::Values(NavCase{"ArrowUp", false, Key::Up, {}, false, NavAction::Up},
                    NavCase{"ArrowDown", false, Key::Down, {}, false, NavAction::Down},
                    NavCase{"ArrowLeft", false, Key::Left, {}, false, NavAction::Left},
                    NavCase{"ArrowRight", false, Key::Right, {}, false, NavAction::Right},
                    NavCase{"LetterW", false, Key::W, {}, false, NavAction::Up},
                    NavCase{"EnterPresses", false, Key::Enter, {}, false, NavAction::Press},
                    NavCase{"AltEnterIsFullscreenNotAPress", false, Key::Enter, {}, true,
                            NavAction::None},
                    NavCase{"SpacePresses", false, Key::Space, {}, false, NavAction::Press},
                    NavCase{"EscapeGoesBack", false, Key::Escape, {}, false, NavAction::Back},
                    NavCase{"HornKeyDoesNothing", false, Key::H, {}, false, NavAction::None},
                    NavCase{"DpadUp", true, {}, PadButton::DpadUp, false, NavAction::Up},
                    NavCase{"DpadRight", true, {}, PadButton::DpadRight, false, NavAction::Right},
                    NavCase{"PadAPresses", true, {}, PadButton::South, false, NavAction::Press},
                    NavCase{"PadBGoesBack", true, {}, PadButton::East, false, NavAction::Back},
                    NavCase{"PadStartIsNotNavigation", true, {}, PadButton::Start, false,
                            NavAction::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
