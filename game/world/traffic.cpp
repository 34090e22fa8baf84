#include "game/world/traffic.h"

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"

using engine::Quat;
using engine::Vec3;

namespace {

// Unsigned angle between two directions, in degrees; 0 when either is (nearly) zero.
float unsignedAngle(Vec3 a, Vec3 b) {
  double la = a.length(), lb = b.length();
  // Avoids dividing by zero below, for example when a car stands exactly on its waypoint.
  if (la * lb < 1e-15) return 0;
  double c = static_cast<double>(engine::dot(a, b)) / (la * lb);
  // Rounding can push the cosine of two parallel directions just past 1, where acos would return
  // NaN.
  c = c < -1 ? -1 : (c > 1 ? 1 : c);
  return static_cast<float>(std::acos(c) * 57.29577951308232);
}

}  // namespace

// --- WaypointGroup ---------------------------------------------------------------------------

void WaypointGroup::Awake() {
  myNode = &gameObject();
  wayPoints.clear();
  for (const auto& ch : gameObject().children()) wayPoints.push_back(ch.get());
}

// --- TrafficCar ------------------------------------------------------------------------------

void TrafficCar::Awake() {
  // Entries stored in the scene are dropped, so the list mirrors the route's children. Without a
  // route it stays empty and FixedUpdate leaves the car where it is.
  waypoints.clear();
  if (WarpointGroup) {
    for (const auto& ch : WarpointGroup->children()) waypoints.push_back(ch.get());
  }
  // currentWaypointIndex is not touched here. When it is 0, the first step measures a distance of
  // 0, counts the waypoint as reached and heads for the next one.
  if (!waypoints.empty()) transform().setPosition(waypoints[0]->transform().position());
}

std::string TrafficCar::problem() const {
  if (!WarpointGroup) return "has no route (WarpointGroup is not set)";
  // Before Awake the list is empty even for a good route, so the node's own child count has to be
  // zero as well.
  if (waypoints.empty() && WarpointGroup->childCount() == 0)
    return "route " + WarpointGroup->name() + " has no waypoints";
  // Written as a negated comparison so that NaN is rejected too.
  if (!(turnRadius > 0)) return "turnRadius must be positive";
  return "";
}

engine::Collider* TrafficCar::firstInTheWay() {
  if (obstacles.empty()) return nullptr;
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(engine());
  if (!world) return nullptr;
  // The lane ahead: the car's own width (a little more), from just behind the bumper to the end
  // of the detection sphere, from the road to the roof.
  const Vec3 size = ownSize();
  const float halfWidth = size.x / 2 + kWayMargin;
  const float back = kWayBehind, ahead = detectionRadius;
  const engine::Transform& t = transform();
  const Vec3 centre = t.position() + t.forward() * ((ahead - back) / 2) + Vec3{0, size.y / 2, 0};
  world->overlapBoxInto(centre, {halfWidth, size.y / 2, (ahead + back) / 2}, t.rotation(),
                        &inWay_, static_cast<std::uint32_t>(layermask));
  for (engine::Collider* c : obstacles)
    for (const engine::Collider* w : inWay_)
      if (w == c) return c;
  return nullptr;
}

Vec3 TrafficCar::ownSize() {
  if (!sized_) {
    sized_ = true;
    size_ = {kDefaultWidth, kDefaultHeight, 0};
    if (auto* b = gameObject().getComponentInChildren<engine::BoxCollider>(true)) {
      Vec3 s = b->gameObject().transform().lossyScale();
      size_ = {std::abs(b->size.x * s.x), std::abs(b->size.y * s.y), std::abs(b->size.z * s.z)};
    }
  }
  return size_;
}

// Colliders on the car's child nodes count as its own, so its body parts do not stop it.
bool TrafficCar::ownCollider(const engine::Collider* c) const {
  const engine::GameObject& mine = gameObject();
  const engine::GameObject& theirs = c->gameObject();
  return &theirs == &mine || mine.isAncestorOf(&theirs);
}

void TrafficCar::FixedUpdate() {
  if (waypoints.empty() || !(turnRadius > 0)) {
    if (!warned_) {
      warned_ = true;
      std::string why = problem();
      if (why.empty()) why = "has no waypoints";
      engine::log::warning("TrafficCar " + gameObject().path() + " " + why + "; it stays still");
    }
    return;
  }
  const float dt = engine().time().fixedDeltaTime();
  engine::Transform& t = transform();
  Vec3 pos = t.position();

  // 1. Obstacles in the detection sphere, nearest first. The car's own body always touches
  //    the sphere round its front bumper; it is never an obstacle.
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(engine());
  obstacles.clear();
  bool ownInRange = false;
  if (world) {
    world->overlapSphereNearestInto(pos, detectionRadius, &found_, nullptr,
                                    static_cast<std::uint32_t>(layermask));
    for (engine::Collider* c : found_) {
      if (ownCollider(c))
        ownInRange = true;
      else
        obstacles.push_back(c);
    }
  }

  // 2. Speed: the nearest obstacle in the car's way stops it; what only stands beside it (a
  //    car in the other lane, a tuk-tuk at the kerb) or nothing at all lets it pull away again,
  //    gradually when it was held. Nothing in range at all: cruising speed at once.
  if (obstacles.empty() && !ownInRange) {
    speed = RegularSpeed;
  } else if (firstInTheWay() != nullptr) {
    speed = 0;
  } else {
    speed = speed + (RegularSpeed - speed) * engine::clamp01(dt * 5);
  }

  // 3. Waypoint reached?
  if (currentWaypointIndex < 0 || currentWaypointIndex >= static_cast<int>(waypoints.size()))
    currentWaypointIndex = 0;
  float d = engine::distance(pos, waypoints[currentWaypointIndex]->transform().position());
  if (d < minDistance) {
    currentWaypointIndex = (currentWaypointIndex + 1) % static_cast<int>(waypoints.size());
  }

  // 4. Heading target: look along the way to the waypoint, then yaw further right by the
  //    current heading error, at most turnRadius / d radians.
  Vec3 dir = waypoints[currentWaypointIndex]->transform().position() - pos;
  float angle = unsignedAngle(dir, t.forward());
  float maxAngle = engine::clampf(d > 0 ? turnRadius / d * 57.29578f : 90.0f, 0, 90);
  Quat target = Quat::lookRotation(dir, {0, 1, 0}) *
                Quat::angleAxis(engine::clampf(angle, 0, maxAngle), {0, 1, 0});

  // 5. Turn.
  t.setRotation(engine::slerp(t.rotation(), target, engine::clamp01(dt * speed / turnRadius)));

  // 6. Move along the new forward axis.
  t.setPosition(pos + t.forward() * (engine().time().smoothDeltaTime() * speed));
}

void TrafficCar::describe(nlohmann::json& j) const {
  j["traffic_speed"] = speed;
  j["traffic_waypoint"] = currentWaypointIndex;
  j["traffic_obstacles"] = obstacles.size();
}

// --- TrafficManager --------------------------------------------------------------------------

void TrafficManager::Awake() {
  // Headless runs repeat exactly: the generator is seeded from the run's shared random numbers
  // (--seed); in the window from the clock.
  if (engine::Device::headless()) {
    rand.seed(static_cast<std::uint64_t>(engine().random().rangeInt(0, 0x7fffffff)));
  } else {
    rand.seed(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  if (!spawned_) {
    spawned_ = true;
    SpawnTraffic();
  }
}

void TrafficManager::SpawnTraffic() {
  if (waypoints.empty()) {
    engine::log::warning("TrafficManager " + gameObject().path() +
                         " has no routes; its cars keep the routes set in the scene");
  }
  for (std::size_t i = 0; i < TrafficCars.size(); ++i) {
    TrafficCar* car = TrafficCars[i];
    if (!car) continue;
    // The object is off while its fields change, so a car that has not yet been active runs its
    // Awake at the setActive(true) below, with the new route in place.
    car->gameObject().setActive(false);
    if (!waypoints.empty()) {
      int r = rand.rangeInt(0, static_cast<int>(waypoints.size()));
      WaypointGroup* g = waypoints[static_cast<std::size_t>(r)];
      // An unset entry in the route list clears the car's route instead of keeping the one from
      // the scene.
      car->WarpointGroup = g ? &g->gameObject() : nullptr;
    }
    // The index counts unset slots too: the car in slot 3 gets speed 8 even when slot 2 is empty.
    car->RegularSpeed = static_cast<float>(i) + 5;
    car->gameObject().setActive(true);
  }
}

// --- registration ----------------------------------------------------------------------------

static engine::TypeRegistrar<Waypoint> regWaypoint("Waypoint", [](auto& t) {
  t.field("sphereColor", &Waypoint::sphereColor).field("sphereRadius", &Waypoint::sphereRadius);
});
static engine::TypeRegistrar<WaypointGroup> regWaypointGroup("WaypointGroup", [](auto& t) {
  t.field("LinesColor", &WaypointGroup::LinesColor)
      .field("drawWaypoints", &WaypointGroup::drawWaypoints)
      .field("wayPoints", &WaypointGroup::wayPoints)
      .field("myNode", &WaypointGroup::myNode);
});
static engine::TypeRegistrar<TrafficCar> regTrafficCar("TrafficCar", [](auto& t) {
  t.field("WarpointGroup", &TrafficCar::WarpointGroup)
      .field("waypoints", &TrafficCar::waypoints)
      .field("speed", &TrafficCar::speed)
      .field("RegularSpeed", &TrafficCar::RegularSpeed)
      .field("minDistance", &TrafficCar::minDistance)
      .field("detectionRadius", &TrafficCar::detectionRadius)
      .field("turnRadius", &TrafficCar::turnRadius)
      .field("currentWaypointIndex", &TrafficCar::currentWaypointIndex)
      .field("layermask", &TrafficCar::layermask)
      .field("obstacles", &TrafficCar::obstacles);
});
static engine::TypeRegistrar<TrafficManager> regTrafficManager("TrafficManager", [](auto& t) {
  t.field("TrafficCars", &TrafficManager::TrafficCars)
      .field("waypoints", &TrafficManager::waypoints)
      .op("SpawnTraffic", &TrafficManager::SpawnTraffic);
});
