// Guidance to the next fare in the town: after a drop-off the waiting caller nearest by road
// is marked on the minimap, and only that one; the mark goes when a ride starts, and comes
// back for the next drop-off while a ride still waits.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/autopilot/autopilot.h"
#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_guide.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/roads/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Vec3;

class RideGuideTown : public testing_support::EngineTest {
 protected:
  RideGuideTown() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    prefs_ = engine::PrefsDatabase::openInMemory();
    engine::PreferenceStore::use(prefs_.get());
    scenes::install(*engine_);
  }
  ~RideGuideTown() override {
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  std::unique_ptr<engine::PrefsDatabase> prefs_;
  engine::PhysicsWorld world{*engine_};
};

// The passenger markers the minimap draws now.
std::vector<minimap::MinimapMarker*> passengerMarks() {
  std::vector<minimap::MinimapMarker*> out;
  for (minimap::MinimapMarker* m : minimap::MinimapMarker::shown())
    if (m->isActiveAndEnabled() && m->icon == ride_guide::kIcon) out.push_back(m);
  return out;
}

// Classic 16: three rides. The autopilot plays it; at each release after a drop-off the mark
// stands on the caller of the waiting ride nearest by road, while the bargaining of any ride
// shows none.
TEST_F(RideGuideTown, AfterEachDropOffTheNearestWaitingCallerIsMarked) {
  engine::PreferenceStore::SetInt("Mode", 1);
  engine::PreferenceStore::SetInt("CurrentLevel", 16);
  engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFrames(1);
  LevelManager* lm = LevelManager::instance;
  ASSERT_NE(lm, nullptr);
  engine::GameObject* parent = lm->ClassicLevelsRidesParent[15];
  std::vector<Ride*> rides;
  for (const auto& c : parent->children())
    if (Ride* r = c->getComponentInChildren<Ride>()) rides.push_back(r);
  ASSERT_EQ(rides.size(), 3u);
  EXPECT_TRUE(passengerMarks().empty()) << "nothing is marked before the first drop-off";
  autopilot::Autopilot pilot(*engine_);
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  ASSERT_NE(graph, nullptr);
  int ended = 0, checked = 0;
  const double dt = 1.0 / 60.0;
  for (int f = 0; f < 60 * 900 && !pilot.finished(); ++f) {
    pilot.step(dt);
    runFrames(1, dt);
    int nowEnded = 0, bargaining = 0;
    for (Ride* r : rides) {
      nowEnded += r->hasEnded();
      bargaining += r->hasStarted() && !r->hasEnded();
    }
    if (bargaining) {
      ASSERT_TRUE(passengerMarks().empty()) << "a ride is on: no mark";
    }
    if (nowEnded == ended) continue;
    // Wait for the release (2.75 s after the arrival), then check.
    ended = nowEnded;
    for (int g = 0; g < 60 * 4; ++g) {
      pilot.step(dt);
      runFrames(1, dt);
    }
    const Vec3 at = lm->PlayerController->gameObject().transform().position();
    Ride* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (Ride* r : rides) {
      if (r->hasStarted()) continue;
      roads::RoadPath way = graph->shortestPath(at, r->PassengerCollider->transform().position());
      ASSERT_TRUE(way.found);
      if (way.length < best) {
        best = way.length;
        nearest = r;
      }
    }
    std::vector<minimap::MinimapMarker*> marks = passengerMarks();
    if (!nearest) {
      EXPECT_TRUE(marks.empty()) << "no ride waits after the last drop-off";
      continue;
    }
    ASSERT_EQ(marks.size(), 1u) << "after drop-off " << ended;
    EXPECT_EQ(&marks[0]->gameObject(), &nearest->Characters[0]->gameObject())
        << "after drop-off " << ended << " the mark is on " << marks[0]->gameObject().path();
    EXPECT_EQ(ride_guide::marked(parent), nearest);
    ++checked;
  }
  EXPECT_TRUE(pilot.finished());
  EXPECT_GE(checked, 1) << "no drop-off left a ride waiting";
}

}  // namespace
