/*
 * Tests the driver's pose and the chase camera's settings by running the components over short
 * stretches of game time. Driver reads the vehicle controller's steering and blends three hand rig
 * weights and the steering wheel's angles towards a right, left or centred pose. SetCamera moves
 * the camera's distance and height and the controller's top speed from the scene's values to its
 * own. As both approach their goals gradually, the tests look at values part way and after
 * settling, with tolerances to suit. The last suite wakes the driver with its references already
 * set, as a loaded scene does.
 */
#include "game/vehicle/driver.h"

#include <gtest/gtest.h>

#include <ostream>

#include "game/vehicle/set_camera.h"
#include "platform/engine/animation.h"
#include "platform/engine/physics/physics.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

class DriverTest : public game_testing::GameTest {
 protected:
  DriverTest() {
    car = make("TukTuk");
    car->addComponent<engine::Rigidbody>();
    controller = car->addComponent<vehicle::VehicleController>();
    controller->steerSpeed = 1000;  // the applied steering follows the input at once
    driver = car->addComponent<Driver>();
    driver->vehicle_Controller = controller;
    driver->Right_Rig = car->createChild("RightHand")->addComponent<engine::Rig>();
    driver->Left_Rig = car->createChild("LeftHand")->addComponent<engine::Rig>();
    driver->Center_Rig = car->createChild("BothHands")->addComponent<engine::Rig>();
    // Starting halfway means that both a weight of 0 and a weight of 1 have to be reached by
    // blending and cannot pass by default.
    for (engine::Rig* r : {driver->Right_Rig, driver->Left_Rig, driver->Center_Rig})
      r->setWeight(0.5f);
    driver->SteeringWheel = car->createChild("Wheel");
    // The three targets differ in z alone, so the z angle is enough to tell which pose the wheel
    // is heading for.
    driver->targetEulerAngles_Right = {0, 0, 300};
    driver->targetEulerAngles_Left = {0, 0, 60};
    driver->targetEulerAngles_Center = {0, 0, 0};
  }
  // Weights of right, left, centre.
  Vec3 weights() const {
    return {driver->Right_Rig->weight(), driver->Left_Rig->weight(), driver->Center_Rig->weight()};
  }
  engine::GameObject* car = nullptr;
  vehicle::VehicleController* controller = nullptr;
  Driver* driver = nullptr;
};

void expectNear(Vec3 got, Vec3 want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(DriverTest, CapsTheFrameRateAtSixtyWhenItStarts) {
  // Starting from 30 shows that the 60 is set by the driver and is not simply what the engine
  // began with.
  engine_->time().setTargetFrameRate(30);
  runFrames(1);
  EXPECT_EQ(engine_->time().targetFrameRate(), 60);
}

// Steering within +-0.1 (ends included) is straight ahead: centred hands, centre angles.
TEST_F(DriverTest, DeadZoneAroundStraightAheadBringsInTheCentredPose) {
  for (float s : {0.1f, -0.1f, 0.0f, 0.05f}) {
    controller->steering = s;
    // Angle and weights are put off their goals on every pass; otherwise the settled pose of the
    // pass before would satisfy the checks.
    driver->currentEulerAngles = {0, 0, 40};
    for (engine::Rig* r : {driver->Right_Rig, driver->Left_Rig, driver->Center_Rig})
      r->setWeight(0.5f);
    runFor(2.0);
    EXPECT_FLOAT_EQ(driver->steeringAngle, s);
    expectNear(weights(), {0, 0, 1}, 0.01f);
    EXPECT_NEAR(driver->currentEulerAngles.z, 0, 0.5f) << s;
  }
}

TEST_F(DriverTest, JustOutsideTheDeadZoneTheHandFollowsTheSteering) {
  controller->steering = 0.3f;
  runFor(2.0);
  // The hand's weight settles at the size of the steering, 0.3, while the centred rig fades to 0,
  // so the weights need not add up to 1.
  expectNear(weights(), {0.3f, 0, 0}, 0.01f);
  controller->steering = -0.6f;
  runFor(3.0);
  expectNear(weights(), {0, 0.6f, 0}, 0.01f);
  // The wheel heads for the full left angle even at partial steering: at -0.6 it settles near 60
  // degrees, not at 0.6 of that.
  EXPECT_NEAR(driver->currentEulerAngles.z, 60, 1.0f);
}

TEST_F(DriverTest, FullRightLockIsReachedInAboutASecond) {
  controller->steering = 1;
  // If the wheel covers about 2.5 x dt of the remaining way each frame, some 8 percent is left
  // after a second: about 276 of 300 degrees, just above the 270 required below.
  runFor(1.0);
  Vec3 w = weights();
  EXPECT_GT(w.x, 0.98f);
  EXPECT_LT(w.y, 0.01f);
  EXPECT_LT(w.z, 0.01f);
  // The wheel lags at half the rate: most of the way to 300 degrees, reached through the
  // numbers in between (no wrap through 0).
  EXPECT_GT(driver->currentEulerAngles.z, 0.9f * 300);
  EXPECT_LT(driver->currentEulerAngles.z, 300);
  // The smoothed angles must also reach the wheel object, so its real rotation is compared with
  // them.
  engine::Quat wheel = driver->SteeringWheel->transform().localRotation();
  EXPECT_LT(engine::angle(wheel, engine::Quat::euler(driver->currentEulerAngles)), 0.01f);
}

// From 10 to 350 the shortest turn is 20 degrees back through 0. Blending the plain numbers climbs
// 340 degrees instead, so after 0.3 s the angle is somewhere near 190.
TEST_F(DriverTest, WheelAnglesBlendAsPlainNumbersWithoutWrapping) {
  driver->targetEulerAngles_Center = {0, 0, 350};
  driver->currentEulerAngles = {0, 0, 10};
  runFor(0.3);
  EXPECT_GT(driver->currentEulerAngles.z, 150);  // the long way round, through 180
  EXPECT_LT(driver->currentEulerAngles.z, 350);
}

TEST_F(DriverTest, NothingMovesWhileTheGameIsPaused) {
  controller->steering = 1;
  // A short run first leaves weights and angles in mid-blend, where any movement during the pause
  // would show.
  runFor(0.2);
  Vec3 w = weights();
  Vec3 angles = driver->currentEulerAngles;
  engine_->time().setTimeScale(0);
  runFor(1.0);
  expectNear(weights(), w, 1e-6f);
  expectNear(driver->currentEulerAngles, angles, 1e-6f);
}

class SetCameraTest : public game_testing::GameTest {
 protected:
  SetCameraTest() {
    auto* car = make("TukTuk");
    car->addComponent<engine::Rigidbody>();
    controller = car->addComponent<vehicle::VehicleController>();
    // The starting values 60, 5 and 1 differ from the 30, 9 and 2.4 expected later, so each of
    // those has to come from SetCamera.
    controller->topSpeed = 60;
    cam = make("ChaseRig")->addComponent<vehicle::ChaseCamera>();
    cam->target = car;
    cam->distance = 5;
    cam->height = 1;
    settings = car->addComponent<SetCamera>();
    settings->chase_Camera = cam;
    settings->car_Controller = controller;
  }
  vehicle::VehicleController* controller = nullptr;
  vehicle::ChaseCamera* cam = nullptr;
  SetCamera* settings = nullptr;
};

TEST_F(SetCameraTest, DefaultsAreInPlaceOneSecondAfterStart) {
  runFrames(1);
  EXPECT_FLOAT_EQ(controller->topSpeed, 30);  // set at once with the default speed
  // Half a second in, the distance must lie strictly between 5 and 9, which shows a glide and not
  // a jump; the next run takes the total just past one second.
  runFor(0.5);
  EXPECT_GT(cam->distance, 5);
  EXPECT_LT(cam->distance, 9);
  runFor(0.55);
  EXPECT_FLOAT_EQ(cam->distance, 9);
  EXPECT_FLOAT_EQ(cam->height, 2.4f);
  EXPECT_FLOAT_EQ(controller->topSpeed, 30);
}

TEST_F(SetCameraTest, OtherOutsideSpeedStandsOnceTheTwoSecondTweenEnds) {
  // The speed is changed before the first frame, so the tween that starts there already heads for
  // 45.
  settings->speed_Outside = 45;
  runFor(2.1);
  EXPECT_FLOAT_EQ(controller->topSpeed, 45);
}

TEST_F(SetCameraTest, MissingReferencesWarnInsteadOfCrashing) {
  settings->chase_Camera = nullptr;
  settings->car_Controller = nullptr;
  runFor(1.5);
  EXPECT_TRUE(warned("no chase_Camera"));
  EXPECT_TRUE(warned("no car_Controller"));
  // The camera still exists but is no longer referenced, so its distance must stay at the 5 set by
  // the fixture.
  EXPECT_FLOAT_EQ(cam->distance, 5);
}

}  // namespace

namespace {

struct WheelStartCase {
  std::string name;
  Vec3 wheel;   // the wheel's own local angles in the scene
  Vec3 centre;  // the centre target
};
void PrintTo(const WheelStartCase& c, std::ostream* os) {
  *os << c.name;
}


class DriverWheelStartTest : public game_testing::GameTest,
                             public ::testing::WithParamInterface<WheelStartCase> {};

// As a scene loads it: references set before the driver wakes. Going straight from the first
// frame, the wheel moves on from where it stands (no swing upright first).
TEST_P(DriverWheelStartTest, TheSmoothedAngleStartsFromTheWheelsOwnAngle) {
  engine::GameObject* car = make("TukTuk");
  // While the car is inactive its components do not wake, so the driver first wakes at
  // setActive(true) below, with the wheel already in place and tilted.
  car->setActive(false);
  car->addComponent<engine::Rigidbody>();
  auto* controller = car->addComponent<vehicle::VehicleController>();
  auto* driver = car->addComponent<Driver>();
  driver->vehicle_Controller = controller;
  driver->SteeringWheel = car->createChild("Wheel");
  driver->SteeringWheel->transform().setLocalEulerAngles(GetParam().wheel);
  driver->targetEulerAngles_Center = GetParam().centre;
  engine::Quat start = driver->SteeringWheel->transform().localRotation();
  car->setActive(true);
  // A wheel 30 degrees from its target moves about 2.5 / 60 x 30 = 1.25 degrees in one frame at 60
  // frames a second, under the 1.5 allowed below.
  runFrames(1);
  // One frame of smoothing moves it by at most 2.5 x dt of the way.
  EXPECT_LT(engine::angle(driver->SteeringWheel->transform().localRotation(), start), 1.5f);
  // After a second the wheel may be no further from the centre target than it started, give or
  // take half a degree; a wheel that began on its target must therefore have stayed there.
  runFor(1.0);
  EXPECT_LT(engine::angle(driver->SteeringWheel->transform().localRotation(),
                          engine::Quat::euler(GetParam().centre)),
            engine::angle(start, engine::Quat::euler(GetParam().centre)) + 0.5f);
  // The wide tolerance is aimed at whole turns: a tilt of -30 kept as 330 is the same rotation,
  // but as a plain number it is 360 away from the target and would be blended the long way round.
  EXPECT_NEAR(driver->currentEulerAngles.x, GetParam().centre.x, 40.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, DriverWheelStartTest,
    ::testing::Values(WheelStartCase{"TiltedBackAtItsCentre", {-30, 0, 0}, {-30, 0, 0}},
                      WheelStartCase{"UprightWithATiltedCentre", {0, 0, 0}, {-30, 0, 0}},
                      WheelStartCase{"TurnedALittle", {-30, 0, 10}, {-30, 0, 0}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
