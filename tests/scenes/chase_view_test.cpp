// What the driving camera shows while the autopilot plays the first levels: the traffic's
// bodies, projected into the picture, cover more than a quarter of it in under a tenth of
// the frames, wherever the traffic is (queued behind the tuk-tuk at a pick-up, tailgating it
// on the road).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/autopilot/autopilot.h"
#include "game/core/scenes.h"
#include "game/world/traffic.h"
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

class ChaseView : public testing_support::EngineTest {
 protected:
  ChaseView() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    prefs_ = engine::PrefsDatabase::openInMemory();
    engine::PreferenceStore::use(prefs_.get());
    scenes::install(*engine_);
  }
  ~ChaseView() override {
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  std::unique_ptr<engine::PrefsDatabase> prefs_;
  engine::PhysicsWorld world{*engine_};
};

struct Tally {
  int frames = 0;        // driving frames seen
  int crowded = 0;       // with more than a quarter covered
  double sum = 0;
  float worst = 0;
};

constexpr float kCrowded = 0.25f;
constexpr int kLevels[] = {1, 2, 3};

TEST_F(ChaseView, TrafficRarelyFillsThePictureAlongTheFirstLevels) {
  Tally all;
  for (int level : kLevels) {
    SCOPED_TRACE("classic level " + std::to_string(level));
    engine::PreferenceStore::SetInt("Mode", 1);
    engine::PreferenceStore::SetInt("CurrentLevel", level);
    engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
    engine_->random().seed(1000003ULL + static_cast<std::uint64_t>(level) * 7 + 1);
    std::string error;
    ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
    runFrames(1);
    autopilot::Autopilot pilot(*engine_);
    auto* chase = engine_->findObjectOfType<vehicle::ChaseCamera>();
    ASSERT_NE(chase, nullptr);
    std::vector<const engine::BoxCollider*> bodies;
    for (TrafficCar* car : engine_->findObjectsOfType<TrafficCar>())
      if (auto* b = car->gameObject().getComponentInChildren<engine::BoxCollider>(true))
        bodies.push_back(b);
    ASSERT_GE(bodies.size(), 20u);
    Tally t;
    const double dt = 1.0 / 60.0;
    for (int f = 0; f < 60 * 400 && !pilot.finished(); ++f) {
      pilot.step(dt);
      runFrames(1, dt);
      // The driving view only: the chase camera has the main camera and is not handing over.
      engine::Camera* cam = chase->camera;
      if (!chase->isActiveAndEnabled() || !cam ||
          cam->gameObject().transform().localPosition().length() > 0.01f)
        continue;
      std::vector<Rect> rects;
      Rect r;
      for (const engine::BoxCollider* b : bodies)
        if (b->gameObject().activeInHierarchy() && project(*cam, *b, &r)) rects.push_back(r);
      const float share = covered(rects);
      ++t.frames;
      t.sum += share;
      t.worst = std::max(t.worst, share);
      if (share > kCrowded) ++t.crowded;
    }
    EXPECT_TRUE(pilot.finished()) << "the autopilot did not finish the level";
    std::printf("classic %d: %d driving frames, %d with more than a quarter covered, mean %.3f, "
                "worst %.2f\n",
                level, t.frames, t.crowded, t.sum / std::max(1, t.frames),
                static_cast<double>(t.worst));
    all.frames += t.frames;
    all.crowded += t.crowded;
    all.sum += t.sum;
  }
  ASSERT_GT(all.frames, 60 * 60);
  const double crowdedShare = static_cast<double>(all.crowded) / all.frames;
  std::printf("three levels: %d driving frames, %.1f %% with more than a quarter covered\n",
              all.frames, 100 * crowdedShare);
  EXPECT_LT(crowdedShare, 0.10);
}

// A vehicle waiting right behind the stopped tuk-tuk (as at a junction, or behind a tuk-tuk
// that stops in the lane): the picture still shows the tuk-tuk, whole and unhidden, and the
// road ahead, and the vehicle behind covers less than a quarter of it. With nothing behind the
// camera keeps its usual place, 9 m back and 2.4 m up.
struct BehindCase {
  const char* name;
  const char* vehicle;  // under /World/Traffic/Cars, or "" for none
};

void PrintTo(const BehindCase& c, std::ostream* os) {
  *os << c.name;
}

class ChaseBehind : public ChaseView, public ::testing::WithParamInterface<BehindCase> {};

TEST_P(ChaseBehind, TheTukTukAndTheRoadAheadStayInThePicture) {
  const BehindCase& c = GetParam();
  engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFor(1);
  engine::GameObject* tuk = engine_->find("/Player/TukTuk");
  ASSERT_NE(tuk, nullptr);
  const Vec3 at = tuk->transform().position();
  ASSERT_NEAR(tuk->transform().forward().z, 1, 0.01f) << "level 1 starts facing north";
  const engine::BoxCollider* behind = nullptr;
  if (*c.vehicle) {
    engine::GameObject* v = engine_->find(std::string("/World/Traffic/Cars/") + c.vehicle);
    ASSERT_NE(v, nullptr);
    // Its front bumper 1.3 m behind the tuk-tuk's tail: it waits there.
    v->transform().setPosition({at.x, 0, at.z - 1.3f - 1.3f});
    v->transform().setEulerAngles({0, 0, 0});
    behind = v->getComponentInChildren<engine::BoxCollider>(true);
    ASSERT_NE(behind, nullptr);
  }
  runFor(3);
  if (behind) {
    EXPECT_EQ(behind->gameObject().parent()->getComponent<TrafficCar>()->speed, 0)
        << "it waits behind the tuk-tuk";
  }
  auto* chase = engine_->findObjectOfType<vehicle::ChaseCamera>();
  engine::Camera* cam = chase->camera;
  ASSERT_NE(cam, nullptr);
  const Vec3 eye = cam->gameObject().transform().position();
  const Vec3 tp = tuk->transform().position();
  if (!behind) {
    EXPECT_NEAR(std::hypot(eye.x - tp.x, eye.z - tp.z), 9, 0.2f);
    EXPECT_NEAR(eye.y - tp.y, 2.4f, 0.1f);
    return;
  }
  Rect r;
  const float share = project(*cam, *behind, &r) ? covered({r}) : 0;
  EXPECT_LT(share, kCrowded) << c.vehicle << " covers " << share << " of the picture";
  // The tuk-tuk: its nose, its canopy's top and back, and both sides, in the picture and in
  // sight (its tail may dip behind a bus's roof).
  const engine::Transform& tt = tuk->transform();
  for (Vec3 local : {Vec3{0, 0.6f, 1.3f}, Vec3{0, 1.9f, 0}, Vec3{0, 1.6f, -1.3f},
                     Vec3{-0.65f, 1, 0}, Vec3{0.65f, 1, 0}}) {
    const Vec3 p = tt.transformPoint(local);
    EXPECT_TRUE(inPicture(*cam, p)) << "tuk-tuk point " << local.x << ", " << local.y << ", "
                                    << local.z;
    EXPECT_FALSE(segmentHitsBox(eye, p, *behind)) << "hidden behind " << c.vehicle;
  }
  // The road 20 m ahead.
  const Vec3 ahead = tt.transformPoint({0, 0, 20});
  EXPECT_TRUE(inPicture(*cam, {ahead.x, 0.1f, ahead.z}));
}

INSTANTIATE_TEST_SUITE_P(
    Town, ChaseBehind,
    ::testing::Values(BehindCase{"NothingBehind", ""}, BehindCase{"ABusBehind", "Bus_0"},
                      BehindCase{"ATruckBehind", "Truck_1"}, BehindCase{"ACarBehind", "Car_7"},
                      BehindCase{"ATukTukBehind", "TukTuk_2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
