#include "platform/vehicle/chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/render.h"
#include "platform/engine/tweens.h"
#include "tests/platform/vehicle/vehicle_fixture.h"

namespace vehicle::testing {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

class ChaseCameraTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ground();
    car_ = tukTuk();
    GameObject* rig = engine_->createObject("ChaseRig");
    chase_ = rig->addComponent<ChaseCamera>();
    chase_->target = &car_->gameObject();
    chase_->distance = 9;
    chase_->height = 2.4f;
    camObj_ = &chase_->camera->gameObject();
  }

  // Where the rig should settle: behind the car along its heading, above its origin.
  Vec3 chaseSpot() const {
    const engine::Transform& t = car_->transform();
    Vec3 f = t.forward();
    Vec3 flat = Vec3{f.x, 0, f.z}.normalized();
    return t.position() - flat * chase_->distance + Vec3{0, chase_->height, 0};
  }

  void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
  }

  VehicleController* car_ = nullptr;
  ChaseCamera* chase_ = nullptr;
  GameObject* camObj_ = nullptr;
};

TEST_F(ChaseCameraTest, OwnsACameraAsAChildAtLocalPoseZero) {
  steps(1);
  ASSERT_NE(chase_->camera, nullptr);
  EXPECT_EQ(camObj_->parent(), &chase_->gameObject());
  EXPECT_EQ(camObj_->transform().localPosition(), Vec3{});
  EXPECT_EQ(engine::Camera::main(), chase_->camera);
  // Placed at once on its first frame, not swept in from the origin.
  expectNear(chase_->transform().position(), chaseSpot(), 0.05f);
}

TEST_F(ChaseCameraTest, SettlesBehindTheVehicleAtItsDistanceAndHeight) {
  seconds(1);
  car_->setInputs(1, 0, 0);
  seconds(3);
  car_->setInputs(1, 1, 0);  // a right turn, so "behind" is no longer along -Z
  seconds(2);
  car_->setInputs(0, 0, 1);
  seconds(2);
  // While the car moved the rig trailed it; a few seconds after it stopped it is in place.
  seconds(4);
  ASSERT_GT(std::fabs(heading(car_->gameObject())), 30);
  Vec3 rig = chase_->transform().position();
  expectNear(rig, chaseSpot(), 0.05f);
  Vec3 toCar = car_->transform().position() - rig;
  Vec3 flat{toCar.x, 0, toCar.z};
  EXPECT_NEAR(flat.length(), 9, 0.05f);
  EXPECT_NEAR(rig.y - car_->transform().position().y, 2.4f, 0.05f);
  // It looks at the car, and the camera sees what the rig sees.
  EXPECT_GT(dot(chase_->transform().forward(), toCar.normalized()), 0.98f);
  expectNear(camObj_->transform().position(), rig, 1e-4f);
  EXPECT_NEAR(chase_->camera->fieldOfView, chase_->minFieldOfView, 0.5f);
}

TEST_F(ChaseCameraTest, FieldOfViewWidensWithSpeed) {
  seconds(1);
  float still = chase_->camera->fieldOfView;
  car_->topSpeed = 40;
  car_->setInputs(1, 0, 0);
  seconds(10);
  EXPECT_GT(chase_->camera->fieldOfView, still + 0.8f * (chase_->maxFieldOfView - still));
  EXPECT_LE(chase_->camera->fieldOfView, chase_->maxFieldOfView + 1e-3f);
}

TEST_F(ChaseCameraTest, HandsTheCameraToTweensWhileDisabledAndTakesItBack) {
  seconds(2);
  chase_->setEnabled(false);
  Vec3 rigAt = chase_->transform().position();
  Vec3 lookout{20, 8, 30};
  engine::tw::move(*camObj_, lookout, 1);
  engine::tw::rotate(*camObj_, Quat::euler(10, 200, 0), 1);
  engine::tw::fieldOfView(*chase_->camera, 20, 1);
  car_->setInputs(1, 0, 0);  // the car moves away meanwhile
  seconds(1.5);
  expectNear(camObj_->transform().position(), lookout, 1e-3f);
  EXPECT_NEAR(chase_->camera->fieldOfView, 20, 1e-3f);
  EXPECT_EQ(chase_->transform().position(), rigAt);  // the rig stood still

  // Back: the camera's local pose tweens to zero while the rig follows again.
  car_->setInputs(0, 0, 1);
  engine::tw::localMove(*camObj_, Vec3{}, 2);
  engine::tw::localRotate(*camObj_, Quat{}, 2);
  chase_->setEnabled(true);
  seconds(6);
  EXPECT_LT(camObj_->transform().localPosition().length(), 1e-4f);
  EXPECT_LT(engine::angle(camObj_->transform().localRotation(), Quat{}), 0.01f);
  expectNear(camObj_->transform().position(), chaseSpot(), 0.05f);
  EXPECT_NEAR(chase_->camera->fieldOfView, chase_->minFieldOfView, 1.0f);
}

TEST_F(ChaseCameraTest, WithoutATargetItFollowsTheSceneVehicle) {
  chase_->target = nullptr;
  seconds(1);
  expectNear(chase_->transform().position(), chaseSpot(), 0.05f);
}

}  // namespace
}  // namespace vehicle::testing
