// How the tuk-tuk feels to drive, measured: coasting to a stop, the turning circle, reversing
// with the wheel turned, pulling away, backing off a wall, and staying on its wheels. The
// vehicle is tuned as the game's prefab tunes it (top speed 30 km/h, the rest the defaults).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/platform/vehicle/vehicle_fixture.h"

namespace vehicle::testing {
namespace {

using engine::Vec3;

constexpr float kStep = engine::Time::kFixedDeltaTime;

class VehicleFeel : public VehicleTest {
 protected:
  VehicleController* prefabTukTuk() {
    ground();
    VehicleController* v = tukTuk();
    v->topSpeed = 30;
    seconds(1);
    return v;
  }
  // Holds a speed (km/h; negative reverses) with the throttle alone, like a steady foot.
  static void holdSpeed(VehicleController* v, float kmh, float steer) {
    float err = std::fabs(kmh) - v->speedKmh();
    float thr = engine::clampf(err * 0.3f, 0, 1);
    v->setInputs(kmh < 0 ? -thr : thr, steer, 0);
  }
};

// --- Coasting -------------------------------------------------------------------------------

struct CoastCase {
  const char* name;
  float throttle;  // held until the speed settles, then released
  float minSeconds, maxSeconds;
  float minMetres, maxMetres;
  friend void PrintTo(const CoastCase& c, std::ostream* os) { *os << c.name; }
};

class VehicleCoast : public VehicleFeel, public ::testing::WithParamInterface<CoastCase> {};

TEST_P(VehicleCoast, ReleasedThrottleRollsToAStopInAFewSeconds) {
  const CoastCase& k = GetParam();
  VehicleController* v = prefabTukTuk();
  v->setInputs(k.throttle, 0, 0);
  seconds(8);
  float from = v->speedKmh();
  ASSERT_GT(from, k.throttle > 0 ? 29.0f : v->reverseSpeed - 1);
  Vec3 start = v->transform().position();
  v->setInputs(0, 0, 0);
  float stopped = -1;
  for (int i = 1; i <= 1000 && stopped < 0; ++i) {
    steps(1);
    if (v->speedKmh() < 0.3f) stopped = static_cast<float>(i) * kStep;
  }
  float metres = engine::distance(v->transform().position(), start);
  RecordProperty("seconds", std::to_string(stopped));
  RecordProperty("metres", std::to_string(metres));
  EXPECT_GE(stopped, k.minSeconds) << "from " << from << " km/h";
  EXPECT_LE(stopped, k.maxSeconds) << "from " << from << " km/h";
  EXPECT_GE(metres, k.minMetres);
  EXPECT_LE(metres, k.maxMetres);
  seconds(1);
  EXPECT_TRUE(v->holding());
}

INSTANTIATE_TEST_SUITE_P(Cases, VehicleCoast,
                         ::testing::Values(CoastCase{"FromTopSpeed30Kmh", 1, 2.5f, 5, 10, 22},
                                           CoastCase{"FromFullReverse", -1, 1, 3.5f, 1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Turning --------------------------------------------------------------------------------

struct TurnCase {
  const char* name;
  float kmh;    // held; negative reverses
  float steer;  // full lock one way
  float minDiameter, maxDiameter;
  friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class VehicleTurn : public VehicleFeel, public ::testing::WithParamInterface<TurnCase> {};

// The circle the vehicle's origin draws at a steady speed on full lock, over a full turn; the
// heading turns clockwise (seen from above) for a right lock going forward and the other way in
// reverse, as a car's does; it never spins faster than a steady circle.
TEST_P(VehicleTurn, DrawsACircleOfTheRightSizeAtFullLock) {
  const TurnCase& k = GetParam();
  VehicleController* v = prefabTukTuk();
  for (int i = 0; i < 200; ++i) {  // get up to speed and settle into the circle
    holdSpeed(v, k.kmh, k.steer);
    steps(1);
  }
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f, lowestUp = 1, fastestYaw = 0;
  float turned = 0, last = heading(v->gameObject());
  int n = 0;
  while (std::fabs(turned) < 400 && n < 3000) {
    holdSpeed(v, k.kmh, k.steer);
    steps(1);
    ++n;
    Vec3 p = v->transform().position();
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    lowestUp = std::min(lowestUp, v->transform().up().y);
    float now = heading(v->gameObject());
    float d = std::remainder(now - last, 360.0f);
    turned += d;
    fastestYaw = std::max(fastestYaw, std::fabs(d) / kStep);
    last = now;
  }
  float diameter = ((maxX - minX) + (maxZ - minZ)) / 2;
  RecordProperty("diameter", std::to_string(diameter));
  RecordProperty("yaw_deg_per_s", std::to_string(fastestYaw));
  ASSERT_GE(std::fabs(turned), 400) << "it did not come round in " << n * kStep << " s";
  float forward = k.kmh > 0 ? 1.0f : -1.0f;
  EXPECT_GT(turned * k.steer * forward, 0) << "turned the wrong way";
  EXPECT_GE(diameter, k.minDiameter);
  EXPECT_LE(diameter, k.maxDiameter);
  // A steady circle at this speed turns at v / r; spinning would be far faster.
  float steadyYaw = std::fabs(k.kmh) / 3.6f / (diameter / 2) * engine::kRad2Deg;
  EXPECT_LT(fastestYaw, steadyYaw * 1.6f);
  EXPECT_GT(lowestUp, 0.95f);
  EXPECT_EQ(v->wheelsOnGround(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleTurn,
    ::testing::Values(TurnCase{"Crawl5KmhRight", 5, 1, 8, 10},
                      TurnCase{"Slow8KmhLeft", 8, -1, 8, 10.5f},
                      TurnCase{"Top30KmhRight", 29, 1, 16, 40},
                      TurnCase{"Reverse6KmhRight", -6, 1, 8, 11},
                      TurnCase{"FullReverse15KmhLeft", -14.5f, -1, 8, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Pulling away, walls, roll-over ---------------------------------------------------------

TEST_F(VehicleFeel, PullsAwayTo30KmhInAboutThreeSecondsAndNeverPassesIt) {
  VehicleController* v = prefabTukTuk();
  v->setInputs(1, 0, 0);
  float reached = -1, top = 0;
  for (int i = 1; i <= 500; ++i) {
    steps(1);
    top = std::max(top, v->speedKmh());
    if (reached < 0 && v->speedKmh() >= 29) reached = static_cast<float>(i) * kStep;
  }
  RecordProperty("seconds_to_29", std::to_string(reached));
  EXPECT_GE(reached, 2.0f);
  EXPECT_LE(reached, 3.6f);
  EXPECT_LE(top, 30.0f);
}

TEST_F(VehicleFeel, BacksOffAWallAtOnceAfterPushingIntoIt) {
  VehicleController* v = prefabTukTuk();
  engine::GameObject* wall = engine_->createObject("Wall");
  wall->transform().setPosition({0, 1, 8});
  wall->addComponent<engine::BoxCollider>()->size = {8, 2, 0.5f};
  v->setInputs(1, 0.4f, 0);
  seconds(5);  // into the wall and pushing against it
  Vec3 stuck = v->transform().position();
  ASSERT_GT(stuck.z, 4.5f);
  ASSERT_LT(v->speedKmh(), 3);
  v->setInputs(-1, 0, 0);
  seconds(1.5);
  EXPECT_LT(v->transform().position().z, stuck.z - 1.0f);
  EXPECT_GT(v->transform().up().y, 0.95f);
}

TEST_F(VehicleFeel, StaysOnItsWheelsWhenFlickedFromLockToLockAtTopSpeed) {
  VehicleController* v = prefabTukTuk();
  v->setInputs(1, 0, 0);
  seconds(6);
  float lowestUp = 1;
  int airborne = 0;
  for (int flick = 0; flick < 6; ++flick) {
    v->setInputs(1, flick % 2 ? -1.0f : 1.0f, 0);
    for (int i = 0; i < 75; ++i) {
      steps(1);
      lowestUp = std::min(lowestUp, v->transform().up().y);
      if (v->wheelsOnGround() < 2) ++airborne;
    }
  }
  EXPECT_GT(lowestUp, 0.9f);
  EXPECT_EQ(airborne, 0);
}

}  // namespace
}  // namespace vehicle::testing
