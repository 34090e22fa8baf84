/*
 * Walks the object trees under the given roots and appends an error for each traffic or barrier
 * setting that breaks a rule. Managers are checked first, because the cars they list are collected
 * in a set that later decides whether a car without a route is an error. A constant at the end
 * registers the check during static initialisation.
 */
#include "game/world/world_validation.h"

#include <functional>
#include <set>

#include "game/world/farm_world.h"
#include "game/world/traffic.h"
#include "platform/engine/object.h"

namespace world_rules {

namespace {

void forEachObject(engine::GameObject& obj, const std::function<void(engine::GameObject&)>& fn) {
  fn(obj);
  for (const auto& child : obj.children()) forEachObject(*child, fn);
}

// Visits a parent before its children, and dynamic_cast also matches derived types. The roots are
// dereferenced, so none may be null.
template <class T>
std::vector<T*> componentsBelow(const std::vector<engine::GameObject*>& roots) {
  std::vector<T*> out;
  for (engine::GameObject* root : roots) {
    forEachObject(*root, [&](engine::GameObject& o) {
      for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
  }
  return out;
}

std::string where(const engine::Component& c) {
  return c.gameObject().path() + "#" + c.typeName();
}

}  // namespace

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors) {
  std::set<const TrafficCar*> managed;
  for (const TrafficManager* m : componentsBelow<TrafficManager>(roots)) {
    if (m->waypoints.empty())
      errors.push_back({file, where(*m), "the TrafficManager has no routes (waypoints is empty)"});
    for (std::size_t i = 0; i < m->waypoints.size(); ++i) {
      const WaypointGroup* g = m->waypoints[i];
      if (!g) {
        // An unset route has no object to name, so the error points at the manager and gives the
        // index.
        errors.push_back({file, where(*m), "route " + std::to_string(i) + " is not set"});
      } else if (g->gameObject().childCount() == 0) {
        errors.push_back({file, where(*g), "the route has no waypoints"});
      }
    }
    for (const TrafficCar* c : m->TrafficCars) {
      if (!c) errors.push_back({file, where(*m), "a traffic car is not set"});
      // A null may enter the set too; it has no effect, because the lookup below uses only cars
      // that exist.
      managed.insert(c);
    }
  }
  for (const TrafficCar* c : componentsBelow<TrafficCar>(roots)) {
    if (!(c->turnRadius > 0))
      errors.push_back(
          {file, where(*c),
           "turnRadius must be positive (it is " + std::to_string(c->turnRadius) + ")"});
    if (c->WarpointGroup && c->WarpointGroup->childCount() == 0)
      errors.push_back(
          {file, where(*c), "its route " + c->WarpointGroup->name() + " has no waypoints"});
    // A listed car may lack a route, since its manager assigns one at run time; a manager without
    // routes has its own error above.
    if (!c->WarpointGroup && !managed.count(c))
      errors.push_back({file, where(*c), "the car has no route and no TrafficManager drives it"});
  }
  for (const MovingBarrier* b : componentsBelow<MovingBarrier>(roots))
    if (!b->Moving_Stand) errors.push_back({file, where(*b), "Moving_Stand (the arm) is not set"});
}

namespace {
const engine::RegisterValidationRule kRule(&check);
}  // namespace

}  // namespace world_rules
