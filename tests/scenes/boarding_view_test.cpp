// The boarding on screen: from the offer until the last passenger sits, every frame of the
// camera holds each passenger and the tuk-tuk's door side, and the camera never stands over
// the canopy nor far from the tuk-tuk, up to the drive's start with the chase view back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "platform/vehicle/chase_camera.h"
#include "tests/scenes/camera_view.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Vec3;
using namespace camera_view;

struct BoardingCase {
  const char* name;
  int level;       // classic; its first ride is the one boarded
  int passengers;  // that ride's
};

void PrintTo(const BoardingCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardingView : public testing_support::EngineTest,
                     public ::testing::WithParamInterface<BoardingCase> {
 protected:
  BoardingView() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    prefs_ = engine::PrefsDatabase::openInMemory();
    engine::PreferenceStore::use(prefs_.get());
    scenes::install(*engine_);
  }
  ~BoardingView() override {
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  std::unique_ptr<engine::PrefsDatabase> prefs_;
  engine::PhysicsWorld world{*engine_};
};

// The canopy's roof: 1.9 m above the tuk-tuk's origin, over its 1.3 x 2.6 m body; a camera
// within this much of the roof's outline and above it looks down on the roof.
constexpr float kRoofMargin = 1.0f;
constexpr float kFarthest = 25;  // metres from the tuk-tuk

TEST_P(BoardingView, PassengersAndTheDoorSideStayInThePicture) {
  const BoardingCase& c = GetParam();
  engine::PreferenceStore::SetInt("Mode", 1);
  engine::PreferenceStore::SetInt("CurrentLevel", c.level);
  engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFor(0.5);
  LevelManager* lm = LevelManager::instance;
  ASSERT_NE(lm, nullptr);
  Ride* ride = lm->ClassicLevelsRidesParent[static_cast<std::size_t>(c.level - 1)]
                   ->getComponentInChildren<Ride>();
  ASSERT_NE(ride, nullptr);
  ASSERT_EQ(ride->passengerCount(), c.passengers);
  // The tuk-tuk has rolled into the start point slowly: the ride sets up and the camera turns
  // to the bargaining view.
  ride->PassengerCollider->CheckForSpeed = true;
  runFor(1.5);
  RideManager* rm = RideManager::instance;
  ASSERT_NE(rm, nullptr);
  ASSERT_TRUE(rm->startSliderCaluclation);
  auto* chase = engine_->findObjectOfType<vehicle::ChaseCamera>();
  ASSERT_NE(chase, nullptr);
  engine::Camera* cam = chase->camera;
  engine::GameObject* tuk = engine_->find("/Player/TukTuk");
  ASSERT_NE(tuk, nullptr);
  // The door side: where the passengers come to.
  ASSERT_GE(ride->PassengerGatePositions.size(), static_cast<std::size_t>(c.passengers));
  const engine::Transform& tt = tuk->transform();
  const float doorSide =
      tt.inverseTransformPoint(ride->PassengerGatePositions[0]->transform().position()).x > 0
          ? 1.0f
          : -1.0f;

  rm->OfferPrice();
  const double dt = 1.0 / 60.0;
  const double seated = c.passengers + 1.25, handedBack = c.passengers + 2.0;
  int frames = 0;
  float farthest = 0;
  for (double t = dt; t < handedBack + 0.1; t += dt) {
    runFrames(1, dt);
    ++frames;
    const Vec3 eye = cam->gameObject().transform().position();
    const Vec3 local = tt.inverseTransformPoint(eye);
    char when[32];
    std::snprintf(when, sizeof when, "%.2f s after the offer", t);
    const bool overRoof = std::abs(local.x) < 0.65f + kRoofMargin &&
                          std::abs(local.z) < 1.3f + kRoofMargin && local.y > 1.9f;
    ASSERT_FALSE(overRoof) << "the camera looks down on the canopy " << when;
    const float away = engine::distance(eye, tt.position());
    farthest = std::max(farthest, away);
    ASSERT_LT(away, kFarthest) << when;
    if (t > seated - 0.02) continue;
    // While they board: each passenger (at chest height) and the door side in the picture.
    for (int i = 0; i < c.passengers; ++i) {
      const Vec3 p = ride->Characters[static_cast<std::size_t>(i)]->transform().position() +
                     Vec3{0, 1, 0};
      ASSERT_TRUE(inPicture(*cam, p)) << "passenger " << i << " out of the picture " << when;
    }
    for (float z : {-0.9f, 0.0f, 0.9f})
      ASSERT_TRUE(inPicture(*cam, tt.transformPoint({doorSide * 0.65f, 1.0f, z})))
          << "the tuk-tuk's door side out of the picture " << when;
  }
  // Handed back: the chase view, the camera at its place under the rig.
  EXPECT_TRUE(chase->isActiveAndEnabled());
  EXPECT_FALSE(chase->returning());
  EXPECT_NEAR(cam->gameObject().transform().localPosition().length(), 0, 1e-3f);
  std::printf("%s: %d frames, the camera at most %.1f m from the tuk-tuk\n", c.name, frames,
              static_cast<double>(farthest));
}

INSTANTIATE_TEST_SUITE_P(
    Town, BoardingView,
    ::testing::Values(BoardingCase{"OnePassengerOnTheMainStreet", 1, 1},
                      BoardingCase{"ThreePassengersOnTheRing", 22, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
