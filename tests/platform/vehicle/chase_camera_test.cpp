#include "platform/vehicle/chase_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics/physics.h"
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

// --- A clear line to the vehicle ---------------------------------------------------------------

// The car stands at the origin facing +Z; the camera wants to be 9 m behind it (z = -9), 2.4 m
// up, looking at a point 1 m above it, and keeps 0.4 m from anything solid on that line.
struct ObstacleCase {
  const char* name;
  enum Kind { None, Wall, LowWall, Trunk, Trigger } kind;
  engine::Vec3 at;
  float behind;  // the camera's distance behind the car over the ground, measured
  friend void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }
};

class ChaseCameraLine : public ChaseCameraTest, public ::testing::WithParamInterface<ObstacleCase> {
 protected:
  GameObject* obstacle(const ObstacleCase& c) {
    if (c.kind == ObstacleCase::None) return nullptr;
    GameObject* o = engine_->createObject(c.name);
    o->transform().setPosition(c.at);
    switch (c.kind) {
      case ObstacleCase::Wall:  // 20 m wide, 6 m tall, its face towards the car at z = -5
        o->addComponent<engine::BoxCollider>()->size = {20, 6, 0.5f};
        break;
      case ObstacleCase::LowWall:  // a kerb-high wall the camera looks over
        o->addComponent<engine::BoxCollider>()->size = {20, 0.5f, 0.5f};
        break;
      case ObstacleCase::Trunk: {  // a tree: a trunk of radius 0.3, 6 m tall
        auto* cap = o->addComponent<engine::CapsuleCollider>();
        cap->radius = 0.3f;
        cap->height = 6;
        break;
      }
      case ObstacleCase::Trigger: {  // a ride's start volume: never in the way
        auto* box = o->addComponent<engine::BoxCollider>();
        box->size = {9, 4, 12};
        box->isTrigger = true;
        break;
      }
      case ObstacleCase::None:
        break;
    }
    return o;
  }
  float behind() const {
    Vec3 d = car_->transform().position() - chase_->transform().position();
    return Vec3{d.x, 0, d.z}.length();
  }
  // The camera is on the line from the point it looks at to where it would be.
  float offLine() const {
    Vec3 pivot = car_->transform().position() + Vec3{0, chase_->lookHeight, 0};
    Vec3 want = chaseSpot() - pivot;
    Vec3 got = chase_->transform().position() - pivot;
    return (got - want * (dot(got, want) / dot(want, want))).length();
  }
};

TEST_P(ChaseCameraLine, StandsInFrontOfWhatBlocksTheView) {
  const ObstacleCase& c = GetParam();
  obstacle(c);
  seconds(2);
  EXPECT_NEAR(behind(), c.behind, 0.02f);
  EXPECT_LT(offLine(), 0.01f);
  EXPECT_NEAR(chase_->clearShare(), c.behind / 9, 0.01f);
  // Nothing solid within the radius of the camera, and it still looks at the car.
  auto* physics = engine::PhysicsWorld::of(*engine_);
  for (engine::Collider* hit :
       physics->overlapSphere(chase_->transform().position(), chase_->collisionRadius - 0.01f))
    EXPECT_TRUE(hit->isTrigger) << hit->gameObject().name();
  Vec3 toCar = car_->transform().position() + Vec3{0, 1, 0} - chase_->transform().position();
  EXPECT_GT(dot(chase_->transform().forward(), toCar.normalized()), 0.999f);
}

using OC = ObstacleCase;
INSTANTIATE_TEST_SUITE_P(
    Obstacles, ChaseCameraLine,
    ::testing::Values(OC{"open_road", OC::None, {}, 9},
                      // The face at z = -5, less the 0.4 m radius.
                      OC{"wall_behind", OC::Wall, {0, 3, -5.25f}, 4.6f},
                      OC{"low_wall_behind", OC::LowWall, {0, 0.25f, -5.25f}, 9},
                      // The trunk's axis at z = -6, less its radius and the camera's.
                      OC{"tree_behind", OC::Trunk, {0, 3, -6}, 5.3f},
                      OC{"tree_beside_the_line", OC::Trunk, {1.2f, 3, -6}, 9},
                      OC{"trigger_behind", OC::Trigger, {0, 2, -6}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChaseCameraTest, PullsInAtOnceAndEasesBackOutWhenTheWayClears) {
  GameObject* wall = engine_->createObject("Wall");
  wall->transform().setPosition({0, 3, -5.25f});
  wall->addComponent<engine::BoxCollider>()->size = {20, 6, 0.5f};
  wall->setActive(false);
  seconds(2);
  ASSERT_NEAR(chase_->clearShare(), 1, 1e-4f);
  // A wall comes up behind (a building turning into view): in front of it on the next frame.
  wall->setActive(true);
  steps(1);
  EXPECT_NEAR(chase_->clearShare(), 4.6f / 9, 0.01f);
  seconds(1);
  // Gone again: back out gently, not in one jump.
  wall->setActive(false);
  std::vector<float> share;
  for (int frame = 1; frame <= 100; ++frame) {  // 2 s
    steps(1);
    share.push_back(chase_->clearShare());
  }
  for (std::size_t i = 1; i < share.size(); ++i) EXPECT_GE(share[i], share[i - 1]);
  EXPECT_LT(share[0] - 4.6f / 9, 0.03f);  // after one frame, 2.5 % of the way
  EXPECT_NEAR(share[24], 0.86f, 0.02f);   // 0.5 s: 71 % of the way
  EXPECT_NEAR(share[49], 0.96f, 0.02f);   // 1 s: 92 %
  EXPECT_GT(share[99], 0.995f);           // 2 s
}

TEST_F(ChaseCameraTest, ItsOwnBodyAndPassengersNeverBlockIt) {
  // Whoever rides in it is a child of the vehicle (a passenger with its trigger volume, and a
  // seat's solid box), and the point looked at is inside the vehicle's own hull.
  GameObject* passenger = car_->gameObject().createChild("Passenger");
  passenger->transform().setLocalPosition({0, 1, -1.4f});
  auto* zone = passenger->addComponent<engine::SphereCollider>();
  zone->radius = 8.64f;
  zone->isTrigger = true;
  GameObject* seat = car_->gameObject().createChild("BackSeat");
  seat->transform().setLocalPosition({0, 1.2f, -1.6f});
  seat->addComponent<engine::BoxCollider>()->size = {1.2f, 0.6f, 0.6f};
  seconds(2);
  EXPECT_NEAR(chase_->clearShare(), 1, 1e-4f);
  expectNear(chase_->transform().position(), chaseSpot(), 0.05f);
}

// Something close behind on a watched layer lifts the camera over it and closes it in: to
// 5.5 m behind and 3.9 m above the top of what is there (at least 4.5 m above the car's origin);
// what is on another layer, beside the road or further back leaves it where it was. The car
// stands at the origin facing +Z; as in the town, neither layer blocks the clear line.
struct BehindCase {
  const char* name;
  engine::Vec3 at;    // the box's centre
  engine::Vec3 size;
  int layer;
  float wantBehind;
  float wantTop;  // where the camera settles above the ground; 0: the usual 2.4 m above the car
  friend void PrintTo(const BehindCase& c, std::ostream* os) { *os << c.name; }
};

class ChaseCameraBehind : public ChaseCameraTest, public ::testing::WithParamInterface<BehindCase> {};

constexpr int kTraffic = 10, kAnimals = 11;

TEST_P(ChaseCameraBehind, LiftsOverWhatIsCloseBehind) {
  const BehindCase& c = GetParam();
  chase_->behindLayers = 1 << kTraffic;
  chase_->collisionLayers = ~((1 << kTraffic) | (1 << kAnimals));
  GameObject* o = engine_->createObject(c.name);
  o->setLayer(c.layer);
  o->transform().setPosition(c.at);
  o->addComponent<engine::BoxCollider>()->size = c.size;
  seconds(3);
  const Vec3 car = car_->transform().position();
  Vec3 d = car - chase_->transform().position();
  EXPECT_NEAR(Vec3(d.x, 0, d.z).length(), c.wantBehind, 0.05f);
  const float want = c.wantTop > 0 ? std::max(car.y + 4.5f, c.wantTop) : car.y + 2.4f;
  EXPECT_NEAR(chase_->transform().position().y, want, 0.05f);
  // The clear line is not what moved it.
  EXPECT_NEAR(chase_->clearShare(), 1, 1e-4f);
}

using BC = BehindCase;
INSTANTIATE_TEST_SUITE_P(
    Behind, ChaseCameraBehind,
    ::testing::Values(
        // A car's body (1.3 m high) from 2.7 m behind: the lowest close view.
        BC{"car_close_behind", {0, 0.65f, -4.7f}, {1.8f, 1.3f, 4}, kTraffic, 5.5f, 1.3f + 3.9f},
        // A bus (3.1 m high) behind: high enough to look over its roof.
        BC{"bus_close_behind", {0, 1.55f, -7.7f}, {2.5f, 3.1f, 10}, kTraffic, 5.5f, 3.1f + 3.9f},
        BC{"car_on_another_layer", {0, 0.65f, -4.7f}, {1.8f, 1.3f, 4}, kAnimals, 9, 0},
        BC{"car_in_the_other_lane", {4, 0.65f, -4.7f}, {1.8f, 1.3f, 4}, kTraffic, 9, 0},
        BC{"car_far_behind", {0, 0.65f, -15}, {1.8f, 1.3f, 4}, kTraffic, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// When the road behind clears it settles back to its usual place, gently.
TEST_F(ChaseCameraTest, SettlesBackWhenTheCarBehindGoes) {
  chase_->behindLayers = 1 << kTraffic;
  GameObject* o = engine_->createObject("Behind");
  o->setLayer(kTraffic);
  o->transform().setPosition({0, 0.65f, -4.7f});
  o->addComponent<engine::BoxCollider>()->size = {1.8f, 1.3f, 4};
  seconds(3);
  ASSERT_NEAR(chase_->closeShare(), 1, 0.01f);
  o->setActive(false);
  seconds(0.5);
  const float half = chase_->closeShare();
  EXPECT_GT(half, 0.5f);  // not in one jump
  EXPECT_LT(half, 0.7f);
  seconds(5);
  EXPECT_LT(chase_->closeShare(), 0.01f);
  expectNear(chase_->transform().position(), chaseSpot(), 0.05f);
}

}  // namespace
}  // namespace vehicle::testing
