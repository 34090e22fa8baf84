// Ambient traffic. Routes are scene nodes carrying a WaypointGroup; their children, in child
// order, are the waypoints of a closed loop. The TrafficManager gives each of its cars a route
// drawn at random and a cruising speed (car i cruises at i + 5 units per second); each
// TrafficCar then loops its route for ever, moving its own node (kinematic), steering toward
// the next waypoint and stopping while another collider on a layer of its `layermask` is
// within `detectionRadius` of its position.
//
// Bad scene values are reported by `tuktuk --validate` (traffic_validation.h); at run time a
// car without a usable route or with a non-positive `turnRadius` stays where it is, with one
// warning.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/component.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

// Marks a route point. Its fields are editor drawing aids only.
class Waypoint : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Waypoint";
  Waypoint() { setHooks(0); }
  engine::Color sphereColor{1, 0, 0, 1};
  float sphereRadius = 1;
};

// On the root node of a route.
class WaypointGroup : public engine::Component {
 public:
  static constexpr const char* kTypeName = "WaypointGroup";
  WaypointGroup() { setHooks(0); }
  engine::Color LinesColor{0, 1, 0, 1};  // editor drawing only
  bool drawWaypoints = true;             // editor drawing only
  // The root's children in child order, filled when the group first becomes active. The cars
  // read the root's children themselves.
  std::vector<engine::GameObject*> wayPoints;
  engine::GameObject* myNode = nullptr;

  void Awake() override;
};

class TrafficCar : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TrafficCar";
  TrafficCar() { setHooks(kFixed); }

  engine::GameObject* WarpointGroup = nullptr;   // root node of the car's route
  std::vector<engine::GameObject*> waypoints;    // built at start, in child order
  float speed = 5;                               // current speed, units per second
  float RegularSpeed = 10;                       // cruising speed; the manager overwrites it
  float minDistance = 0.1f;                      // a waypoint is reached below this distance
  float detectionRadius = 2;                     // radius of the obstacle sphere
  float turnRadius = 2;                          // turn limit and turn rate; must be positive
  int currentWaypointIndex = 0;
  int layermask = 0;                             // layers whose colliders are obstacles
  // The latest obstacle query, nearest first, without the car's own colliders.
  std::vector<engine::Collider*> obstacles;

  // Start-up, when the car first becomes active: its waypoints from the route's children, and
  // the car on the first of them.
  void Awake() override;
  void FixedUpdate() override;
  void describe(nlohmann::json& j) const override;

  // Why the car cannot drive, or empty when it can.
  std::string problem() const;

  // How far the lane the car checks reaches beyond its sides, and behind its bumper.
  static constexpr float kWayMargin = 0.05f;
  static constexpr float kWayBehind = 0.3f;

 private:
  static constexpr float kDefaultWidth = 1.8f, kDefaultHeight = 1.5f;
  bool warned_ = false;
  bool ownCollider(const engine::Collider* c) const;
  // The nearest obstacle inside the lane ahead of the car, or nullptr.
  engine::Collider* firstInTheWay();
  // The car's body box (width, height, length), from its first solid box collider.
  engine::Vec3 ownSize();
  bool sized_ = false;
  engine::Vec3 size_{};
  std::vector<engine::Collider*> found_, inWay_;
};

class TrafficManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TrafficManager";
  TrafficManager() { setHooks(0); }

  std::vector<TrafficCar*> TrafficCars;
  engine::Random rand;
  std::vector<WaypointGroup*> waypoints;  // the routes to choose from

  // Gives every car a route drawn at random and the cruising speed i + 5.
  void SpawnTraffic();
  void Awake() override;

 private:
  bool spawned_ = false;
};
