// What the physics files share and nothing else sees: the records that tie each Rigidbody and
// Collider to its Bullet objects, the world's private state, and the small conversions between
// our math types and Bullet's. Included only by platform/engine/physics/*.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <btBulletDynamicsCommon.h>

#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"

namespace engine {

namespace detail {

inline btVector3 toBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// Broadphase groups. Triggers pair with nothing inside Bullet: their overlaps are found by our
// own pass, which also sweeps fast bodies.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;  // static colliders and kinematic bodies
constexpr int kGroupTrigger = 4;

// Tags in btCollisionObject::userIndex telling what the user pointer is.
constexpr int kTagBody = 1;
constexpr int kTagCollider = 2;

// A contact closer than this counts as touching; a pair stays touching while its manifold keeps
// any point, so resting contacts that hover around zero do not flicker.
constexpr float kTouchDistance = 0.01f;
// A kinematic body that jumps further than this in one step was placed, not moved: nothing is
// swept along the jump.
constexpr float kJumpDistance = 10.0f;
constexpr int kMaxTriggerSamples = 64;
// Up to this many triggers, a moving body part checks their boxes before asking the broadphase.
constexpr std::size_t kTriggerPrecheck = 64;

enum ShapeKind { kBox = 1, kSphere = 2, kCapsule = 3, kMesh = 4, kGround = 5 };

inline float maxAbs3(Vec3 s) {
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

inline std::uint64_t pairKey(std::uint64_t a, std::uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xFFFFFFFFu);
}

struct ColliderRec;

// Pairs by key in a sorted vector: walked in key order like a std::map, but a pair that starts
// reuses the vector's room instead of allocating a node (a steady step allocates nothing).
template <class V>
struct PairTable : std::vector<std::pair<std::uint64_t, V>> {
  using Base = std::vector<std::pair<std::uint64_t, V>>;
  using Base::erase;
  typename Base::iterator find(std::uint64_t key) {
    auto it = lower(key);
    return it != this->end() && it->first == key ? it : this->end();
  }
  V& operator[](std::uint64_t key) {
    auto it = lower(key);
    if (it == this->end() || it->first != key) it = this->insert(it, {key, V{}});
    return it->second;
  }
  void erase(std::uint64_t key) {
    auto it = find(key);
    if (it != this->end()) Base::erase(it);
  }

 private:
  typename Base::iterator lower(std::uint64_t key) {
    return std::lower_bound(this->begin(), this->end(), key,
                            [](const auto& e, std::uint64_t k) { return e.first < k; });
  }
};

struct BodyRec {
  PhysicsWorld* world = nullptr;
  Rigidbody* rb = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // compound child i is children[i]
  bool inWorld = false;
  bool structureDirty = true;
  bool active = false;
  // Settings as given to Bullet.
  bool kinematic = false;
  float mass = -1;
  bool useGravity = true;
  float drag = -1, angularDrag = -1;
  bool freezeRotation = false;
  Vec3 com{};
  // The object's world pose as we last wrote or read it; a different pose means someone moved
  // the object by hand.
  Vec3 objPos{};
  Quat objRot{};
  bool posed = false;
  bool jumped = true;  // no sweep this step
  btVector3 preVelocity{0, 0, 0};
  std::vector<std::unique_ptr<btActionInterface>> actions;
  std::vector<ColliderRec*> riders;  // standalone colliders (triggers) that move with it
  std::size_t slot = 0;              // index in the world's list of bodies
};

struct ColliderRec : public Transform::Watcher {
  PhysicsWorld* world = nullptr;
  Collider* c = nullptr;
  std::uint64_t id = 0;
  std::size_t slot = 0;  // index in the world's list of colliders
  bool dead = false;
  bool forget = false;  // its pairs go at the end of this round of removals
  // The shape and what it was built from.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  Collider::ShapeDesc desc;
  float minExtent = 1;
  bool trigger = false;
  enum class Place { None, Child, Standalone } place = Place::None;
  BodyRec* owner = nullptr;                        // the body it is part of or moves with
  std::unique_ptr<btCollisionObject> object;       // standalone colliders
  btTransform local = btTransform::getIdentity();  // in the owner's body frame (children)
  btTransform prev = btTransform::getIdentity(), cur = btTransform::getIdentity();
  bool hasPrev = false;
  bool warned = false;
  // The object's transform change stamp when its world pose was last worked out: while it
  // holds, neither the object nor an ancestor has moved or changed hands.
  std::uint64_t stamp = 0;
  bool stamped = false;
  Vec3 scale{1, 1, 1};
  bool still = false;          // this sync found it where it was
  bool queued = false;         // in the world's list of moved colliders
  bool listed = false;         // in this step's list of colliders to look at
  bool listedTrigger = false;  // in the world's list of trigger volumes
  // The Rigidbody above it as last looked up, good while no object changed parent and the
  // components did not change (a structural sync looks again).
  Rigidbody* attached = nullptr;
  std::uint64_t attachedEpoch = 0;
  // A static collider whose object moves (traffic driven by its own script) becomes a kinematic
  // Bullet body, so that what it runs into is pushed with its real speed.
  bool moving = false;
  btVector3 velocity{0, 0, 0};

  // Its object or one above it moved: the next step looks at it.
  void transformMoved() override { world->colliderChanged(*c); }

  bool sameChain() const { return stamped && stamp == c->gameObject().transform().changeStamp(); }
  void remember() {
    stamp = c->gameObject().transform().changeStamp();
    stamped = true;
  }
};

using Place = ColliderRec::Place;

// Runs a PhysicsAction inside Bullet's step.
struct ActionAdapter : public btActionInterface {
  BodyRec* rec;
  PhysicsAction* action;
  ActionAdapter(BodyRec* r, PhysicsAction* a) : rec(r), action(a) {}
  void updateAction(btCollisionWorld* world, btScalar dt) override {
    if (!rec->inWorld || rec->kinematic || !rec->body) return;
    action->step(*static_cast<btDynamicsWorld*>(world), *rec->body, dt);
  }
  void debugDraw(btIDebugDraw*) override {}
};

struct AabbCollect : public btBroadphaseAabbCallback {
  std::vector<btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

inline btTransform makeTransform(Vec3 p, Quat q) {
  return btTransform(toBt(q), toBt(p));
}

// World pose of a collider's shape from its object's transform.
inline btTransform colliderWorld(const Collider& c, Vec3 offset) {
  const Transform& t = c.gameObject().transform();
  return makeTransform(t.transformPoint(offset), t.rotation());
}

// Whether two shapes at these poses meet (touching counts); see overlap.cpp.
bool overlaps(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
              const btTransform& tb, btCollisionWorld& world);

}  // namespace detail

using detail::BodyRec;
using detail::ColliderRec;

// The world's private state.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btVector3 gravity{0, -9.81f, 0};

  // In the order they joined. A removal leaves an empty slot until the round of removals ends
  // (compact()), so removing many costs one pass.
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  bool holes = false;
  bool removing = false;                 // inside the engine's round of removals
  std::vector<ColliderRec*> forgetting;  // marked `forget`
  // Colliders whose objects (or an ancestor) moved, or whose fields were changed, since the
  // last step. Static colliders that are in neither list cost nothing per step.
  std::vector<ColliderRec*> moved;
  // Colliders looked at every step: parts of bodies, riders, and static colliders that move.
  std::vector<ColliderRec*> keep;
  // The colliders this step looks at (every one after a change of components), by slot.
  std::vector<ColliderRec*> live;
  bool fullNext = true;  // the next posed sync looks at every collider
  // Trigger volumes in the world (always standalone objects), in no particular order: a moving
  // part of a body that is not a trigger only pairs with these.
  std::vector<ColliderRec*> triggers;
  void listTrigger(ColliderRec* r, bool on) {
    if (r->listedTrigger == on) return;
    r->listedTrigger = on;
    if (on) {
      triggers.push_back(r);
    } else {
      std::erase(triggers, r);
    }
  }
  // Reused every step, so that a step in the steady state allocates nothing.
  std::vector<std::uint64_t> tested;  // trigger pairs looked at this step, sorted
  struct Touch {
    std::uint64_t key;
    ColliderRec* a;
    ColliderRec* b;
    int close = 0;  // points within the touch distance
    int points = 0;
    btVector3 point, normal;  // normal from b towards a
  };
  std::vector<Touch> touches;  // sorted by key
  detail::AabbCollect found;
  detail::AabbCollect queryFound;  // overlapSphere's
  std::vector<ColliderRec*> queryHits;
  std::vector<std::pair<float, Collider*>> queryOrder;  // overlapSphereNearestInto's
  std::vector<std::unique_ptr<ColliderRec>> graveyard;  // removed while notifying
  std::uint64_t nextId = 1;

  struct TriggerPair {
    ColliderRec* a;
    ColliderRec* b;
  };
  detail::PairTable<TriggerPair> triggerPairs;  // pairs inside each other
  struct ContactPair {
    ColliderRec* a;
    ColliderRec* b;
    bool seen;
  };
  detail::PairTable<ContactPair> contactPairs;

  enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
  struct Event {
    EventKind kind;
    ColliderRec* a;
    ColliderRec* b;
    Collision info;  // from a's side
  };
  std::vector<Event> events;
  bool delivering = false;
  // Shapes replaced during a sync; Bullet may still name them until the sync ends.
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<std::unique_ptr<btTriangleMesh>> retiredMeshes;

  // Drops the empty slots left by removals, keeping the order.
  void compact() {
    if (!holes) return;
    holes = false;
    std::erase(bodies, nullptr);
    std::erase(colliders, nullptr);
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->slot = i;
    for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->slot = i;
  }
  // Drops removed colliders from the lists above (before their records are freed).
  void dropDead() {
    auto dead = [](const ColliderRec* r) { return r->dead; };
    std::erase_if(moved, dead);
    std::erase_if(keep, dead);
    std::erase_if(live, dead);
    std::erase_if(triggers, dead);
  }
  // forgetPairs for every collider marked `forget`, in one pass over the pairs.
  void forgetMarked() {
    if (forgetting.empty()) return;
    auto marked = [](const ColliderRec* r) { return r && r->forget; };
    std::erase_if(triggerPairs,
                  [&](const auto& kv) { return marked(kv.second.a) || marked(kv.second.b); });
    std::erase_if(contactPairs,
                  [&](const auto& kv) { return marked(kv.second.a) || marked(kv.second.b); });
    for (Event& e : events)
      if (marked(e.a) || marked(e.b)) e.a = e.b = nullptr;
    for (ColliderRec* r : forgetting) r->forget = false;
    forgetting.clear();
  }
  void markForget(ColliderRec* r) {
    if (r->forget) return;
    r->forget = true;
    forgetting.push_back(r);
  }

  void forgetPairs(ColliderRec* r) {
    std::erase_if(triggerPairs,
                  [r](const auto& kv) { return kv.second.a == r || kv.second.b == r; });
    std::erase_if(contactPairs,
                  [r](const auto& kv) { return kv.second.a == r || kv.second.b == r; });
    for (Event& e : events)
      if (e.a == r || e.b == r) e.a = e.b = nullptr;
  }
};

}  // namespace engine
