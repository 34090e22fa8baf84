#include "game/vehicle/driver.h"

#include <gtest/gtest.h>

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
    for (engine::Rig* r : {driver->Right_Rig, driver->Left_Rig, driver->Center_Rig})
      r->setWeight(0.5f);
    driver->SteeringWheel = car->createChild("Wheel");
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
  engine_->time().setTargetFrameRate(30);
  runFrames(1);
  EXPECT_EQ(engine_->time().targetFrameRate(), 60);
}

// Steering within +-0.1 (ends included) is straight ahead: centred hands, centre angles.
TEST_F(DriverTest, DeadZoneAroundStraightAheadBringsInTheCentredPose) {
  for (float s : {0.1f, -0.1f, 0.0f, 0.05f}) {
    controller->steering = s;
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
  expectNear(weights(), {0.3f, 0, 0}, 0.01f);
  controller->steering = -0.6f;
  runFor(3.0);
  expectNear(weights(), {0, 0.6f, 0}, 0.01f);
  EXPECT_NEAR(driver->currentEulerAngles.z, 60, 1.0f);
}

TEST_F(DriverTest, FullRightLockIsReachedInAboutASecond) {
  controller->steering = 1;
  runFor(1.0);
  Vec3 w = weights();
  EXPECT_GT(w.x, 0.98f);
  EXPECT_LT(w.y, 0.01f);
  EXPECT_LT(w.z, 0.01f);
  // The wheel lags at half the rate: most of the way to 300 degrees, reached through the
  // numbers in between (no wrap through 0).
  EXPECT_GT(driver->currentEulerAngles.z, 0.9f * 300);
  EXPECT_LT(driver->currentEulerAngles.z, 300);
  engine::Quat wheel = driver->SteeringWheel->transform().localRotation();
  EXPECT_LT(engine::angle(wheel, engine::Quat::euler(driver->currentEulerAngles)), 0.01f);
}

TEST_F(DriverTest, WheelAnglesBlendAsPlainNumbersWithoutWrapping) {
  driver->targetEulerAngles_Center = {0, 0, 350};
  driver->currentEulerAngles = {0, 0, 10};
  runFor(0.3);
  EXPECT_GT(driver->currentEulerAngles.z, 150);  // the long way round, through 180
  EXPECT_LT(driver->currentEulerAngles.z, 350);
}

TEST_F(DriverTest, NothingMovesWhileTheGameIsPaused) {
  controller->steering = 1;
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
  runFor(0.5);
  EXPECT_GT(cam->distance, 5);
  EXPECT_LT(cam->distance, 9);
  runFor(0.55);
  EXPECT_FLOAT_EQ(cam->distance, 9);
  EXPECT_FLOAT_EQ(cam->height, 2.4f);
  EXPECT_FLOAT_EQ(controller->topSpeed, 30);
}

TEST_F(SetCameraTest, OtherOutsideSpeedStandsOnceTheTwoSecondTweenEnds) {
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
  EXPECT_FLOAT_EQ(cam->distance, 5);
}

}  // namespace
