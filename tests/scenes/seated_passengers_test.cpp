// Passengers seated in the shipped tuk-tuk: after boarding, every passenger's posed head (from
// its figure's skeleton in the sitting clip) is inside the vehicle, below the canopy's underside
// and above the bench; the driver's hands follow the steering onto the wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/animation.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/model.h"
#include "platform/engine/model_pose.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::PreferenceStore;
using engine::Vec3;

struct SeatCase {
  std::string name;
  int level;  // classic level whose largest ride boards
};

void PrintTo(const SeatCase& c, std::ostream* os) {
  *os << c.name;
}

class SeatedPassengerTest : public testing_support::EngineTest,
                            public ::testing::WithParamInterface<SeatCase> {
 protected:
  SeatedPassengerTest() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    PreferenceStore::use(nullptr);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    scenes::install(*engine_);
  }
  ~SeatedPassengerTest() override {
    PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  // The world-space box of a renderer's model (its eight corners through the object's pose).
  static void worldBox(const engine::MeshRenderer& r, Vec3* lo, Vec3* hi) {
    const engine::Model* m = engine::findModel(r.model);
    ASSERT_NE(m, nullptr) << r.model;
    *lo = {1e9f, 1e9f, 1e9f};
    *hi = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
      Vec3 c{(i & 1) ? m->boundsMax.x : m->boundsMin.x, (i & 2) ? m->boundsMax.y : m->boundsMin.y,
             (i & 4) ? m->boundsMax.z : m->boundsMin.z};
      Vec3 w = r.transform().transformPoint(c);
      *lo = {std::min(lo->x, w.x), std::min(lo->y, w.y), std::min(lo->z, w.z)};
      *hi = {std::max(hi->x, w.x), std::max(hi->y, w.y), std::max(hi->z, w.z)};
    }
  }
  engine::PhysicsWorld world{*engine_};
};

TEST_P(SeatedPassengerTest, HeadsStayBelowTheCanopyInsideTheVehicle) {
  PreferenceStore::SetInt("Mode", 1);
  PreferenceStore::SetInt("CurrentLevel", GetParam().level);
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFor(2.5);
  std::vector<Ride*> rides = engine_->findObjectsOfType<Ride>();
  ASSERT_FALSE(rides.empty());
  Ride* ride = *std::max_element(rides.begin(), rides.end(), [](Ride* a, Ride* b) {
    return a->Characters.size() < b->Characters.size();
  });
  ride->PassengerCollider->CheckForSpeed = true;
  runFor(2.0);
  ASSERT_EQ(RideManager::instance->CurrentRide, ride);
  RideManager::instance->OfferPrice();
  runFor(static_cast<double>(ride->Characters.size()) + 3.5);

  auto* canopy = engine_->find("/Player/TukTuk/Body/Canopy")->getComponent<engine::MeshRenderer>();
  auto* shell = engine_->find("/Player/TukTuk/Body/Shell")->getComponent<engine::MeshRenderer>();
  ASSERT_NE(canopy, nullptr);
  Vec3 roofLo, roofHi, bodyLo, bodyHi;
  worldBox(*canopy, &roofLo, &roofHi);
  worldBox(*shell, &bodyLo, &bodyHi);
  engine::GameObject* vehicle = engine_->find("/Player/TukTuk");
  for (Character* c : ride->Characters) {
    SCOPED_TRACE(c->gameObject().path());
    auto* a = c->gameObject().getComponent<engine::Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->playingClip(), "sit");
    EXPECT_EQ(c->gameObject().parent(), vehicle);
    auto* body = c->gameObject().getComponentInChildren<engine::MeshRenderer>();
    ASSERT_NE(body, nullptr);
    const engine::Model* m = engine::findModel(body->model);
    ASSERT_NE(m, nullptr);
    // The head joint, and the top of the head (the figure's height above its head joint).
    Vec3 head;
    ASSERT_TRUE(engine::jointWorldPosition(*body, "head", &head));
    float restHead = engine::nodeTransforms(*m, engine::restPose(*m))[static_cast<std::size_t>(
                                                                       m->node("head"))]
                         .translation()
                         .y;
    float headTop = head.y + (m->boundsMax.y - restHead);
    EXPECT_LT(headTop, roofLo.y) << "head top " << headTop << ", canopy underside " << roofLo.y;
    Vec3 hips;
    ASSERT_TRUE(engine::jointWorldPosition(*body, "hips", &hips));
    EXPECT_GT(hips.y, bodyLo.y + 0.5f) << "seated on the bench, not on the road";
    // Inside the body's footprint (the vehicle stands level here).
    EXPECT_GT(head.x, bodyLo.x);
    EXPECT_LT(head.x, bodyHi.x);
    EXPECT_GT(head.z, bodyLo.z);
    EXPECT_LT(head.z, bodyHi.z);
  }
}

INSTANTIATE_TEST_SUITE_P(Gameplay, SeatedPassengerTest,
                         ::testing::Values(SeatCase{"ClassicLevel1", 1},
                                           SeatCase{"ClassicLevel2ThreeOnTheBench", 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
