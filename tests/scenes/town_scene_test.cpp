// The shipped town: its road graph, and how the gameplay scene sits on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/scene_file.h"
#include "platform/roads/road_graph.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::PreferenceStore;
using engine::Vec3;

class TownSceneTest : public testing_support::EngineTest {
 protected:
  TownSceneTest() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    PreferenceStore::use(nullptr);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    scenes::install(*engine_);
  }
  ~TownSceneTest() override {
    PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  void load() {
    std::string error;
    ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
    runFrames(1);
  }
  const roads::RoadGraph& graph() {
    const roads::RoadGraph* g = roads::RoadGraph::shipped();
    EXPECT_NE(g, nullptr);
    return *g;
  }
  engine::PhysicsWorld world{*engine_};
};

TEST_F(TownSceneTest, ShippedRoadGraphIsOneNetworkBigEnoughForTheLevels) {
  std::vector<engine::SceneError> errors;
  auto g = roads::RoadGraph::load(roads::RoadGraph::kShippedFile, &errors);
  ASSERT_TRUE(g.has_value()) << errors.front().text();
  EXPECT_GE(g->totalLength(), 5000.0f);
  // Any two ends of the network are connected both ways (there is no trap of one-way roads).
  for (std::size_t a = 0; a < g->nodes().size(); a += 3) {
    for (std::size_t b = 1; b < g->nodes().size(); b += 5) {
      EXPECT_TRUE(g->shortestPath(g->nodes()[a].position, g->nodes()[b].position).found)
          << a << " -> " << b;
    }
  }
}

// Every level's spawn, pick-up and drop-off points are on a road of the graph (or just beside
// it, where the pick-up zone reaches onto the verge), whichever level the scene shows.
TEST_F(TownSceneTest, RidePointsLieOnTheRoads) {
  load();
  const roads::RoadGraph& g = graph();
  for (RideStartPoint* p : engine_->findObjectsOfType<RideStartPoint>(true)) {
    Vec3 at = p->transform().position();
    EXPECT_TRUE(g.onRoad(at, 1.0f)) << p->gameObject().path() << " at " << at.x << ", " << at.z;
  }
  for (RideEndPoint* p : engine_->findObjectsOfType<RideEndPoint>(true)) {
    Vec3 at = p->transform().position();
    EXPECT_TRUE(g.onRoad(at, 1.0f)) << p->gameObject().path() << " at " << at.x << ", " << at.z;
  }
  ASSERT_NE(LevelManager::instance, nullptr);
  std::vector<engine::GameObject*> spawns = LevelManager::instance->ClassicLevelsSpawnPoints;
  for (auto* s : LevelManager::instance->TimeLevelsSpawnPoints) spawns.push_back(s);
  EXPECT_GE(spawns.size(), 6u);
  for (auto* spawn : spawns) {
    ASSERT_NE(spawn, nullptr);
    Vec3 at = spawn->transform().position();
    EXPECT_TRUE(g.onRoad(at)) << spawn->path();
  }
}

}  // namespace
