// The vehicle's driver-facing details: controls choice, brake lights, exhaust smoke, horn.
#include <gtest/gtest.h>

#include <set>

#include "game/vehicle/brake_flares.h"
#include "game/vehicle/controls_manager.h"
#include "game/vehicle/horn_sound.h"
#include "game/vehicle/truck_smoke_particle.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::PreferenceStore;
using vehicle::VehicleController;

class ControlsManagerTest : public game_testing::GameTest {
 protected:
  // controlMode is static and outlives each test. Joystick is a mode none of these tests expects,
  // so a button or wheel mode seen later was set by the manager; the destructor puts buttons back
  // for the tests that follow.
  ControlsManagerTest() { VehicleController::controlMode = vehicle::kJoystick; }
  ~ControlsManagerTest() override { VehicleController::controlMode = vehicle::kButtons; }
  // A test that needs a stored choice writes it before calling this, and the manager applies it in
  // the first frame.
  ControlsManager* build() {
    auto* obj = make("Controls");
    cm = obj->addComponent<ControlsManager>();
    cm->Arrows_Selected = obj->createChild("ArrowsSelected");
    cm->Steering_Selected = obj->createChild("SteeringSelected");
    return cm;
  }
  ControlsManager* cm = nullptr;
};

// With nothing stored the choice falls to 2, the arrow buttons, and that number is saved even
// though the player picked nothing.
TEST_F(ControlsManagerTest, NewPlayerGetsArrowButtonsAndTheChoiceIsWrittenBack) {
  build();
  runFrames(1);
  EXPECT_EQ(VehicleController::controlMode, vehicle::kButtons);
  EXPECT_TRUE(cm->Arrows_Selected->activeSelf());
  EXPECT_FALSE(cm->Steering_Selected->activeSelf());
  EXPECT_EQ(PreferenceStore::GetInt("CurrentChoice"), 2);
}

TEST_F(ControlsManagerTest, StoredSteeringWheelChoiceIsApplied) {
  PreferenceStore::SetInt("CurrentChoice", 1);
  build();
  runFrames(1);
  EXPECT_EQ(VehicleController::controlMode, vehicle::kSteeringWheel);
  EXPECT_FALSE(cm->Arrows_Selected->activeSelf());
  EXPECT_TRUE(cm->Steering_Selected->activeSelf());
  EXPECT_EQ(PreferenceStore::GetInt("CurrentChoice"), 1);
}

TEST_F(ControlsManagerTest, UnknownChoiceHidesBothHighlightsAndKeepsModeAndStore) {
  build();
  runFrames(1);
  // Choice 1 first moves mode and store away from the default of 2, so an unknown choice that fell
  // back to the default would be noticed.
  cm->SetControls(1);
  for (int choice : {3, 0, -2}) {
    cm->SetControls(choice);
    EXPECT_FALSE(cm->Arrows_Selected->activeSelf()) << choice;
    EXPECT_FALSE(cm->Steering_Selected->activeSelf()) << choice;
    // The mode and the stored number stay at the last valid choice although neither highlight is
    // shown.
    EXPECT_EQ(VehicleController::controlMode, vehicle::kSteeringWheel) << choice;
    EXPECT_EQ(PreferenceStore::GetInt("CurrentChoice"), 1) << choice;
  }
}

// A vehicle with no physics world: its inputs still reach its read-back values.
class InertVehicleTest : public game_testing::GameTest {
 protected:
  InertVehicleTest() {
    car = make("TukTuk");
    car->addComponent<engine::Rigidbody>();
    controller = car->addComponent<VehicleController>();
  }
  engine::GameObject* car = nullptr;
  VehicleController* controller = nullptr;
};

TEST_F(InertVehicleTest, BrakeLightsShowOnlyForBrakeInputAboveZero) {
  auto* flares = car->addComponent<BrakeFlares>();
  flares->controller = controller;
  flares->Flares = car->createChild("Flares");
  struct Step {
    float brake;
    bool lit;
  };
  // Any input above 0 lights the flares, even 0.01; the final step back to 0 shows that they go
  // out again after being lit.
  for (Step s : {Step{0, false}, Step{0.01f, true}, Step{1, true}, Step{0, false}}) {
    controller->brake = s.brake;
    runFrames(3);
    EXPECT_EQ(flares->Flares->activeSelf(), s.lit) << "brake " << s.brake;
  }
}

TEST_F(InertVehicleTest, SmokeAtStandstillIsFifteenPerSecondAtNormalSpeed) {
  auto* smoke = car->addComponent<TruckSmokeParticle>();
  smoke->truckController = controller;
  smoke->ps = car->createChild("Exhaust")->addComponent<engine::ParticleSystem>();
  runFrames(2);
  // A speed of 0 is the lower end of both ranges, hence the rate of 15 and the multiplier of 1.
  EXPECT_FLOAT_EQ(smoke->ps->rateOverTime, 15);
  EXPECT_FLOAT_EQ(smoke->ps->speedMultiplier, 1);
}

// Remap finds where the speed lies in 0 to 50 and applies that fraction to the output range. At 25
// km/h it is half: 15 + 0.5 x 65 = 47.5. Outside the range the line simply goes on: 100 km/h gives
// 15 + 2 x 65 = 145, and -10 gives 15 - 0.2 x 65 = 2.
TEST(SmokeRemap, FollowsItsLinesUnclampedPastFiftyKmh) {
  struct Case {
    float kmh, rate, multiplier;
  };
  for (Case c : {Case{0, 15, 1}, Case{25, 47.5f, 3}, Case{50, 80, 5}, Case{100, 145, 9},
                 Case{-10, 2, 0.2f}}) {
    EXPECT_FLOAT_EQ(TruckSmokeParticle::Remap(0, 50, 15, 80, c.kmh), c.rate) << c.kmh;
    EXPECT_FLOAT_EQ(TruckSmokeParticle::Remap(0, 50, 1, 5, c.kmh), c.multiplier) << c.kmh;
  }
  // Neither helper clamps: 2 + 1.5 x (4 - 2) = 5 goes past the end, and (1 - 2) / (4 - 2) = -0.5
  // lies before the start.
  EXPECT_FLOAT_EQ(TruckSmokeParticle::Lerp(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(TruckSmokeParticle::InvLerp(2, 4, 1), -0.5f);
}

// The real vehicle on flat ground, driven up past 50 km/h.
class DrivenVehicleTest : public game_testing::GameTest {
 protected:
  // Built as the prefab is: low centre of mass, the body box on a child above the wheels.
  DrivenVehicleTest() {
    make("Ground")->addComponent<engine::GroundCollider>();
    car = make("TukTuk");
    car->transform().setPosition({0, 0.6f, 0});
    auto* rb = car->addComponent<engine::Rigidbody>();
    rb->mass = 400;
    rb->centerOfMass = {0, 0.25f, 0};
    engine::GameObject* shell = car->createChild("Body");
    shell->transform().setLocalPosition({0, 0.95f, 0});
    shell->addComponent<engine::BoxCollider>()->size = {1.3f, 1.3f, 2.6f};
    controller = car->addComponent<VehicleController>();
    // The top speed must be above the 50 km/h that the test waits for.
    controller->topSpeed = 70;
  }
  // As a member the world is constructed before the constructor's body adds the ground and the
  // car, and it is destroyed before the base fixture that holds the engine.
  engine::PhysicsWorld world{*engine_};
  engine::GameObject* car = nullptr;
  VehicleController* controller = nullptr;
};

TEST_F(DrivenVehicleTest, SmokeFollowsTheReportedSpeedAtFiftyKmh) {
  auto* smoke = car->addComponent<TruckSmokeParticle>();
  smoke->truckController = controller;
  smoke->ps = car->createChild("Exhaust")->addComponent<engine::ParticleSystem>();
  controller->throttle = 1;
  // The run stops at the first frame that reports 50 km/h or more; the limit of 1800 frames, 30 s
  // at 60 a second, keeps a car that never gets there from looping for ever.
  for (int i = 0; i < 60 * 30 && controller->speedKmh() < 50; ++i) runFrames(1);
  float v = controller->speedKmh();
  ASSERT_GE(v, 50) << "the vehicle never reached 50 km/h";
  // The slopes are 65 / 50 = 1.3 and 4 / 50 = 0.08, giving 80 and 5 at exactly 50 km/h. The tight
  // tolerance requires the smoke to have used the same speed that the controller reports after the
  // frame.
  EXPECT_NEAR(smoke->ps->rateOverTime, 15 + 1.3f * v, 1e-3f);
  EXPECT_NEAR(smoke->ps->speedMultiplier, 1 + 0.08f * v, 1e-4f);
}

class HornSoundTest : public game_testing::GameTest {};

TEST_F(HornSoundTest, EachPressRestartsTheClipWithAFreshPitchInRange) {
  auto* obj = make("Horn");
  auto* source = obj->addComponent<engine::AudioSource>();
  // The clip lasts 1 s and only one frame passes between presses, so each press after the first
  // comes while the horn is still sounding.
  source->clip = engine::registerClip("horn_test", 1.0f);
  auto* horn = obj->addComponent<HornSound>();
  horn->HornAudioSource = source;
  runFrames(1);
  std::set<float> pitches;
  for (int i = 0; i < 20; ++i) {
    horn->PlayHorn();
    EXPECT_GE(source->pitch(), 0.9f);
    EXPECT_LE(source->pitch(), 1.0f);
    pitches.insert(source->pitch());
    runFrames(1);
  }
  EXPECT_EQ(engine::audioHistory().size(), 20u);  // restarted each time, not dropped
  // The set keeps distinct pitches only. Asking for more than 10 out of 20 proves that the pitch
  // varies and still leaves room for repeats.
  EXPECT_GT(pitches.size(), 10u);
}

TEST_F(HornSoundTest, MissingSourceWarnsInsteadOfCrashing) {
  auto* horn = make("Horn")->addComponent<HornSound>();
  // The horn is pressed without running a frame, so the missing source has to be noticed by
  // PlayHorn itself.
  horn->PlayHorn();
  EXPECT_TRUE(warned("no HornAudioSource"));
}

}  // namespace
