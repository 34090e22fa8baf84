// The shipped town: its road graph, and how the gameplay scene sits on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "game/rides/character.h"
#include "game/menus/sound_manager.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_start_point.h"
#include "game/world/farm_world.h"
#include "game/world/traffic.h"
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
// it, where the pick-up zone reaches onto the verge). The scene is built with every level in it
// (as the validator builds it; in play only the chosen level is read).
void collect(engine::GameObject& o, std::vector<engine::GameObject*>* out) {
  out->push_back(&o);
  for (const auto& c : o.children()) collect(*c, out);
}

TEST_F(TownSceneTest, RidePointsLieOnTheRoads) {
  engine::LoadedScene scene = engine::buildSceneFile(scenes::fileFor(scenes::kGameplay), nullptr);
  ASSERT_TRUE(scene.ok()) << scene.errors.front().text();
  const roads::RoadGraph& g = graph();
  std::vector<engine::GameObject*> all;
  for (auto& r : scene.roots) collect(*r, &all);
  int starts = 0, ends = 0;
  const LevelManager* lm = nullptr;
  for (engine::GameObject* o : all) {
    Vec3 at = o->transform().position();
    if (o->getComponent<RideStartPoint>()) {
      ++starts;
      EXPECT_TRUE(g.onRoad(at, 1.0f)) << o->path() << " at " << at.x << ", " << at.z;
    }
    if (o->getComponent<RideEndPoint>()) {
      ++ends;
      EXPECT_TRUE(g.onRoad(at, 1.0f)) << o->path() << " at " << at.x << ", " << at.z;
    }
    if (auto* m = o->getComponent<LevelManager>()) lm = m;
  }
  EXPECT_GE(starts, 240);  // 120 levels of two or three rides
  EXPECT_EQ(starts, ends);
  ASSERT_NE(lm, nullptr);
  std::vector<engine::GameObject*> spawns = lm->ClassicLevelsSpawnPoints;
  for (auto* s : lm->TimeLevelsSpawnPoints) spawns.push_back(s);
  EXPECT_EQ(spawns.size(), 120u);
  for (auto* spawn : spawns) {
    ASSERT_NE(spawn, nullptr);
    Vec3 at = spawn->transform().position();
    EXPECT_TRUE(g.onRoad(at)) << spawn->path();
  }
}

// The town's solid scenery (houses, shops, stalls, parked rickshaws) stands off the roads and
// their pavements, and no waiting passenger of any level stands inside or against it: a stall
// or a shop front on a kerb where a ride's passengers wait would trap them or the tuk-tuk.
TEST_F(TownSceneTest, SolidStreetSceneryKeepsOffTheRoadsAndTheWaitingPassengers) {
  engine::LoadedScene scene = engine::buildSceneFile(scenes::fileFor(scenes::kGameplay), nullptr);
  ASSERT_TRUE(scene.ok()) << scene.errors.front().text();
  const roads::RoadGraph& g = graph();
  std::vector<engine::GameObject*> all;
  for (auto& r : scene.roots) collect(*r, &all);
  std::vector<std::pair<engine::GameObject*, engine::BoxCollider*>> solids;
  std::vector<engine::GameObject*> passengers;
  for (engine::GameObject* o : all) {
    const std::string path = o->path();
    auto* box = o->getComponent<engine::BoxCollider>();
    if (box && (path.rfind("/World/Buildings/", 0) == 0 || path.rfind("/World/TownDetail/", 0) == 0))
      solids.emplace_back(o, box);
    if (o->getComponent<Character>()) passengers.push_back(o);
  }
  int shops = 0, stalls = 0;
  for (auto [o, box] : solids) {
    const std::string path = o->path();
    shops += path.find("/Shop_") != std::string::npos;
    stalls += path.find("/Stall_") != std::string::npos;
    const Vec3 h = box->size * 0.5f;
    // The footprint's corners and edge midpoints, in the world.
    for (float fx : {-1.0f, 0.0f, 1.0f}) {
      for (float fz : {-1.0f, 0.0f, 1.0f}) {
        Vec3 at = o->transform().transformPoint({fx * h.x, -h.y, fz * h.z});
        EXPECT_FALSE(g.onRoad(at, 2.5f)) << path << " reaches the road or its pavement at " << at.x
                                         << ", " << at.z;
      }
    }
  }
  EXPECT_GE(shops, 8);
  EXPECT_GE(stalls, 8);
  ASSERT_GE(passengers.size(), 240u);
  for (engine::GameObject* p : passengers) {
    const Vec3 at = p->transform().position();
    for (auto [o, box] : solids) {
      const Vec3 local = o->transform().inverseTransformPoint(at);
      const Vec3 h = box->size * 0.5f;
      const float dx = std::max(0.0f, std::fabs(local.x) - h.x);
      const float dz = std::max(0.0f, std::fabs(local.z) - h.z);
      EXPECT_GE(std::hypot(dx, dz), 1.0f) << p->path() << " waits against " << o->path();
    }
  }
}

// Levels 1 to 3 of each mode teach the game: every ride takes one passenger on a short drive
// straight along one road (the road's way from the start to the end point is the straight line).
TEST_F(TownSceneTest, TheFirstThreeLevelsAreShortStraightDrivesWithOnePassenger) {
  engine::LoadedScene scene = engine::buildSceneFile(scenes::fileFor(scenes::kGameplay), nullptr);
  ASSERT_TRUE(scene.ok()) << scene.errors.front().text();
  const roads::RoadGraph& g = graph();
  std::vector<engine::GameObject*> all;
  for (auto& r : scene.roots) collect(*r, &all);
  const LevelManager* lm = nullptr;
  for (engine::GameObject* o : all)
    if (auto* m = o->getComponent<LevelManager>()) lm = m;
  ASSERT_NE(lm, nullptr);
  for (const auto* parents : {&lm->ClassicLevelsRidesParent, &lm->TimeLevelsRidesParent}) {
    ASSERT_GE(parents->size(), 3u);
    for (std::size_t level = 0; level < 3; ++level) {
      std::vector<engine::GameObject*> below;
      collect(*(*parents)[level], &below);
      int rides = 0;
      for (engine::GameObject* o : below) {
        Ride* ride = o->getComponent<Ride>();
        if (!ride) continue;
        ++rides;
        SCOPED_TRACE(o->path());
        EXPECT_EQ(ride->passengerCount(), 1);
        Vec3 s = ride->PassengerCollider->transform().position();
        Vec3 e = ride->PassengerEndPoint->transform().position();
        const float straight = std::hypot(e.x - s.x, e.z - s.z);
        EXPECT_LE(straight, 150.0f);
        EXPECT_GE(straight, 20.0f);
        roads::RoadPath way = g.shortestPath(s, e);
        ASSERT_TRUE(way.found);
        EXPECT_LT(way.length, straight + 5.0f) << "the way by road turns off the straight line";
      }
      EXPECT_GE(rides, 2) << "one ride alone must not clear a level";
    }
  }
}

// The shipped traffic: at least 20 cars on at least four closed routes whose waypoints lie on
// the roads, colliders on the layers their mask names, and cruising speeds i + 5.
TEST_F(TownSceneTest, TrafficLoopsTheRoads) {
  load();
  const roads::RoadGraph& g = graph();
  TrafficManager* tm = engine_->findObjectOfType<TrafficManager>();
  ASSERT_NE(tm, nullptr);
  EXPECT_GE(tm->TrafficCars.size(), 20u);
  EXPECT_GE(tm->waypoints.size(), 4u);
  std::set<std::string> kinds;
  for (std::size_t i = 0; i < tm->TrafficCars.size(); ++i) {
    TrafficCar* car = tm->TrafficCars[i];
    ASSERT_NE(car, nullptr);
    SCOPED_TRACE(car->gameObject().path());
    kinds.insert(car->gameObject().name().substr(0, car->gameObject().name().find('_')));
    EXPECT_EQ(car->RegularSpeed, static_cast<float>(i) + 5);
    EXPECT_TRUE(car->problem().empty()) << car->problem();
    // Its own collider is on a layer its mask names, so other cars stop for it.
    engine::Collider* body = nullptr;
    for (auto* c : engine_->findObjectsOfType<engine::BoxCollider>())
      if (car->gameObject().isAncestorOf(&c->gameObject())) body = c;
    ASSERT_NE(body, nullptr);
    EXPECT_NE(car->layermask & (1 << body->gameObject().layer()), 0);
    EXPECT_GE(car->waypoints.size(), 4u);
  }
  EXPECT_TRUE(kinds.count("Bus") && kinds.count("Truck") && kinds.count("TukTuk") &&
              kinds.count("Car"));
  // The player's vehicle is an obstacle for them too.
  ASSERT_NE(LevelManager::instance, nullptr);
  engine::GameObject* hull = engine_->find("/Player/TukTuk/Hull");
  ASSERT_NE(hull, nullptr);
  EXPECT_NE(tm->TrafficCars[0]->layermask & (1 << hull->layer()), 0);
  EXPECT_EQ(tm->TrafficCars[0]->layermask & 1, 0) << "the ground and the ride volumes are on 0";

  std::vector<WaypointGroup*> routes = tm->waypoints;
  for (TrafficCar* car : tm->TrafficCars)
    routes.push_back(car->WarpointGroup->getComponent<WaypointGroup>());
  for (WaypointGroup* r : routes) {
    ASSERT_NE(r, nullptr);
    SCOPED_TRACE(r->gameObject().path());
    const auto& pts = r->wayPoints;
    ASSERT_GE(pts.size(), 4u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      Vec3 a = pts[i]->transform().position();
      Vec3 b = pts[(i + 1) % pts.size()]->transform().position();
      EXPECT_TRUE(g.onRoad(a)) << "waypoint " << i;
      // Closed and on the road all the way: no leg leaves the road, the last one included.
      EXPECT_LT(roads::groundDistance(a, b), 45.0f) << "leg " << i;
      EXPECT_TRUE(g.onRoad(engine::lerp(a, b, 0.5f))) << "leg " << i;
    }
  }
}

// Driven for a minute, every car keeps going round (no jam holds one for good) and stays on
// the roads.
TEST_F(TownSceneTest, TrafficFlowsAndKeepsToTheRoads) {
  load();
  const roads::RoadGraph& g = graph();
  std::vector<TrafficCar*> cars = engine_->findObjectsOfType<TrafficCar>();
  ASSERT_GE(cars.size(), 20u);
  std::map<TrafficCar*, int> advances, last;
  for (TrafficCar* c : cars) last[c] = c->currentWaypointIndex;
  for (int s = 0; s < 60; ++s) {
    runFor(1.0);
    for (TrafficCar* c : cars) {
      if (c->currentWaypointIndex != last[c]) ++advances[c];
      last[c] = c->currentWaypointIndex;
      Vec3 p = c->transform().position();
      EXPECT_TRUE(g.onRoad(p, 0.5f)) << c->gameObject().path() << " at " << p.x << ", " << p.z;
    }
  }
  for (TrafficCar* c : cars) EXPECT_GE(advances[c], 8) << c->gameObject().path();
}

// Animals of at least three kinds walk loops in the countryside, each with a bump sound that
// the scene's sound table holds.
TEST_F(TownSceneTest, AnimalsWalkTheirLoopsWithBumpSounds) {
  load();
  std::vector<FarmAnimal*> animals = engine_->findObjectsOfType<FarmAnimal>();
  ASSERT_GE(animals.size(), 20u);
  std::set<std::string> kinds;
  std::map<FarmAnimal*, Vec3> start;
  for (FarmAnimal* a : animals) {
    SCOPED_TRACE(a->gameObject().path());
    kinds.insert(a->gameObject().name().substr(0, a->gameObject().name().find('_')));
    EXPECT_GE(a->pathPoints.size(), 3u);
    auto* bump = a->gameObject().getComponent<MovingObjectCollider>();
    ASSERT_NE(bump, nullptr);
    ASSERT_NE(SoundManager::instance, nullptr);
    ASSERT_LT(static_cast<std::size_t>(bump->soundIndex), SoundManager::instance->audioClips.size());
    EXPECT_NE(SoundManager::instance->audioClips[static_cast<std::size_t>(bump->soundIndex)], nullptr);
    Vec3 p = a->transform().position();
    EXPECT_TRUE(std::abs(p.x) > 110 || std::abs(p.z) > 170) << "in the countryside";
    start[a] = p;
  }
  EXPECT_GE(kinds.size(), 3u);
  runFor(3);
  for (FarmAnimal* a : animals)
    EXPECT_GT(engine::distance(a->transform().position(), start[a]), 1.0f) << a->gameObject().path();
}

}  // namespace
