// Passengers boarding the shipped tuk-tuk: all along the step from the door onto the seat, and
// seated afterwards, every passenger's posed head (from its figure's skeleton, clips and
// cross-fades as drawn) stays below the canopy's underside; seated, it is inside the vehicle
// and the hips are on the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/keys.h"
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
  int level;        // classic level whose largest ride boards
  // The garage's tuk-tuk (each has its own canopy; the fringed one is left out: its fringe
  // hangs at the roof's edge, below the box this test takes as the roof, not over the bench).
  int vehicle = 1;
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
  // The top of a figure's head: its posed head joint plus the model's height above the head
  // joint at rest (hat included).
  static float headTop(const engine::MeshRenderer& body) {
    const engine::Model* m = engine::findModel(body.model);
    EXPECT_NE(m, nullptr) << body.model;
    Vec3 head;
    if (!m || !engine::jointWorldPosition(body, "head", &head)) {
      ADD_FAILURE() << body.model << " has no head joint";
      return 1e9f;
    }
    float restHead = engine::nodeTransforms(*m, engine::restPose(*m))[static_cast<std::size_t>(
                                                                       m->node("head"))]
                         .translation()
                         .y;
    return head.y + (m->boundsMax.y - restHead);
  }
  // Loads the level, drives into the largest ride's start and offers the fare.
  Ride* offerLargestRide() {
    PreferenceStore::SetInt("Mode", 1);
    PreferenceStore::SetInt("CurrentLevel", GetParam().level);
    PreferenceStore::SetInt(keys::kCurrentVehicle, GetParam().vehicle);
    std::string error;
    EXPECT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
    runFor(2.5);
    std::vector<Ride*> rides = engine_->findObjectsOfType<Ride>();
    if (rides.empty()) return nullptr;
    Ride* ride = *std::max_element(rides.begin(), rides.end(), [](Ride* a, Ride* b) {
      return a->Characters.size() < b->Characters.size();
    });
    ride->PassengerCollider->CheckForSpeed = true;
    runFor(2.0);
    EXPECT_EQ(RideManager::instance->CurrentRide, ride);
    RideManager::instance->OfferPrice();
    return ride;
  }
  engine::PhysicsWorld world{*engine_};
};

// Frame by frame from the moment a passenger leaves the door (it becomes the vehicle's child)
// until it sits with the sitting clip fully faded in.
TEST_P(SeatedPassengerTest, HeadsStayBelowTheCanopyAllAlongTheStepOntoTheSeat) {
  Ride* ride = offerLargestRide();
  ASSERT_NE(ride, nullptr);
  auto* canopy = engine_->find("/Player/TukTuk/Body/Canopy")->getComponent<engine::MeshRenderer>();
  ASSERT_NE(canopy, nullptr);
  engine::GameObject* vehicle = engine_->find("/Player/TukTuk");
  const std::size_t n = ride->Characters.size();
  std::vector<int> samples(n, 0);
  std::vector<float> highest(n, -1e9f);
  const double dt = 1.0 / 120.0;
  for (double t = 0; t < static_cast<double>(n) + 3.5; t += dt) {
    runFor(dt, dt);
    Vec3 roofLo, roofHi;
    worldBox(*canopy, &roofLo, &roofHi);
    for (std::size_t i = 0; i < n; ++i) {
      Character* c = ride->Characters[i];
      auto* a = c->gameObject().getComponent<engine::Animator>();
      ASSERT_NE(a, nullptr);
      bool seated = a->playingClip() == "sit" && a->fadeWeight() >= 1;
      if (c->gameObject().parent() != vehicle || seated) continue;
      auto* body = c->gameObject().getComponentInChildren<engine::MeshRenderer>();
      ASSERT_NE(body, nullptr);
      float top = headTop(*body);
      samples[i] += 1;
      highest[i] = std::max(highest[i], top - roofLo.y);
      ASSERT_LT(top, roofLo.y) << c->gameObject().path() << " at " << t << " s: head top " << top
                               << ", canopy underside " << roofLo.y << ", clip "
                               << a->playingClip() << " faded in " << a->fadeWeight();
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The 0.25 s step and the 0.25 s fade into the sitting clip, at 120 frames a second.
    EXPECT_GE(samples[i], 50) << "passenger " << i << " was not seen stepping in";
    EXPECT_LT(highest[i], -0.02f) << "passenger " << i << " comes closest to the canopy";
  }
}

// At the drop-off, from the end of the ride until every passenger stands on its pose: no head
// passes up through the canopy while it is over the bench.
TEST_P(SeatedPassengerTest, HeadsStayBelowTheCanopySteppingOffAtTheDropOff) {
  Ride* ride = offerLargestRide();
  ASSERT_NE(ride, nullptr);
  runFor(static_cast<double>(ride->Characters.size()) + 3.5);
  auto* canopy = engine_->find("/Player/TukTuk/Body/Canopy")->getComponent<engine::MeshRenderer>();
  ASSERT_NE(canopy, nullptr);
  ride->EndRide();
  const std::size_t n = ride->Characters.size();
  std::vector<int> under(n, 0);
  const double dt = 1.0 / 120.0;
  for (double t = 0; t < 1.6; t += dt) {
    runFor(dt, dt);
    Vec3 roofLo, roofHi;
    worldBox(*canopy, &roofLo, &roofHi);
    for (std::size_t i = 0; i < n; ++i) {
      Character* c = ride->Characters[i];
      auto* body = c->gameObject().getComponentInChildren<engine::MeshRenderer>();
      ASSERT_NE(body, nullptr);
      Vec3 head;
      ASSERT_TRUE(engine::jointWorldPosition(*body, "head", &head));
      // Over the bench: the head inside the roof's footprint, with its own width to spare.
      if (head.x < roofLo.x - 0.15f || head.x > roofHi.x + 0.15f || head.z < roofLo.z - 0.15f ||
          head.z > roofHi.z + 0.15f)
        continue;
      under[i] += 1;
      float top = headTop(*body);
      auto* a = c->gameObject().getComponent<engine::Animator>();
      ASSERT_LT(top, roofLo.y) << c->gameObject().path() << " at " << t << " s: head top " << top
                               << ", canopy underside " << roofLo.y << ", clip "
                               << a->playingClip() << " faded in " << a->fadeWeight();
    }
  }
  for (std::size_t i = 0; i < n; ++i) EXPECT_GT(under[i], 10) << "passenger " << i;
}

TEST_P(SeatedPassengerTest, HeadsStayBelowTheCanopyInsideTheVehicle) {
  Ride* ride = offerLargestRide();
  ASSERT_NE(ride, nullptr);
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
    Vec3 head;
    ASSERT_TRUE(engine::jointWorldPosition(*body, "head", &head));
    float top = headTop(*body);
    EXPECT_LT(top, roofLo.y) << "head top " << top << ", canopy underside " << roofLo.y;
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
                                           SeatCase{"ClassicLevel22ThreeOnTheBench", 22},
                                           SeatCase{"ArchedCanopy", 22, 2},
                                           SeatCase{"RoundedCanopy", 22, 5}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
