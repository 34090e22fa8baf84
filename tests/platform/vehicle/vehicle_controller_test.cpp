/*
 * Drives a three-wheeled vehicle through a simulated physics scene and checks how it rests,
 * drives, steers, reverses, freezes, sounds and crashes. The driving tests share one order: lay
 * the ground, create the vehicle, let it settle, set the inputs, then advance time in fixed steps
 * of 0.02 s and read the state back. Inputs stay in force until setInputs is called again, so one
 * call can cover many seconds. The hooks and the control mode are static members of
 * VehicleController, shared by all vehicles, and a test that uses a hook sets it before creating
 * its vehicle.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/registry.h"
#include "tests/platform/vehicle/vehicle_fixture.h"

namespace vehicle::testing {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// --- At rest ----------------------------------------------------------------------------------

struct RestCase {
  const char* name;
  float pitch, roll;  // of the ground, degrees
  // GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
  // raw bytes of the struct.
  friend void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }
};

class VehicleAtRest : public VehicleTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(VehicleAtRest, DriftsLessThanACentimetreInTenSeconds) {
  const RestCase& k = GetParam();
  ground(k.pitch, k.roll);
  Quat tilt = Quat::euler(k.pitch, 0, k.roll);
  // The start offset is rotated with the ground, so the vehicle begins 0.6 along the slope's own
  // normal, and aligned with it, in each case.
  VehicleController* v = tukTuk(tilt * Vec3{0, 0.6f, 0}, tilt);
  seconds(3);  // dropped onto its wheels, settles
  // Taken only after settling, so the drop onto the wheels does not count as drift.
  Vec3 start = v->transform().position();
  float yaw = heading(v->gameObject());
  float maxSpeed = 0;
  // 500 steps of 0.02 s are the ten seconds. The speed is sampled at each step because a vehicle
  // that rocks to and fro could still end where it began.
  for (int i = 0; i < 500; ++i) {
    steps(1);
    maxSpeed = std::max(maxSpeed, v->speedKmh());
  }
  EXPECT_LT(engine::distance(v->transform().position(), start), 0.01f);
  EXPECT_NEAR(heading(v->gameObject()), yaw, 0.05f);
  EXPECT_LT(maxSpeed, 0.1f);
  EXPECT_EQ(v->wheelsOnGround(), 3);
  EXPECT_TRUE(v->holding());
}

INSTANTIATE_TEST_SUITE_P(Ground, VehicleAtRest,
                         ::testing::Values(RestCase{"Flat", 0, 0}, RestCase{"NoseDown5", 5, 0},
                                           RestCase{"NoseUp5", -5, 0}, RestCase{"Sideways5", 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holding still must not pin the body in place: a 1500 mass box arriving at 12 along +X has to
// push the vehicle at least 0.5 that way. The box needs about half a second to cover the gap,
// which leaves the rest of the 1.5 s for the push.
TEST_F(VehicleTest, AHeldVehicleStillGivesWayToACrash) {
  ground();
  VehicleController* v = tukTuk();
  seconds(3);
  ASSERT_TRUE(v->holding());
  GameObject* ram = engine_->createObject("Ram");
  ram->transform().setPosition({-6, 1.2f, 0});
  ram->addComponent<engine::BoxCollider>()->size = {1, 1, 1};
  auto* rb = ram->addComponent<engine::Rigidbody>();
  rb->mass = 1500;
  rb->setVelocity({12, 0, 0});
  seconds(1.5);
  EXPECT_GT(v->transform().position().x, 0.5f);
}

// --- Driving ----------------------------------------------------------------------------------

TEST_F(VehicleTest, ReachesAndHoldsItsTopSpeedThenStopsUnderFullBrake) {
  ground();
  VehicleController* v = tukTuk();
  v->topSpeed = 40;
  seconds(1);
  // The arguments are throttle, steering and brake, in that order.
  v->setInputs(1, 0, 0);
  float top = 0;
  float at10s = 0;
  for (int i = 0; i < 750; ++i) {  // 15 s
    steps(1);
    top = std::max(top, v->speedKmh());
    // Step index 499 ends the 500th step, which is 10 s.
    if (i == 499) at10s = v->speedKmh();
  }
  // The limit has no tolerance: not one step may read above topSpeed.
  EXPECT_LE(top, 40.0f);
  EXPECT_GT(at10s, 38.5f);
  EXPECT_GT(v->speedKmh(), 38.5f);
  Vec3 p = v->transform().position();
  EXPECT_GT(p.z, 100);              // it went forward, along +Z
  EXPECT_LT(std::fabs(p.x), 1.0f);  // and straight
  EXPECT_NEAR(heading(v->gameObject()), 0, 2);

  // Lowering the limit while driving takes effect at once.
  v->topSpeed = 25;
  steps(1);
  EXPECT_LE(v->speedKmh(), 25.0f);

  v->setInputs(0, 0, 1);
  // The brake field takes the request at once, while brakeInput() follows it over time and is
  // checked after the wait.
  EXPECT_EQ(v->brake, 1);
  Vec3 from = v->transform().position();
  seconds(4);
  EXPECT_LT(v->speedKmh(), 0.5f);
  // At 25 km/h, or 6.9 m/s, four seconds without slowing would cover almost 28 m, so staying under
  // 20 m takes real deceleration.
  EXPECT_LT(engine::distance(v->transform().position(), from), 20.0f);
  EXPECT_FLOAT_EQ(v->brakeInput(), 1);
  v->setInputs(0, 0, 0);
  seconds(1);
  EXPECT_FLOAT_EQ(v->brakeInput(), 0);
  EXPECT_TRUE(v->holding());
}

TEST_F(VehicleTest, SteersRightAndLeftWithASmoothedInput) {
  ground();
  VehicleController* v = tukTuk();
  seconds(1);
  v->setInputs(0.6f, 0, 0);
  seconds(3);
  float before = heading(v->gameObject());

  v->setInputs(0.6f, 1, 0);
  steps(1);
  EXPECT_NEAR(v->steerInput(), v->steerSpeed * 0.02f, 1e-4f);  // follows, does not jump
  seconds(0.5);
  // Exactly 1 after 26 steps in all, or 0.52 s, so steerSpeed has to be at least about 1.9 per
  // second for this to hold.
  EXPECT_FLOAT_EQ(v->steerInput(), 1);
  seconds(1.5);
  float right = heading(v->gameObject());
  EXPECT_GT(right - before, 30);  // clockwise seen from above: towards +X
  EXPECT_GT(v->transform().position().x, 1);

  v->setInputs(0.6f, -1, 0);
  // The smoothed steering must first travel from 1 through 0 to -1, so the vehicle still bends
  // right for a moment before the heading comes back.
  seconds(3);
  EXPECT_LT(heading(v->gameObject()), right - 30);
  EXPECT_FLOAT_EQ(v->steerInput(), -1);

  // Out-of-range and broken inputs are clamped or dropped.
  v->setInputs(7, -9, NAN);
  EXPECT_EQ(v->throttle, 1);
  EXPECT_EQ(v->steering, -1);
  // NaN needs its own handling, since it compares false with both bounds and can slip through an
  // ordinary clamp. Here it becomes 0, no braking.
  EXPECT_EQ(v->brake, 0);
}

TEST_F(VehicleTest, StaysOnItsWheelsInAGentleTurnAtTopSpeed) {
  ground();
  VehicleController* v = tukTuk();
  v->topSpeed = 60;
  seconds(1);
  v->setInputs(1, 0, 0);
  seconds(12);
  ASSERT_GT(v->speedKmh(), 57);
  v->setInputs(1, 0.35f, 0);
  float lowestUp = 1;
  float turned = 0;
  float last = heading(v->gameObject());
  for (int i = 0; i < 400; ++i) {
    steps(1);
    // The y part of the up vector is the cosine of the lean, so the 0.95 limit below allows about
    // 18 degrees.
    lowestUp = std::min(lowestUp, v->transform().up().y);
    float now = heading(v->gameObject());
    // Summing the wrapped difference per step keeps the total right across the wrap of the angle:
    // from 179 to -179 is -358 by subtraction, but 2 after remainder.
    turned += std::remainder(now - last, 360.0f);
    last = now;
  }
  EXPECT_GT(lowestUp, 0.95f);
  EXPECT_EQ(v->wheelsOnGround(), 3);
  EXPECT_GT(turned, 45);  // to the right
  EXPECT_GT(v->speedKmh(), 45);
}

TEST_F(VehicleTest, ReversesSlowly) {
  ground();
  VehicleController* v = tukTuk();
  seconds(1);
  v->setInputs(-1, 0, 0);
  seconds(5);
  EXPECT_LT(v->transform().position().z, -5);
  // The speed reads positive in reverse too, so direction has to be judged from the position.
  EXPECT_LE(v->speedKmh(), v->reverseSpeed + 0.01f);
  EXPECT_GT(v->speedKmh(), v->reverseSpeed - 1);
}

TEST_F(VehicleTest, FrozenWhileKinematicAndStartsAfreshWhenReleased) {
  ground();
  VehicleController* v = tukTuk();
  auto* rb = v->gameObject().getComponent<engine::Rigidbody>();
  seconds(1);
  v->setInputs(1, 0, 0);
  seconds(3);
  ASSERT_GT(v->speedKmh(), 20);

  rb->isKinematic = true;
  steps(1);
  Vec3 frozen = v->transform().position();
  seconds(2);  // throttle still held
  EXPECT_EQ(v->transform().position(), frozen);
  EXPECT_EQ(v->speedKmh(), 0);

  // The ride places it by hand (a tween in the game).
  v->transform().setPosition({30, 0.45f, 40});
  v->transform().setRotation(Quat::euler(0, 90, 0));
  steps(2);
  rb->isKinematic = false;
  // The throttle was held all through the freeze, so it has to be cleared before the next step or
  // the vehicle would drive off on release.
  v->setInputs(0, 0, 0);
  seconds(2);
  Vec3 p = v->transform().position();
  // Motion kept from before the freeze would show here: 20 km/h is 5.6 m/s, about 11 m in these
  // two seconds.
  EXPECT_NEAR(p.x, 30, 0.05f);
  EXPECT_NEAR(p.z, 40, 0.05f);
  EXPECT_NEAR(heading(v->gameObject()), 90, 0.5f);
  EXPECT_TRUE(v->holding());

  v->setInputs(1, 0, 0);
  seconds(2);
  EXPECT_GT(v->transform().position().x, 35);  // drives off along its new heading (+X)
}

// --- Sounds and hooks -------------------------------------------------------------------------

TEST_F(VehicleTest, MakesItsSoundsUnderOneObjectAndReportsIt) {
  GameObject* reported = nullptr;
  // Set before the vehicle exists, because the audio objects are made by the end of its first
  // step.
  VehicleController::onAudioCreated = [&](VehicleController&, GameObject* root) {
    reported = root;
  };
  ground();
  VehicleController* v = tukTuk();
  steps(1);
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported, v->audioRoot());
  EXPECT_EQ(reported->parent(), &v->gameObject());
  ASSERT_NE(v->engineSound(), nullptr);
  ASSERT_NE(v->crashSound(), nullptr);
  EXPECT_TRUE(reported->isAncestorOf(&v->engineSound()->gameObject()));
  EXPECT_TRUE(reported->isAncestorOf(&v->crashSound()->gameObject()));
  EXPECT_TRUE(v->engineSound()->isPlaying());

  // The engine note rises with the speed.
  float idle = v->engineSound()->pitch();
  v->setInputs(1, 0, 0);
  seconds(4);
  EXPECT_GT(v->engineSound()->pitch(), idle + 0.2f);

  // Hiding the root silences them together.
  reported->setActive(false);
  EXPECT_FALSE(v->engineSound()->isPlaying());
}

// The engine's layers: idle, pull and rev, blended by speed from rest to the top speed.
TEST_F(VehicleTest, EngineLayersBlendWithSpeedAtAnEvenLoudness) {
  ground();
  VehicleController* v = tukTuk();
  // The clips are assigned before the first step, which builds the layers: the engine's own clip
  // comes first, followed by these two.
  v->engineLayerClips = {engine::registerClip("test_engine_mid", 1.0f),
                         engine::registerClip("test_engine_high", 1.0f)};
  steps(1);
  const auto& layers = v->engineLayers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0], v->engineSound());
  EXPECT_EQ(layers[2]->gameObject().parent(), v->audioRoot());  // silenced with the rest
  for (auto* l : layers) EXPECT_TRUE(l->isPlaying());
  auto volumes = [&] {
    return std::vector<float>{layers[0]->volume(), layers[1]->volume(), layers[2]->volume()};
  };
  seconds(1);  // settled on its wheels, at rest: the idle alone
  ASSERT_TRUE(v->holding());
  EXPECT_THAT(volumes(), ::testing::Pointwise(::testing::FloatNear(1e-3f), std::vector<float>{1, 0, 0}));

  // Flat out from rest: the loudest layer moves up and never back, two at most sound at once,
  // and their powers add up to one all the way.
  v->setInputs(1, 0, 0);
  std::size_t loudest = 0;
  bool heardMid = false;
  // Stops just short of the top speed, with 600 steps (12 s) as a guard against a vehicle that
  // never gets there.
  for (int i = 0; i < 600 && v->speedKmh() < v->topSpeed * 0.995f; ++i) {
    steps(1);
    auto vol = volumes();
    float power = 0;
    int sounding = 0;
    for (float x : vol) {
      // Loudness follows the sum of squares: two layers at 0.707 each give 0.5 + 0.5 = 1, while a
      // linear blend at 0.5 each would dip to 0.5.
      power += x * x;
      sounding += x > 1e-3f;
    }
    ASSERT_NEAR(power, 1.0f, 1e-3f) << "at " << v->speedKmh() << " km/h";
    ASSERT_LE(sounding, 2) << "at " << v->speedKmh() << " km/h";
    std::size_t now = std::max_element(vol.begin(), vol.end()) - vol.begin();
    ASSERT_GE(now, loudest) << "at " << v->speedKmh() << " km/h";
    loudest = now;
    heardMid |= now == 1;
  }
  // The check in the loop would also accept a jump straight from idle to rev, so the middle layer
  // must have been loudest at some point.
  EXPECT_TRUE(heardMid);
  EXPECT_EQ(loudest, 2u);
  EXPECT_NEAR(layers[2]->volume(), 1.0f, 0.02f);
  // Each layer is at its own pitch where it is loudest; the idle keeps the engine's pitch.
  EXPECT_NEAR(layers[2]->pitch(), 1.0f, 0.02f);
  // The idle layer's pitch keeps following the speed even though its volume has faded out by now.
  EXPECT_NEAR(layers[0]->pitch(), v->maxEnginePitch, 0.02f);
}

struct CrashCase {
  const char* name;
  float kmh;
  bool handled;
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class VehicleCrash : public VehicleTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(VehicleCrash, PlaysItsCrashSoundAndCallsTheHookOnlyForHardHits) {
  const CrashCase& k = GetParam();
  std::vector<float> hits;
  VehicleController::onHandledCollision = [&](VehicleController& vc, const engine::Collision& c) {
    // The crash sound has started by the time the hook runs.
    EXPECT_TRUE(vc.crashSound()->isPlaying());
    hits.push_back(c.relativeSpeed);
  };
  ground();
  GameObject* wall = engine_->createObject("Wall");
  wall->transform().setPosition({0, 1, 12});
  wall->addComponent<engine::BoxCollider>()->size = {8, 2, 0.5f};
  VehicleController* v = tukTuk();
  v->topSpeed = k.kmh;
  seconds(1);
  // Drops what was played while settling, so the count below covers only the drive.
  engine::clearAudioHistory();
  v->setInputs(1, 0, 0);
  seconds(6);

  auto crashes = std::count_if(engine::audioHistory().begin(), engine::audioHistory().end(),
                               [](const engine::AudioEvent& e) { return e.clip == "test_crash"; });
  if (k.handled) {
    // Exactly one call, although the throttle keeps pushing the vehicle against the wall for the
    // rest of the six seconds.
    ASSERT_EQ(hits.size(), 1u);
    // The threshold is compared with the relative speed of the impact in m/s, despite the word
    // force in its name.
    EXPECT_GE(hits[0], v->minCollisionForce);
    // 30 km/h is 8.33 m/s, so an impact from about 6.8 to 9.8 passes.
    EXPECT_NEAR(hits[0], k.kmh / 3.6f, 1.5f);
    EXPECT_EQ(crashes, 1);
  } else {
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(crashes, 0);
  }
  EXPECT_LT(v->transform().position().z, 12);  // it did not drive through the wall
}

INSTANTIATE_TEST_SUITE_P(Speeds, VehicleCrash,
                         ::testing::Values(CrashCase{"Bump5", 5, false},
                                           CrashCase{"Crash30", 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, SceneFieldsAndThePackageWideControlMode) {
  const engine::TypeInfo* t = engine::Registry::global().find("VehicleController");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"topSpeed", "minCollisionForce", "throttle", "brake", "steering",
                        "engineClip", "crashClip", "controlMode"})
    EXPECT_NE(t->field(f), nullptr) << f;
  EXPECT_TRUE(t->field("controlMode")->isStatic);
  // The mode is static and outlives this test, so its value is saved here and put back after the
  // check.
  int before = VehicleController::controlMode;
  VehicleController::controlMode = kSteeringWheel;
  // A static field is read without an instance, hence the null pointer.
  EXPECT_EQ(t->field("controlMode")->write(nullptr), 2);
  VehicleController::controlMode = before;

  ground();
  VehicleController* v = tukTuk();
  seconds(1);
  nlohmann::json j;
  v->describe(j);
  EXPECT_EQ(j["speed_kmh"], 0.0f);
  EXPECT_TRUE(j.contains("steer_input"));
}

// Inputs are accepted without a body, but they produce no speed, and the log names the component
// that is needed.
TEST_F(VehicleTest, WithoutARigidbodyItSaysSoAndDoesNothing) {
  GameObject* o = engine_->createObject("Cart");
  auto* v = o->addComponent<VehicleController>();
  v->setInputs(1, 0, 0);
  seconds(1);
  EXPECT_EQ(v->speedKmh(), 0);
  EXPECT_TRUE(log_.contains("needs a Rigidbody"));
}

}  // namespace
}  // namespace vehicle::testing
