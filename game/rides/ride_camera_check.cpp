// The bargaining shots, checked by `tuktuk --validate` on the file that holds the level manager
// (the gameplay scene, with the town and every level): for every RideCamera of every level, the
// tuk-tuk at the ride's pick-up pose and the waiting passengers lie inside the camera's view at
// the bargaining field of view, the camera is not inside the tuk-tuk nor swings through it on
// its way from the chase view, and nothing solid of the town (houses, landmarks, tree trunks,
// walls) stands between the camera and them. A broken shot
// would otherwise only show when a player drove up to that ride.
#include "game/rides/ride_camera_check.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level_manager.h"
#include "game/rides/ride.h"
#include "platform/base/math.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/scene_file.h"
#include "platform/vehicle/chase_camera.h"

namespace ride_camera_check {

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

void forEachObject(GameObject& obj, const std::function<bool(GameObject&)>& fn) {
  if (!fn(obj)) return;
  for (const auto& child : obj.children()) forEachObject(*child, fn);
}

// The file a level's content comes from: its root "Time_12" is levels/time_12.json.
std::string levelFile(const GameObject* root, const char* mode, std::size_t index) {
  std::string name = root ? root->name() : "";
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty()) name = std::string(mode) + "_" + std::to_string(index + 1);
  return "levels/" + name + ".json";
}

std::string at(Vec3 p) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  return buf;
}

bool movesByItself(const GameObject& o) {
  for (const auto& c : o.components()) {
    const std::string t = c->typeName();
    if (t == "Rigidbody" || t == "VehicleController" || t == "TrafficCar" || t == "FarmAnimal" ||
        t == "MovingBarrier" || t == "Character")
      return true;
  }
  return false;
}

// The solid scenery of the scene, copied into a physics world of its own so that the engine's
// ray queries answer the line-of-sight questions. Left out: trigger volumes, hidden objects,
// whatever moves by itself (the player, traffic, animals, barrier arms, passengers) and what
// is in `skip`. The town is one; each level's own scenery (its landmarks) another, as only one
// level is shown at a time.
class Scenery {
 public:
  Scenery(const std::vector<GameObject*>& roots, const std::vector<const GameObject*>& skip)
      : physics_(engine_) {
    for (GameObject* root : roots)
      forEachObject(*root, [&](GameObject& o) {
        if (!o.activeSelf() || movesByItself(o)) return false;
        for (const GameObject* s : skip)
          if (&o == s) return false;
        for (const auto& c : o.components())
          if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && !col->isTrigger)
            copy(o, *col);
        return true;
      });
  }

  // What the sphere at `p` is inside or touches, or nullptr.
  const std::string* around(Vec3 p, float radius) {
    for (engine::Collider* hit : physics_.overlapSphere(p, radius, engine::kAllLayers, false))
      for (const Copy& c : copies_)
        if (c.collider == hit) return &c.path;
    return nullptr;
  }

  // What stands between `from` and `to`, or nullptr.
  const std::string* blocker(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    float len = d.length();
    engine::RaycastHit hit;
    if (len < 1e-3f || !physics_.raycast(from, d, len, &hit)) return nullptr;
    for (const Copy& c : copies_)
      if (c.collider == hit.collider) return &c.path;
    return nullptr;
  }

 private:
  struct Copy {
    engine::Collider* collider;
    std::string path;
  };

  void copy(const GameObject& from, const engine::Collider& c) {
    GameObject* o = engine_.createObject(from.name());
    o->transform().setPosition(from.transform().position());
    o->transform().setRotation(from.transform().rotation());
    o->transform().setLocalScale(from.transform().lossyScale());
    o->setLayer(from.layer());
    engine::Collider* made = nullptr;
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) {
      auto* m = o->addComponent<engine::BoxCollider>();
      m->size = b->size;
      made = m;
    } else if (auto* s = dynamic_cast<const engine::SphereCollider*>(&c)) {
      auto* m = o->addComponent<engine::SphereCollider>();
      m->radius = s->radius;
      made = m;
    } else if (auto* k = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
      auto* m = o->addComponent<engine::CapsuleCollider>();
      m->radius = k->radius;
      m->height = k->height;
      made = m;
    } else if (auto* h = dynamic_cast<const engine::MeshCollider*>(&c)) {
      auto* m = o->addComponent<engine::MeshCollider>();
      m->vertices = h->vertices;
      m->triangles = h->triangles;
      made = m;
    } else if (dynamic_cast<const engine::GroundCollider*>(&c)) {
      made = o->addComponent<engine::GroundCollider>();
    }
    if (!made) return;
    made->center = c.center;
    copies_.push_back({made, from.path()});
  }

  engine::Engine engine_;
  engine::PhysicsWorld physics_;
  std::vector<Copy> copies_;
};

// A point in the camera's frame: x right, y up, z ahead.
bool inView(Vec3 camPos, Quat camRot, Vec3 p, float* outside) {
  Vec3 l = camRot.inverse() * (p - camPos);
  const float ty = std::tan(kFieldOfView * 0.5f * engine::kDeg2Rad);
  const float tx = ty * kAspect;
  if (l.z < kNearClip) {
    *outside = 90;
    return false;
  }
  float ax = std::atan(std::fabs(l.x) / l.z) - std::atan(tx);
  float ay = std::atan(std::fabs(l.y) / l.z) - std::atan(ty);
  *outside = std::max(ax, ay) * engine::kRad2Deg;
  return std::fabs(l.x) <= l.z * tx && std::fabs(l.y) <= l.z * ty;
}

struct Mode {
  const char* label;
  const std::vector<GameObject*>& levels;
  const std::vector<GameObject*>& ridesParents;
};

// Where the chase camera stands when the vehicle is at `pose` (behind it, up), the start of the
// swing to the bargaining view.
struct Chase {
  float distance = 9, height = 2.4f;
};

// Whether a point is inside the tuk-tuk's box at `pose`, grown by the near clip.
bool insideVehicle(const engine::Transform& pose, Vec3 p) {
  Vec3 l = pose.rotation().inverse() * (p - pose.position()) - kVehicleCentre;
  return std::fabs(l.x) < kVehicleHalf.x + kNearClip &&
         std::fabs(l.y) < kVehicleHalf.y + kNearClip && std::fabs(l.z) < kVehicleHalf.z + kNearClip;
}

// What a ride's camera looks past: the town and the ride's own level.
struct Sight {
  Scenery& town;
  Scenery& level;
  const std::string* around(Vec3 p, float radius) {
    const std::string* in = town.around(p, radius);
    return in ? in : level.around(p, radius);
  }
  const std::string* blocker(Vec3 from, Vec3 to) {
    const std::string* b = town.blocker(from, to);
    return b ? b : level.blocker(from, to);
  }
};

void checkRide(const std::string& file, const std::string& lf, const Ride& ride, Sight& scenery,
               const Chase& chase, std::vector<engine::SceneError>& errors) {
  if (!ride.RideCamera || !ride.TukTukStartPosition) return;  // the ride rules report these
  const std::string where = ride.gameObject().path() + "#Ride";
  const std::string name = ride.gameObject().name();
  auto fail = [&](const std::string& msg) {
    errors.push_back({file, where, lf + ": " + name + ": " + msg});
  };
  const Vec3 cam = ride.RideCamera->transform().position();
  const Quat rot = ride.RideCamera->transform().rotation();
  const engine::Transform& pose = ride.TukTukStartPosition->transform();

  // The tuk-tuk's box at the pick-up pose, roof included: the camera is not in it, nor does its
  // one-second swing there from the chase view (a straight move) pass through it.
  if (const std::string* in = scenery.around(cam, kNearClip))
    fail("RideCamera at " + at(cam) + " is inside " + *in);
  if (insideVehicle(pose, cam)) {
    fail("RideCamera at " + at(cam) + " is inside the tuk-tuk at its pick-up pose " +
         at(pose.position()));
  } else {
    Vec3 f = pose.forward();
    Vec3 back = Vec3{f.x, 0, f.z}.normalized() * -chase.distance;
    Vec3 from = pose.position() + back + Vec3{0, chase.height, 0};
    for (int i = 1; i < 64; ++i) {
      Vec3 p = from + (cam - from) * (static_cast<float>(i) / 64);
      if (insideVehicle(pose, p)) {
        fail("the camera's swing from the chase view at " + at(from) + " to the RideCamera at " +
             at(cam) + " passes through the tuk-tuk at " + at(pose.position()));
        break;
      }
    }
  }
  float worst = -90;
  for (int i = 0; i < 8; ++i) {
    Vec3 corner{(i & 1) ? kVehicleHalf.x : -kVehicleHalf.x,
                (i & 2) ? kVehicleHalf.y : -kVehicleHalf.y,
                (i & 4) ? kVehicleHalf.z : -kVehicleHalf.z};
    float out = 0;
    if (!inView(cam, rot, pose.transformPoint(kVehicleCentre + corner), &out))
      worst = std::max(worst, out);
  }
  if (worst > -90) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "the tuk-tuk at its pick-up pose %s is not inside the RideCamera's view "
                  "(%.1f degrees outside the %.0f-degree view)",
                  at(pose.position()).c_str(), static_cast<double>(worst),
                  static_cast<double>(kFieldOfView));
    fail(buf);
  }
  for (std::size_t i = 0; i < ride.RideStartCharacterPositions.size(); ++i) {
    const GameObject* p = ride.RideStartCharacterPositions[i];
    if (!p) continue;
    float out = 0;
    Vec3 feet = p->transform().position();
    if (!inView(cam, rot, feet, &out) ||
        !inView(cam, rot, feet + Vec3{0, kPassengerHeight, 0}, &out))
      fail("passenger " + std::to_string(i) + " waiting at " + at(feet) +
           " is not inside the RideCamera's view");
  }

  // Nothing solid between the camera and the tuk-tuk (its middle and its roof), nor the
  // passengers.
  struct Sight {
    std::string what;
    Vec3 p;
  };
  std::vector<Sight> sights{
      {"the tuk-tuk", pose.transformPoint(kVehicleCentre)},
      {"the tuk-tuk's roof", pose.transformPoint(kVehicleCentre + Vec3{0, kVehicleHalf.y, 0})}};
  for (std::size_t i = 0; i < ride.RideStartCharacterPositions.size(); ++i)
    if (const GameObject* p = ride.RideStartCharacterPositions[i])
      sights.push_back({"passenger " + std::to_string(i),
                        p->transform().position() + Vec3{0, kPassengerHeight * 0.7f, 0}});
  for (const Sight& s : sights)
    if (const std::string* b = scenery.blocker(cam, s.p)) {
      fail("the line of sight from the RideCamera at " + at(cam) + " to " + s.what + " at " +
           at(s.p) + " is blocked by " + *b);
      break;
    }
}

void rule(const std::string& file, const std::vector<GameObject*>& roots,
          std::vector<engine::SceneError>& errors) {
  std::vector<LevelManager*> managers;
  Chase chase;
  bool chaseSeen = false;
  for (GameObject* root : roots)
    forEachObject(*root, [&](GameObject& o) {
      for (const auto& c : o.components()) {
        if (auto* lm = dynamic_cast<LevelManager*>(c.get())) managers.push_back(lm);
        if (auto* cc = dynamic_cast<vehicle::ChaseCamera*>(c.get()); cc && !chaseSeen) {
          chase = {cc->distance, cc->height};
          chaseSeen = true;
        }
      }
      return true;
    });
  for (LevelManager* lm : managers) {
    const Mode modes[] = {{"classic", lm->ClassicLevels, lm->ClassicLevelsRidesParent},
                          {"time", lm->TimeLevels, lm->TimeLevelsRidesParent}};
    std::vector<const GameObject*> levelRoots;
    for (const Mode& m : modes) {
      for (const GameObject* g : m.levels)
        if (g) levelRoots.push_back(g);
      for (const GameObject* g : m.ridesParents)
        if (g) levelRoots.push_back(g);
    }
    Scenery town(roots, levelRoots);
    for (const Mode& m : modes)
      for (std::size_t i = 0; i < m.ridesParents.size(); ++i) {
        GameObject* parent = m.ridesParents[i];
        if (!parent) continue;
        GameObject* root = i < m.levels.size() ? m.levels[i] : nullptr;
        const std::string lf = levelFile(root, m.label, i);
        // The level's own scenery: what it holds beside its rides (shown with the level).
        std::vector<GameObject*> own;
        if (root)
          for (const auto& child : root->children()) own.push_back(child.get());
        Scenery level(own, {parent});
        Sight sight{town, level};
        forEachObject(*parent, [&](GameObject& o) {
          if (auto* ride = o.getComponent<Ride>()) {
            checkRide(file, lf, *ride, sight, chase, errors);
            return false;
          }
          return true;
        });
      }
  }
}

}  // namespace

void check(const std::string& file, const std::vector<GameObject*>& roots,
           std::vector<engine::SceneError>& errors) {
  rule(file, roots, errors);
}

namespace {
const engine::RegisterValidationRule kRule(&check);
}  // namespace

}  // namespace ride_camera_check
