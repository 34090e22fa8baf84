/*
 * Walks a scene's object tree, tests its levels against the road graph and reports what it finds
 * as SceneErrors. Control enters at check, which passes to rule; rule collects the LevelManagers
 * and a top speed, fetches the graph, then runs checkDistinctRides once per manager and checkLevel
 * once per entry of a mode's rides table. The helpers share the caller's errors vector and append
 * to it, so one run can list many problems. Scene objects are read through borrowed pointers and
 * are not changed.
 */
#include "game/autopilot/winnability.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "game/level/level_manager.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/object.h"
#include "platform/roads/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace winnability {

namespace {

// Depth-first, parent before children, so whatever fn collects comes out in scene order. fn runs
// while the child lists are being walked and must not add or remove children.
void forEachObject(engine::GameObject& obj, const std::function<void(engine::GameObject&)>& fn) {
  fn(obj);
  for (const auto& child : obj.children()) forEachObject(*child, fn);
}

// Includes the components of root itself. The dynamic_cast also accepts classes derived from T,
// and the returned pointers last only as long as the objects that own them.
template <class T>
std::vector<T*> componentsBelow(engine::GameObject& root) {
  std::vector<T*> out;
  forEachObject(root, [&](engine::GameObject& o) {
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  });
  return out;
}

// Prints x and z and leaves out the height: x 12.34, z -7.89 gives "(12.3, -7.9)".
std::string at(engine::Vec3 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x),
                static_cast<double>(p.z));
  return buf;
}

std::string metres(float m) {
  return std::to_string(static_cast<int>(std::lround(m))) + " m";
}

// The file a level's content comes from: its root "Time_12" is levels/time_12.json.
std::string levelFile(const engine::GameObject* root, const char* mode, std::size_t index) {
  // A missing root or an empty name falls back to the mode and the 1-based number: index 3 of
  // "time" gives levels/time_4.json.
  std::string name = root ? root->name() : "";
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty()) name = std::string(mode) + "_" + std::to_string(index + 1);
  return "levels/" + name + ".json";
}

// Refers to the LevelManager's own vectors, so a Mode must not outlive its manager. The tables run
// in parallel by zero-based level and may differ in length.
struct Mode {
  const char* label;
  bool timed;
  const std::vector<engine::GameObject*>& levels;
  const std::vector<engine::GameObject*>& spawns;
  const std::vector<engine::GameObject*>& ridesParents;
  const std::vector<int>& targets;
};

// Checks level i (zero-based; messages print i + 1). Tables shorter than i count as having no
// entry, and the checks carry on after a failure so that one run reports as much as possible.
void checkLevel(const std::string& file, const roads::RoadGraph& graph, const Mode& m,
                std::size_t i, float topSpeedKmh, std::vector<engine::SceneError>& errors) {
  engine::GameObject* root = i < m.levels.size() ? m.levels[i] : nullptr;
  engine::GameObject* spawn = i < m.spawns.size() ? m.spawns[i] : nullptr;
  engine::GameObject* parent = i < m.ridesParents.size() ? m.ridesParents[i] : nullptr;
  if (!spawn || !parent) return;  // the table check reports these
  const std::string lf = levelFile(root, m.label, i);
  const std::string level = std::string(m.label) + " level " + std::to_string(i + 1);
  auto fail = [&](const std::string& where, const std::string& msg) {
    errors.push_back({file, where, lf + ": " + msg});
  };
  const engine::Vec3 from = spawn->transform().position();
  // Writes why only when it returns false. The distance printed is to the road's centre line,
  // while margin is passed to the graph's own road test, so the two numbers are not directly
  // comparable.
  auto onRoad = [&](engine::Vec3 p, float margin, std::string* why) {
    if (graph.onRoad(p, margin)) return true;
    roads::RoadPoint rp = graph.nearest(p);
    *why = at(p) + " is " + metres(rp.distance) + " from the centre of the nearest road";
    return false;
  };
  std::string why;
  if (!onRoad(from, kPointMargin, &why)) fail(spawn->path(), level + ": the spawn point " + why);

  double reachableFares = 0;
  for (Ride* ride : componentsBelow<Ride>(*parent)) {
    const std::string rideName = ride->gameObject().name();
    const std::string where = ride->gameObject().path() + "#Ride";
    bool reachable = true;
    // An unset object passes without a message. A misplaced one marks the whole ride unreachable,
    // and that includes character poses, so its fare then no longer counts towards the target.
    auto point = [&](const char* what, engine::GameObject* obj, float margin) {
      if (!obj) return;
      std::string w;
      if (!onRoad(obj->transform().position(), margin, &w)) {
        fail(where, rideName + ": " + what + " " + w);
        reachable = false;
      }
    };
    point("start point", ride->PassengerCollider ? &ride->PassengerCollider->gameObject() : nullptr,
          kPointMargin);
    point("end point", ride->PassengerEndPoint ? &ride->PassengerEndPoint->gameObject() : nullptr,
          kPointMargin);
    point("TukTukStartPosition", ride->TukTukStartPosition, kPointMargin);
    point("TukTukEndPosition", ride->TukTukEndPosition, kPointMargin);
    for (engine::GameObject* p : ride->RideStartCharacterPositions)
      point("start pose", p, kPoseMargin);
    for (engine::GameObject* p : ride->RideEndCharacterPositions) point("end pose", p, kPoseMargin);
    // Without both ends there is no route to measure; the ride is skipped and adds nothing to
    // reachableFares.
    if (!ride->PassengerCollider || !ride->PassengerEndPoint) continue;
    const engine::Vec3 s = ride->PassengerCollider->transform().position();
    const engine::Vec3 e = ride->PassengerEndPoint->transform().position();
    if (!graph.shortestPath(from, s).found) {
      fail(where, rideName + ": no road leads from the spawn to the start point " + at(s));
      reachable = false;
    }
    // Searched even when the spawn cannot reach the start, so both faults of a ride appear
    // together.
    roads::RoadPath route = graph.shortestPath(s, e);
    if (!route.found) {
      fail(where, rideName + ": no road leads from the start point to the end point " + at(e));
      reachable = false;
    }
    if (reachable) reachableFares += ride->MaxFare;
    // An unfound route has no length to judge, and a top speed of 0 would divide by zero.
    if (m.timed && route.found && topSpeedKmh > 0) {
      // Km/h become m/s, then the speed share applies: 72 km/h gives 72 / 3.6 * 0.7 = 14 m/s, so a
      // 700 m route takes 50 s, and two passengers add 4 s of boarding for a need of 54 s.
      const float speed = topSpeedKmh / 3.6f * kTimeSpeedShare;
      const float need = route.length / speed + boardingSeconds(ride->passengerCount());
      if (ride->TimeForRide < need) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      ": TimeForRide %.0f s is below the %.0f s its %.0f m route takes at 70 %% "
                      "of the top speed (%.0f km/h) plus %.0f s of boarding",
                      static_cast<double>(ride->TimeForRide), static_cast<double>(need),
                      static_cast<double>(route.length), static_cast<double>(topSpeedKmh),
                      static_cast<double>(boardingSeconds(ride->passengerCount())));
        fail(where, rideName + buf);
      }
    }
  }
  // A missing target reads as 0, which switches the fare check off.
  const int target = i < m.targets.size() ? m.targets[i] : 0;
  if (target > 0 && reachableFares < target)
    fail(parent->path(), level + ": the rides that can be reached pay at most " +
                             std::to_string(static_cast<long long>(reachableFares)) +
                             ", below the target " + std::to_string(target));
}

// A level's rides as a player meets them: each ride's start and end point, to the metre, in
// order of the start points.
std::vector<std::array<long, 4>> rideSet(engine::GameObject& parent) {
  std::vector<std::array<long, 4>> set;
  for (Ride* ride : componentsBelow<Ride>(parent)) {
    if (!ride->PassengerCollider || !ride->PassengerEndPoint) continue;
    const engine::Vec3 s = ride->PassengerCollider->transform().position();
    const engine::Vec3 e = ride->PassengerEndPoint->transform().position();
    // Rounding lets small shifts compare equal: 11.6 and 12.4 both become 12. Height is ignored.
    set.push_back({std::lround(s.x), std::lround(s.z), std::lround(e.x), std::lround(e.z)});
  }
  // Sorting makes the order of the rides in the scene irrelevant, so equal sets compare equal as
  // vectors.
  std::sort(set.begin(), set.end());
  return set;
}

// No two levels (of either mode) are the same set of rides.
void checkDistinctRides(const std::string& file, const LevelManager& lm,
                        std::vector<engine::SceneError>& errors) {
  // One map serves both scans, so a time level is also compared with the classic ones.
  std::map<std::vector<std::array<long, 4>>, std::string> seen;
  auto scan = [&](const char* mode, const std::vector<engine::GameObject*>& levels,
                  const std::vector<engine::GameObject*>& parents) {
    for (std::size_t i = 0; i < parents.size(); ++i) {
      if (!parents[i]) continue;
      std::vector<std::array<long, 4>> set = rideSet(*parents[i]);
      // Otherwise two levels without complete rides would be reported as copies of each other.
      if (set.empty()) continue;
      const std::string lf = levelFile(i < levels.size() ? levels[i] : nullptr, mode, i);
      // emplace keeps the first entry, so a third copy is also reported against the first level.
      auto [it, fresh] = seen.emplace(set, lf);
      if (!fresh)
        errors.push_back({file, parents[i]->path(),
                          lf + ": the same rides as " + it->second +
                              " (every start and end point within a metre)"});
    }
  };
  scan("classic", lm.ClassicLevels, lm.ClassicLevelsRidesParent);
  scan("time", lm.TimeLevels, lm.TimeLevelsRidesParent);
}

void rule(const std::string& file, const std::vector<engine::GameObject*>& roots,
          std::vector<engine::SceneError>& errors) {
  std::vector<LevelManager*> managers;
  // The default-constructed controller's speed stands in until a vehicle is found in the scene;
  // the first one found wins.
  float topSpeed = vehicle::VehicleController().topSpeed;
  bool vehicleSeen = false;
  for (engine::GameObject* root : roots) {
    for (LevelManager* lm : componentsBelow<LevelManager>(*root)) managers.push_back(lm);
    for (auto* v : componentsBelow<vehicle::VehicleController>(*root))
      if (!vehicleSeen) {
        topSpeed = v->topSpeed;
        vehicleSeen = true;
      }
  }
  // Scenes without levels leave here, before the road graph is asked for.
  if (managers.empty()) return;
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  if (!graph) {
    errors.push_back({file, "",
                      "the levels cannot be checked: the road graph " +
                          std::string(roads::RoadGraph::kShippedFile) + " does not load"});
    return;
  }
  for (LevelManager* lm : managers) {
    checkDistinctRides(file, *lm, errors);
    const Mode modes[] = {{"classic", false, lm->ClassicLevels, lm->ClassicLevelsSpawnPoints,
                           lm->ClassicLevelsRidesParent, lm->ClassicLevelsFareTarget},
                          {"time", true, lm->TimeLevels, lm->TimeLevelsSpawnPoints,
                           lm->TimeLevelsRidesParent, lm->TimeLevelsFareTarget}};
    // The rides-parent table sets how many levels are visited; the other tables are looked up by
    // the same index.
    for (const Mode& m : modes)
      for (std::size_t i = 0; i < m.ridesParents.size(); ++i)
        checkLevel(file, *graph, m, i, topSpeed, errors);
  }
}

}  // namespace

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors) {
  rule(file, roots, errors);
}

namespace {
// Constructing this object during static initialisation hands check to the engine; nothing else
// needs to name it.
const engine::RegisterValidationRule kRule(&check);
}  // namespace

}  // namespace winnability
