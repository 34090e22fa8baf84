/*
 * Picks the waiting fare closest to the player and shows it by a minimap marker on that ride's
 * first passenger. The functions walk the object tree below the rides parent and keep no state of
 * their own. The enabled marker is the record: marking clears the old one first, and the lookup
 * reads back which one is on.
 */
#include "game/rides/ride_guide.h"

#include <functional>
#include <limits>
#include <vector>

#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_start_point.h"
#include "platform/engine/object.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/roads/road_graph.h"

namespace ride_guide {

namespace {

void forEachRide(engine::GameObject& o, const std::function<void(Ride&)>& fn) {
  if (Ride* r = o.getComponent<Ride>()) fn(*r);
  for (const auto& c : o.children()) forEachRide(*c, fn);
}

engine::GameObject* caller(Ride& r) {
  if (r.Characters.empty() || !r.Characters[0]) return nullptr;
  return &r.Characters[0]->gameObject();
}

minimap::MinimapMarker* markerOn(engine::GameObject& o) {
  if (auto* m = o.getComponent<minimap::MinimapMarker>(); m && m->icon == kIcon) return m;
  return nullptr;
}

// Still to be taken: not started, its start point there to drive into.
bool waiting(Ride& r) {
  // RideStartPoint deactivates its own object when bargaining starts, so a ride being bargained no
  // longer counts as waiting. Requiring a caller here lets markNearest dereference it unchecked.
  return !r.hasStarted() && r.PassengerCollider &&
         r.PassengerCollider->gameObject().activeInHierarchy() && caller(r);
}

}  // namespace

void clear(engine::GameObject* ridesParent) {
  if (!ridesParent) return;
  forEachRide(*ridesParent, [](Ride& r) {
    if (engine::GameObject* c = caller(r))
      if (minimap::MinimapMarker* m = markerOn(*c)) m->setEnabled(false);
  });
}

Ride* marked(engine::GameObject* ridesParent) {
  Ride* found = nullptr;
  if (!ridesParent) return nullptr;
  forEachRide(*ridesParent, [&](Ride& r) {
    if (engine::GameObject* c = caller(r))
      if (minimap::MinimapMarker* m = markerOn(*c); m && m->enabled()) found = &r;
  });
  return found;
}

Ride* markNearest(engine::GameObject* ridesParent, engine::Vec3 from) {
  clear(ridesParent);
  if (!ridesParent) return nullptr;
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  Ride* best = nullptr;
  float bestLength = std::numeric_limits<float>::max();
  forEachRide(*ridesParent, [&](Ride& r) {
    if (!waiting(r)) return;
    const engine::Vec3 to = r.PassengerCollider->transform().position();
    float length = roads::groundDistance(from, to);
    if (graph) {
      // A ride without a road route still competes by its straight distance, so a 300 m route
      // beats a 400 m straight line. On a tie the ride found first stays.
      roads::RoadPath way = graph->shortestPath(from, to);
      if (way.found) length = way.length;
    }
    if (length < bestLength) {
      bestLength = length;
      best = &r;
    }
  });
  if (!best) return nullptr;
  engine::GameObject& c = *caller(*best);
  minimap::MinimapMarker* m = markerOn(c);
  // A marker that clear has disabled is used again, so its look is set only on creation.
  if (!m) {
    m = c.addComponent<minimap::MinimapMarker>();
    m->icon = kIcon;
    m->color = kColor;
    m->size = kSize;
  }
  m->setEnabled(true);
  return best;
}

}  // namespace ride_guide
