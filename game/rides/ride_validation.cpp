// Content rules checked by `tuktuk --validate`: a ride must be able to board and pay, and a
// level's target must be reachable with its rides. A broken ride would otherwise only show up
// when a player drives into it.
#include "game/rides/ride_validation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "game/level/level_manager.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/scene_file.h"

namespace ride_rules {

namespace {

// Visits the object itself before its children, depth first, and does not skip inactive objects,
// so hidden levels are checked as well.
void forEachObject(engine::GameObject& obj, const std::function<void(engine::GameObject&)>& fn) {
  fn(obj);
  for (const auto& child : obj.children()) forEachObject(*child, fn);
}

// Matches by dynamic_cast, so components of a type derived from T are found too, and several on
// one object are all returned.
template <class T>
std::vector<T*> componentsBelow(engine::GameObject& root) {
  std::vector<T*> out;
  forEachObject(root, [&](engine::GameObject& o) {
    for (const auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  });
  return out;
}

// The shortest text that reads back to the same float ("-50", "12.5", "nan").
std::string fareText(float v) {
  // The shortest form of a float needs about 15 characters at most, such as "-3.4028235e+38", so
  // 32 always suffice and the error code need not be read.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Names a component in the error list as object path, "#" and type name, for example
// "Rides/Ride_1#Ride".
std::string where(const engine::Component& c) {
  return c.gameObject().path() + "#" + c.typeName();
}

// Collects every problem of the ride instead of stopping at the first, so one run can list them
// all.
void checkRide(const std::string& file, const Ride& ride, std::vector<engine::SceneError>& errors) {
  auto fail = [&](const std::string& msg) { errors.push_back({file, where(ride), msg}); };
  const std::size_t n = static_cast<std::size_t>(ride.passengerCount());
  if (!ride.CharactersParent) fail("CharactersParent is not set");
  if (n == 0) fail("the ride has no passengers (CharactersParent has no children)");
  auto atLeast = [&](const char* what, std::size_t have) {
    // With n = 0 this never fires, so an empty ride gets the one message above and none about
    // poses. With three passengers and two gates it reports "3 passengers but only 2".
    if (have < n)
      fail(std::to_string(n) + " passengers but only " + std::to_string(have) + " " + what);
  };
  atLeast("start poses (RideStartCharacterPositions)", ride.RideStartCharacterPositions.size());
  atLeast("end poses (RideEndCharacterPositions)", ride.RideEndCharacterPositions.size());
  atLeast("gate poses (children of PassengerGatePositionParent)",
          ride.PassengerGatePositionParent ? ride.PassengerGatePositionParent->childCount() : 0);
  // The range is tested in its positive form and then negated, so a NaN time fails as well. Both
  // limits themselves are allowed.
  if (!(ride.TimeForRide >= kMinTimeForRide && ride.TimeForRide <= kMaxTimeForRide))
    fail("TimeForRide " + std::to_string(ride.TimeForRide) + " is outside 10..500 seconds");
  // The references have different pointer types; as const void* they fit one table, since only
  // null or not null matters.
  struct Ref {
    const char* name;
    const void* value;
  };
  for (const Ref& r :
       {Ref{"RideCamera", ride.RideCamera}, Ref{"RideDirections", ride.RideDirections},
        Ref{"TukTukStartPosition", ride.TukTukStartPosition},
        Ref{"TukTukEndPosition", ride.TukTukEndPosition},
        Ref{"PassengerGatePositionParent", ride.PassengerGatePositionParent},
        Ref{"PassengerCollider", ride.PassengerCollider},
        Ref{"PassengerEndPoint", ride.PassengerEndPoint}})
    if (!r.value) fail(std::string(r.name) + " is not set");
  // Guarded because a missing end point is already reported by the loop above.
  if (ride.PassengerEndPoint && !ride.PassengerEndPoint->minimap_Item)
    fail("its end point has no minimap marker (minimap_Item)");
}

}  // namespace

// Returns a message for the caller to report, or an empty string when the fares hold. Equal bounds
// pass, which makes a fixed fare valid. The limits are tested before the order, so a ride that
// breaks both rules gets only the message about the limits.
std::string fareProblem(const Ride& ride) {
  const std::string who = "ride " + ride.gameObject().path() + ": ";
  // Written so that NaN fails too.
  if (!(ride.MinFare >= 0 && ride.MaxFare <= kMaxFare))
    return who + "fares " + fareText(ride.MinFare) + ".." +
           fareText(ride.MaxFare) + " are outside 0.." +
           std::to_string(static_cast<int>(kMaxFare));
  if (!(ride.MinFare <= ride.MaxFare))
    return who + "MinFare " + fareText(ride.MinFare) + " is above MaxFare " +
           fareText(ride.MaxFare);
  return "";
}

namespace {

void checkSeats(const std::string& file, const RideManager& rm, const std::vector<Ride*>& rides,
                std::vector<engine::SceneError>& errors) {
  // Counts the parent's children because the manager's own seat list is filled only at start-up,
  // which validation does not wait for.
  const std::size_t seats =
      rm.PassengerSittingPositionParent ? rm.PassengerSittingPositionParent->childCount() : 0;
  // Every ride in the file is held against this manager's vehicle, wherever in the tree the two
  // stand.
  for (const Ride* ride : rides) {
    const std::size_t n = static_cast<std::size_t>(ride->passengerCount());
    if (n > seats)
      errors.push_back({file, where(*ride),
                        std::to_string(n) + " passengers but the vehicle has only " +
                            std::to_string(seats) + " seats (" + where(rm) + ")"});
  }
}

// The file a level's content comes from: its root "Classic_29" is levels/classic_29.json.
std::string levelFile(const engine::GameObject* root, const char* mode, std::size_t index) {
  std::string name = root ? root->name() : "";
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Without a root name the file name is built from the mode and the level's number, counted from
  // 1: mode "time" and index 4 give levels/time_5.json.
  if (name.empty()) name = std::string(mode) + "_" + std::to_string(index + 1);
  return "levels/" + name + ".json";
}

// How far `p` lies outside a start point's trigger volume (0 inside it); a start point without
// a box or sphere volume counts as its position.
float distanceToVolume(const engine::GameObject& point, engine::Vec3 p) {
  const engine::Transform& t = point.transform();
  for (const auto& c : point.components()) {
    const auto* col = dynamic_cast<const engine::Collider*>(c.get());
    // Solid colliders are passed over. The first trigger box or sphere on the object decides the
    // result, and later ones are not looked at.
    if (!col || !col->isTrigger) continue;
    // In the object's own frame the box lies along the axes, so each axis can be measured alone
    // whatever the object's rotation.
    const engine::Vec3 local = t.inverseTransformPoint(p) - col->center;
    const engine::Vec3 s = t.lossyScale();
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(col)) {
      // Outside distance per axis, in metres.
      auto out = [](float v, float half, float scale) {
        // The scale turns the local excess back into metres. For a box 4 wide at scale 2, a point
        // at local x = 5 is (5 - 2) * 2 = 6 m outside; a point within the half size gives 0.
        return std::max(0.0f, std::abs(v) - half) * std::abs(scale);
      };
      const float dx = out(local.x, box->size.x / 2, s.x);
      const float dy = out(local.y, box->size.y / 2, s.y);
      const float dz = out(local.z, box->size.z / 2, s.z);
      return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(col)) {
      // A sphere takes the largest of the three axis scales. At scale 2, radius 3 and a local
      // distance of 5, the result is 10 - 6 = 4 m.
      const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
      return std::max(0.0f, local.length() * scale - sphere->radius * scale);
    }
  }
  return engine::distance(t.position(), p);
}

// A vehicle spawned in or beside a ride's start volume starts that ride on its first physics
// step, before the player has seen the level.
void checkSpawnClear(const std::string& file, const std::string& levelFileName,
                     const std::string& level, const engine::GameObject& spawn,
                     engine::GameObject& ridesParent, std::vector<engine::SceneError>& errors) {
  const engine::Vec3 at = spawn.transform().position();
  for (const RideStartPoint* sp : componentsBelow<RideStartPoint>(ridesParent)) {
    const float d = distanceToVolume(sp->gameObject(), at);
    // A spawn point exactly kSpawnClearance away passes.
    if (d >= kSpawnClearance) continue;
    // The message names the ride the start point refers to, else the start point's parent object,
    // else the start point itself.
    const engine::GameObject* rideObj =
        sp->Ride ? &sp->Ride->gameObject() : sp->gameObject().parent();
    const std::string ride = rideObj ? rideObj->name() : sp->gameObject().name();
    char buf[160];
    if (d <= 0)
      std::snprintf(buf, sizeof buf, "the spawn point (%.1f, %.1f) is inside", static_cast<double>(at.x),
                    static_cast<double>(at.z));
    else
      std::snprintf(buf, sizeof buf, "the spawn point (%.1f, %.1f) is %.1f m from",
                    static_cast<double>(at.x), static_cast<double>(at.z), static_cast<double>(d));
    // The error is filed under the file that holds the tables, so the text adds the level's own
    // file, where the rides are placed.
    errors.push_back({file, spawn.path(),
                      levelFileName + ": " + level + ": " + buf + " the start point of " + ride +
                          " (at least " + std::to_string(static_cast<int>(kSpawnClearance)) +
                          " m clear, or the ride starts itself)"});
  }
}

void checkTables(const std::string& file, const LevelManager& lm, const char* label,
                 const std::vector<engine::GameObject*>& levels,
                 const std::vector<engine::GameObject*>& spawns,
                 const std::vector<engine::GameObject*>& ridesParents,
                 const std::vector<int>& targets, std::vector<engine::SceneError>& errors) {
  const std::string at = where(lm);
  auto fail = [&](const std::string& msg) { errors.push_back({file, at, msg}); };
  // The target table sets the number of levels; the other tables are expected to match it.
  const std::size_t n = targets.size();
  if (levels.size() != n || spawns.size() != n || ridesParents.size() != n)
    fail(std::string(label) + " tables differ in length: " + std::to_string(levels.size()) +
         " levels, " + std::to_string(spawns.size()) + " spawn points, " +
         std::to_string(ridesParents.size()) + " ride parents, " + std::to_string(n) + " targets");
  // The check goes on after a length mismatch, which is why each lookup in the other tables tests
  // its index first.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string level = std::string(label) + " level " + std::to_string(i + 1);
    if (targets[i] <= 0) {
      fail(level + ": target " + std::to_string(targets[i]) + " must be above 0");
      continue;
    }
    engine::GameObject* parent = i < ridesParents.size() ? ridesParents[i] : nullptr;
    if (!parent) {
      fail(level + ": no rides parent");
      continue;
    }
    // A missing spawn point only skips the clearance test; the fare test below still runs.
    if (i < spawns.size() && spawns[i])
      checkSpawnClear(file, levelFile(i < levels.size() ? levels[i] : nullptr, label, i), level,
                      *spawns[i], *parent, errors);
    double sum = 0;
    for (const Ride* r : componentsBelow<Ride>(*parent)) sum += r->MaxFare;
    // Compares the best possible takings with the target, and a sum equal to it passes. Rides with
    // MaxFare 40 and 35.5 give 75.5, which meets a target of 75 but fails 76; the message then
    // shows 75.
    if (sum < targets[i])
      fail(level + ": its rides pay at most " + std::to_string(engine::truncToInt(sum)) +
           ", below the target " + std::to_string(targets[i]));
  }
}

// Gathers the components of all roots before checking any, because a manager and the rides it
// serves may sit under different roots.
void rule(const std::string& file, const std::vector<engine::GameObject*>& roots,
          std::vector<engine::SceneError>& errors) {
  std::vector<Ride*> rides;
  std::vector<RideManager*> managers;
  std::vector<LevelManager*> levelManagers;
  for (engine::GameObject* root : roots) {
    for (Ride* r : componentsBelow<Ride>(*root)) rides.push_back(r);
    for (RideManager* m : componentsBelow<RideManager>(*root)) managers.push_back(m);
    for (LevelManager* m : componentsBelow<LevelManager>(*root)) levelManagers.push_back(m);
  }
  for (const Ride* r : rides) checkRide(file, *r, errors);
  for (const RideManager* m : managers) checkSeats(file, *m, rides, errors);
  for (const LevelManager* lm : levelManagers) {
    checkTables(file, *lm, "classic", lm->ClassicLevels, lm->ClassicLevelsSpawnPoints,
                lm->ClassicLevelsRidesParent, lm->ClassicLevelsFareTarget, errors);
    checkTables(file, *lm, "time", lm->TimeLevels, lm->TimeLevelsSpawnPoints,
                lm->TimeLevelsRidesParent, lm->TimeLevelsFareTarget, errors);
    // The single table is optional: without targets it is not checked at all, not even for
    // differing lengths.
    if (!lm->LevelsFareTarget.empty())
      checkTables(file, *lm, "single-table", lm->Levels, lm->LevelsSpawnPoints,
                  lm->LevelsRidesParent, lm->LevelsFareTarget, errors);
  }
}

}  // namespace

// The function registered below as a validation rule; it adds to errors and leaves what is already
// there.
void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors) {
  rule(file, roots, errors);
}

namespace {
// Every build of the game validates with these rules.
const engine::RegisterValidationRule kRule(&check);
}  // namespace

}  // namespace ride_rules
