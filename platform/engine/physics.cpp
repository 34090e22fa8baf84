/*
 * Mirrors the scene's rigid bodies and colliders into a Bullet world, steps it, and reports
 * touches and trigger overlaps back to components. Components register a record when they wake;
 * sync later compares each record with its component and applies the differences to Bullet. One
 * step syncs, simulates, writes dynamic poses back to the objects, finds trigger and contact
 * changes, and delivers the queued events last, so handlers run when no detection loop is active.
 * Ray and sphere queries walk Bullet's broadphase but test the shapes here. Records, keyed by
 * ascending id, are the state that all of this shares.
 */
#include "platform/engine/physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {

btVector3 toBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 fromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Quat fromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// Broadphase groups. Triggers pair with nothing inside Bullet: their overlaps are found by our
// own pass, which also sweeps fast bodies.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;  // static colliders and kinematic bodies
constexpr int kGroupTrigger = 4;

// Tags in btCollisionObject::userIndex telling what the user pointer is.
constexpr int kTagBody = 1;
// The tag decides the cast of the user pointer: a body leads to a BodyRec, a collider to a
// ColliderRec. A static collider that has begun to move is a btRigidBody in Bullet but keeps the
// collider tag, so test the tag and not the Bullet type.
constexpr int kTagCollider = 2;

// A contact closer than this counts as touching; a pair stays touching while its manifold keeps
// any point, so resting contacts that hover around zero do not flicker.
constexpr float kTouchDistance = 0.01f;
// A kinematic body that jumps further than this in one step was placed, not moved: nothing is
// swept along the jump.
constexpr float kJumpDistance = 10.0f;
// Upper bound on overlap tests for one pair in one step, however far the pair travelled. Beyond it
// the samples lie further apart than half the thinner shape.
constexpr int kMaxTriggerSamples = 64;

// Stored as the first value of a ShapeDesc, so a change of kind alone makes two descriptions
// differ and has the shape rebuilt.
enum ShapeKind { kBox = 1, kSphere = 2, kCapsule = 3, kMesh = 4, kGround = 5 };

float maxAbs3(Vec3 s) {
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Gives the same key for a pair in either order: ids 7 and 3 both ways give 3 in the upper half
// and 7 in the lower. Keys stay distinct as long as ids fit in 32 bits.
std::uint64_t pairKey(std::uint64_t a, std::uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xFFFFFFFFu);
}

}  // namespace

namespace detail {

struct ColliderRec;

// What Bullet holds for one Rigidbody. The body keeps a single compound shape for its whole life;
// colliders below the Rigidbody come and go as children of that compound. The settings kept here
// are the last ones applied, and sync compares them with the component to see what changed.
struct BodyRec {
  PhysicsWorld* world = nullptr;
  Rigidbody* rb = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // compound child i is children[i]
  bool inWorld = false;
  // Set whenever the child list, a child's shape or the centre of mass changes. The next sync then
  // empties the compound and fills it again from the child list, which restores the match between
  // compound index and list index.
  bool structureDirty = true;
  bool active = false;
  // Settings as given to Bullet.
  bool kinematic = false;
  // Minus one matches no mass that sync can compute, since that is at least 0.001, so the settings
  // are applied at the next sync. setGravity writes the same value to force this for bodies
  // already set up.
  float mass = -1;
  bool useGravity = true;
  float drag = -1, angularDrag = -1;
  bool freezeRotation = false;
  // Centre of mass in the object's frame. Bullet puts a body's origin at its centre of mass, so
  // poses are shifted by this on the way in and back on the way out. With (0, -0.5, 0) and an
  // upright object at height 2, the Bullet frame is at height 1.5, and a collider at the object's
  // origin sits at +0.5 in that frame.
  Vec3 com{};
  // The object's world pose as we last wrote or read it; a different pose means someone moved
  // the object by hand.
  Vec3 objPos{};
  Quat objRot{};
  bool posed = false;
  bool jumped = true;  // no sweep this step
  // Velocity before the solver ran. Collision events report it, because by the time contacts are
  // read the solver has already changed the body's velocity.
  btVector3 preVelocity{0, 0, 0};
  std::vector<std::unique_ptr<btActionInterface>> actions;
};

// What Bullet holds for one Collider. It has three states: out of the world, a child of a body's
// compound (no Bullet object of its own), or standalone with its own object. Triggers below a
// Rigidbody are standalone too, but have an owner whose movement they follow.
struct ColliderRec {
  PhysicsWorld* world = nullptr;
  Collider* c = nullptr;
  std::uint64_t id = 0;
  bool dead = false;
  // The shape and what it was built from.
  std::unique_ptr<btCollisionShape> shape;
  // The triangle shape refers to this data without owning it, so both have to be kept, and
  // retired, together.
  std::unique_ptr<btTriangleMesh> mesh;
  Collider::ShapeDesc desc;
  // Thinnest width of the shape. detectTriggers uses it to decide how finely a movement has to be
  // sampled so that the pair does not pass through each other between two tests.
  float minExtent = 1;
  bool trigger = false;
  enum class Place { None, Child, Standalone } place = Place::None;
  BodyRec* owner = nullptr;                        // the body it is part of or moves with
  std::unique_ptr<btCollisionObject> object;       // standalone colliders
  // Kept apart from the compound's own copy so that sync can compare against it, and so that
  // queries and trigger tests can place the child without going through the compound.
  btTransform local = btTransform::getIdentity();  // in the owner's body frame (children)
  btTransform prev = btTransform::getIdentity(), cur = btTransform::getIdentity();
  // False after a change of place or shape. The next step then takes the current pose as the
  // previous one, so nothing is swept from where the collider used to be.
  bool hasPrev = false;
  bool warned = false;
  // The local poses of the object and its ancestors when its world pose was last worked out:
  // while they hold, a static collider has neither moved nor changed hands.
  struct Link {
    const GameObject* obj;
    Vec3 p;
    Quat r;
    Vec3 s;
  };
  std::vector<Link> chain;
  Vec3 scale{1, 1, 1};
  bool still = false;  // this sync found it where it was
  // A static collider whose object moves (traffic driven by its own script) becomes a kinematic
  // Bullet body, so that what it runs into is pushed with its real speed.
  bool moving = false;
  btVector3 velocity{0, 0, 0};

  // Compares the stored links with the live ancestors, from the object up to the root. A different
  // object, a changed local pose, or a shorter or longer chain makes it false. An empty chain, as
  // in a new record, also gives false, so a collider is placed at least once before it can be
  // skipped.
  bool sameChain() const {
    std::size_t i = 0;
    for (const GameObject* o = &c->gameObject(); o; o = o->parent(), ++i) {
      if (i >= chain.size()) return false;
      const Link& l = chain[i];
      const Transform& t = o->transform();
      if (l.obj != o || !(l.p == t.localPosition()) || !(l.r == t.localRotation()) ||
          !(l.s == t.localScale()))
        return false;
    }
    return i == chain.size();
  }
  void remember() {
    chain.clear();
    for (const GameObject* o = &c->gameObject(); o; o = o->parent()) {
      const Transform& t = o->transform();
      chain.push_back({o, t.localPosition(), t.localRotation(), t.localScale()});
    }
  }
};

}  // namespace detail

using detail::BodyRec;
using detail::ColliderRec;
using Place = detail::ColliderRec::Place;

namespace {

// Runs a PhysicsAction inside Bullet's step.
struct ActionAdapter : public btActionInterface {
  // The adapter points back at the record and is owned by it; the action itself stays with whoever
  // added it. BodyRec::actions is filled by addAction alone and holds nothing but adapters, which
  // is what makes the static casts elsewhere valid.
  BodyRec* rec;
  PhysicsAction* action;
  ActionAdapter(BodyRec* r, PhysicsAction* a) : rec(r), action(a) {}
  void updateAction(btCollisionWorld* world, btScalar dt) override {
    // Actions stay registered with Bullet while their body is hidden or kinematic, so they have to
    // be held back here and not by removing them.
    if (!rec->inWorld || rec->kinematic || !rec->body) return;
    action->step(*static_cast<btDynamicsWorld*>(world), *rec->body, dt);
  }
  void debugDraw(btIDebugDraw*) override {}
};

// Records only that Bullet reported a contact; depth and position are of no interest to the
// overlap tests.
struct AnyContact : public btCollisionWorld::ContactResultCallback {
  bool hit = false;
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    hit = true;
    return 0;
  }
};

struct AabbCollect : public btBroadphaseAabbCallback {
  std::vector<btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

btTransform makeTransform(Vec3 p, Quat q) {
  return btTransform(toBt(q), toBt(p));
}

// Pose of `obj` relative to `ancestor`'s unscaled frame, from the local transforms (so that a
// child collider's place in its body does not drift with rounding as the body moves).
void relativePose(const GameObject& obj, const GameObject& ancestor, Vec3* pos, Quat* rot,
                  Vec3* scale) {
  // Folds the chain from the object upwards, applying each parent's scale, rotation and offset to
  // what has been gathered so far. The ancestor's own scale comes last, because the body frame has
  // none: a child at local (1, 0, 0) below a body scaled by 2 ends at (2, 0, 0).
  Vec3 p{};
  Quat r{};
  Vec3 s{1, 1, 1};
  for (const GameObject* o = &obj; o && o != &ancestor; o = o->parent()) {
    const Transform& t = o->transform();
    p = t.localPosition() + t.localRotation() * Vec3::scaled(t.localScale(), p);
    r = t.localRotation() * r;
    s = Vec3::scaled(t.localScale(), s);
  }
  Vec3 as = ancestor.transform().lossyScale();
  *pos = Vec3::scaled(as, p);
  *rot = r.normalized();
  *scale = Vec3::scaled(as, s);
}

bool sameTransform(const btTransform& a, const btTransform& b, float eps) {
  if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  // The absolute dot product makes q and -q count as equal, since both describe the same rotation.
  return std::fabs(std::fabs(qa.dot(qb)) - 1) < eps * eps;
}

// --- Overlap tests ---------------------------------------------------------------------
// Triggers and sphere queries only need to know whether two shapes meet, not how deep: the
// common pairs are solved directly, other convex pairs by GJK alone (no penetration depth, which
// is what makes Bullet's contact tests slow on deep overlaps), and meshes by Bullet's contacts.

btVector3 closestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  // A segment of no length would divide by zero, so its start point is taken. Otherwise the
  // parameter is clamped, so points past an end map to that end.
  btScalar t = len2 > 0 ? btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : 0;
  return a + ab * t;
}

// Ends of the inner segment, which are the centres of the two round caps. Bullet's half height
// leaves the caps out, so the caller has to add the radius.
void capsuleSegment(const btCapsuleShape& c, const btTransform& t, btVector3* a, btVector3* b) {
  btVector3 axis(0, 0, 0);
  axis[c.getUpAxis()] = c.getHalfHeight();
  *a = t * axis;
  *b = t * -axis;
}

bool sphereBox(const btVector3& centre, btScalar r, const btBoxShape& box, const btTransform& tb) {
  btVector3 local = tb.invXform(centre);
  btVector3 h = box.getHalfExtentsWithMargin();
  btVector3 clamped(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()),
                    btClamped(local.z(), -h.z(), h.z()));
  return (local - clamped).length2() <= r * r;
}

// Separating axis test: two boxes are apart exactly when some axis among their face normals and
// the cross products of their edges shows a gap. The first such axis ends the test. Boxes that
// just touch count as overlapping.
bool boxBox(const btBoxShape& a, const btTransform& ta, const btBoxShape& b,
            const btTransform& tb) {
  btVector3 ha = a.getHalfExtentsWithMargin(), hb = b.getHalfExtentsWithMargin();
  btMatrix3x3 ra = ta.getBasis(), rb = tb.getBasis();
  btVector3 d = tb.getOrigin() - ta.getOrigin();
  btVector3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = ra.getColumn(i);
  for (int i = 0; i < 3; ++i) axes[n++] = rb.getColumn(i);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      btVector3 c = ra.getColumn(i).cross(rb.getColumn(j));
      // Nearly parallel edges give a cross product close to zero, which cannot be normalised.
      // Leaving it out loses nothing, because the face normals already cover that direction.
      if (c.length2() > 1e-8f) axes[n++] = c.normalized();
    }
  for (int k = 0; k < n; ++k) {
    const btVector3& L = axes[k];
    btScalar pa = 0, pb = 0;
    for (int i = 0; i < 3; ++i) {
      // Half the length of each box's shadow on the axis. If the centres, projected on the same
      // axis, lie further apart than the two halves together, there is a gap.
      pa += ha[i] * std::fabs(ra.getColumn(i).dot(L));
      pb += hb[i] * std::fabs(rb.getColumn(i).dot(L));
    }
    if (std::fabs(d.dot(L)) > pa + pb) return false;
  }
  return true;
}

// The lowest point of a convex shape below a plane, measured from the plane.
bool convexPlane(const btConvexShape& c, const btTransform& tc, const btStaticPlaneShape& p,
                 const btTransform& tp) {
  btVector3 n = tp.getBasis() * p.getPlaneNormal();
  btVector3 onPlane = tp * (p.getPlaneNormal() * p.getPlaneConstant());
  // The direction against the plane's normal is turned into the shape's own frame, where the
  // support function works. The basis is a pure rotation, so its transpose is its inverse.
  btVector3 deepest = tc * c.localGetSupportingVertex(tc.getBasis().transpose() * -n);
  return n.dot(deepest - onPlane) <= 0;
}

// Yes-or-no test of two shapes at given poses, which need not be where their Bullet objects are;
// detectTriggers uses this to test points along a movement. The arguments are swapped so that the
// lower proxy type comes first, and each special case below relies on that order.
bool overlaps(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
              const btTransform& tb, btCollisionWorld& world) {
  int ka = a.getShapeType(), kb = b.getShapeType();
  if (ka > kb) return overlaps(b, tb, a, ta, world);  // the lower proxy type first
  if (ka == SPHERE_SHAPE_PROXYTYPE) {
    btScalar r = static_cast<const btSphereShape&>(a).getRadius();
    const btVector3& c = ta.getOrigin();
    if (kb == SPHERE_SHAPE_PROXYTYPE) {
      btScalar rr = r + static_cast<const btSphereShape&>(b).getRadius();
      return (c - tb.getOrigin()).length2() <= rr * rr;
    }
    if (kb == BOX_SHAPE_PROXYTYPE) return sphereBox(c, r, static_cast<const btBoxShape&>(b), tb);
    if (kb == CAPSULE_SHAPE_PROXYTYPE) {
      const auto& cap = static_cast<const btCapsuleShape&>(b);
      btVector3 p, q;
      capsuleSegment(cap, tb, &p, &q);
      btScalar rr = r + cap.getRadius();
      return (c - closestOnSegment(c, p, q)).length2() <= rr * rr;
    }
  }
  if (ka == BOX_SHAPE_PROXYTYPE && kb == BOX_SHAPE_PROXYTYPE)
    return boxBox(static_cast<const btBoxShape&>(a), ta, static_cast<const btBoxShape&>(b), tb);
  if (kb == STATIC_PLANE_PROXYTYPE && a.isConvex())
    return convexPlane(static_cast<const btConvexShape&>(a), ta,
                       static_cast<const btStaticPlaneShape&>(b), tb);
  if (a.isConvex() && b.isConvex()) {
    const auto& ca = static_cast<const btConvexShape&>(a);
    const auto& cb = static_cast<const btConvexShape&>(b);
    btGjkEpaSolver2::sResults res;
    // False from Distance means that no separation was found. Only a reported penetration counts
    // as an overlap then; other failures of the solver count as a miss.
    if (!btGjkEpaSolver2::Distance(&ca, ta, &cb, tb, tb.getOrigin() - ta.getOrigin(), res))
      return res.status == btGjkEpaSolver2::sResults::Penetrating;
    // The distance is measured between the shapes without their margins, so the margins are added
    // back. For a sphere the margin is its whole radius.
    return res.distance <= ca.getMargin() + cb.getMargin();
  }
  // Meshes: Bullet's own contact generation.
  btCollisionObject oa, ob;
  // Temporary objects carry the shapes at the poses asked for, so the real objects in the world
  // are not moved for the test. The casts are needed because Bullet takes non-const shapes.
  oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
  oa.setWorldTransform(ta);
  ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
  ob.setWorldTransform(tb);
  AnyContact cb;
  world.contactPairTest(&oa, &ob, cb);
  return cb.hit;
}

}  // namespace

// --- World internals ----------------------------------------------------------------------

struct PhysicsWorld::Impl {
  // The world is built from the four members above it, so their order matters: they have to exist
  // before it and outlive it. The records come later still, so they are destroyed while the Bullet
  // world exists.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btVector3 gravity{0, -9.81f, 0};

  std::vector<std::unique_ptr<BodyRec>> bodies;  // in the order they joined
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<ColliderRec>> graveyard;  // removed while notifying
  // One counter serves bodies and colliders. Ids therefore rise in order of registration, which
  // fixes the order of compound children, the sides of a pair and the order of sphere query
  // results.
  std::uint64_t nextId = 1;

  struct TriggerPair {
    ColliderRec* a;
    ColliderRec* b;
  };
  // Pairs that were overlapping when the last step ended. Enter and Exit are found by comparing
  // each step against this map. A pair that enters and leaves within one step is not stored.
  std::map<std::uint64_t, TriggerPair> triggerPairs;  // pairs inside each other
  struct ContactPair {
    ColliderRec* a;
    ColliderRec* b;
    bool seen;
  };
  // Pairs whose Enter has been queued and whose Exit has not. The seen flag is cleared at the
  // start of each detection, and whatever stays unseen has parted.
  std::map<std::uint64_t, ContactPair> contactPairs;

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

  // Drops the collider from both maps without an Exit. Its queued events are blanked and not
  // erased, because deliver may be walking the list by index while a handler causes this call.
  void forgetPairs(ColliderRec* r) {
    std::erase_if(triggerPairs,
                  [r](const auto& kv) { return kv.second.a == r || kv.second.b == r; });
    std::erase_if(contactPairs,
                  [r](const auto& kv) { return kv.second.a == r || kv.second.b == r; });
    for (Event& e : events)
      if (e.a == r || e.b == r) e.a = e.b = nullptr;
  }
};

// --- Components ---------------------------------------------------------------------------

Rigidbody::Rigidbody() {
  setHooks(0);
}
// Components normally leave through the engine (componentRemoved); one freed some other way (an
// object tree the engine never destroyed) still takes its Bullet objects along.
Rigidbody::~Rigidbody() {
  // rec_ is cleared by componentRemoved and by the world's destructor, so a second removal does
  // nothing and a component may outlive the world.
  if (rec_) rec_->world->componentRemoved(*this);
}

// Both Awake and OnEnable register; the second call finds the record and returns. Registering only
// creates the record and the Bullet body, and the next sync puts it into the world.
void Rigidbody::Awake() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->registerBody(*this);
}
void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    w->registerBody(*this);
    w->markDirty();
  }
}
void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->markDirty();
}

// Creates the record on demand, so the body can be had before the first sync. Until then it has an
// empty compound and default settings, and is not in the world. Null means there is no physics
// world.
btRigidBody* Rigidbody::bulletBody() {
  PhysicsWorld* w = PhysicsWorld::of(engine());
  if (!w) return nullptr;
  BodyRec* r = w->bodyRecord(*this);
  return r ? r->body.get() : nullptr;
}

// Once the body exists, Bullet holds the velocity; the pending value serves before that and gives
// the body its start in registerBody.
Vec3 Rigidbody::velocity() const {
  if (rec_ && rec_->body) return fromBt(rec_->body->getLinearVelocity());
  return pendingVelocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
  pendingVelocity_ = v;
  if (rec_ && rec_->body) {
    rec_->body->setLinearVelocity(toBt(v));
    rec_->body->activate(true);
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (rec_ && rec_->body) return fromBt(rec_->body->getAngularVelocity());
  return pendingAngular_;
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  pendingAngular_ = w;
  if (rec_ && rec_->body) {
    rec_->body->setAngularVelocity(toBt(w));
    rec_->body->activate(true);
  }
}
void Rigidbody::addForce(Vec3 f) {
  if (rec_ && rec_->body && !isKinematic) {
    rec_->body->applyCentralForce(toBt(f));
    rec_->body->activate(true);
  }
}
void Rigidbody::addImpulse(Vec3 i) {
  if (rec_ && rec_->body && !isKinematic) {
    rec_->body->applyCentralImpulse(toBt(i));
    rec_->body->activate(true);
  } else if (!rec_) {
    // With no body yet, the impulse becomes a change of velocity: an impulse of 10 on a mass of 2
    // adds 5. The lower bound on the mass matches the one in sync and avoids dividing by zero.
    pendingVelocity_ += i / std::max(mass, 0.001f);
  }
}
void Rigidbody::addTorque(Vec3 t) {
  if (rec_ && rec_->body && !isKinematic) {
    rec_->body->applyTorque(toBt(t));
    rec_->body->activate(true);
  }
}

// Places the object and its body at once and brings them to rest. Unlike moving the transform by
// hand, which sync follows while keeping the velocity, this also clears velocities and forces.
void Rigidbody::teleport(Vec3 position, Quat rotation) {
  Transform& t = transform();
  t.setPosition(position);
  t.setRotation(rotation);
  pendingVelocity_ = pendingAngular_ = Vec3{};
  if (!rec_ || !rec_->body) return;
  BodyRec& r = *rec_;
  btRigidBody& b = *r.body;
  // Read back from the transform and not copied from the arguments. Sync compares poses exactly,
  // and a pose that has gone through the parent's frame may differ in the last digits, which would
  // look like a move by hand.
  r.objPos = t.position();
  r.objRot = t.rotation();
  r.posed = true;
  btTransform frame = makeTransform(r.objPos + r.objRot * r.com, r.objRot);
  b.setWorldTransform(frame);
  // Both transforms have to agree. Leaving the interpolation one behind would keep a trace of the
  // old place in what Bullet derives from it.
  b.setInterpolationWorldTransform(frame);
  b.setLinearVelocity({0, 0, 0});
  b.setAngularVelocity({0, 0, 0});
  b.setInterpolationLinearVelocity({0, 0, 0});
  b.setInterpolationAngularVelocity({0, 0, 0});
  b.clearForces();
  b.activate(true);
  // The coming step then takes the new pose as the previous one, so triggers between the old and
  // the new place are not entered.
  r.jumped = true;
  for (auto& a : r.actions) static_cast<ActionAdapter*>(a.get())->action->teleported();
}

bool Rigidbody::isSleeping() const {
  return rec_ && rec_->body && rec_->body->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::wakeUp() {
  if (rec_ && rec_->body) rec_->body->activate(true);
}

void Rigidbody::describe(nlohmann::json& j) const {
  Vec3 v = velocity();
  j["kinematic"] = isKinematic;
  j["velocity"] = nlohmann::json::array({v.x, v.y, v.z});
}

Collider::Collider() {
  setHooks(0);
}
Collider::~Collider() {
  if (rec_) rec_->world->componentRemoved(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  return gameObject().getComponentInParent<Rigidbody>();
}

bool Collider::inWorld() const {
  return rec_ && rec_->place != Place::None;
}

void Collider::Awake() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->registerCollider(*this);
}
void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    w->registerCollider(*this);
    w->markDirty();
  }
}
void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->markDirty();
}

Collider::ShapeDesc BoxCollider::shapeDesc(Vec3 s) const {
  // Sizes are made positive, so a mirrored object gives the same box as an unmirrored one.
  return {kBox, std::fabs(size.x * s.x), std::fabs(size.y * s.y), std::fabs(size.z * s.z)};
}
Collider::ShapeDesc SphereCollider::shapeDesc(Vec3 s) const {
  // A sphere cannot be stretched, so the largest axis of the scale decides: radius 0.5 under a
  // scale of (1, 3, 2) becomes 1.5.
  return {kSphere, std::fabs(radius) * maxAbs3(s), 0, 0};
}
Collider::ShapeDesc CapsuleCollider::shapeDesc(Vec3 s) const {
  float r = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
  float h = std::fabs(height * s.y);
  // The height includes the caps, while Bullet wants only the straight part between them. Height 2
  // with radius 0.5 leaves 1; height 0.8 with the same radius would give -0.2, is held at 0, and
  // makes a sphere.
  return {kCapsule, r, std::max(0.0f, h - 2 * r), 0};
}
Collider::ShapeDesc MeshCollider::shapeDesc(Vec3 s) const {
  // A mesh is described by its scale and the sizes of its two lists, so sync can compare it each
  // time without reading the vertices. The scale keeps its sign, because mirroring changes the
  // triangles.
  return {kMesh, s.x, s.y, s.z, vertices.size(), triangles.size()};
}
Collider::ShapeDesc GroundCollider::shapeDesc(Vec3) const {
  return {kGround, 0, 0, 0};
}

// --- The world ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  // Several contact points per step for boxes on the ground and on each other, so that a
  // resting box sits flat from the first step instead of building its contacts up one a step.
  impl_->config.setPlaneConvexMultipointIterations();
  impl_->config.setConvexConvexMultipointIterations();
  impl_->world.setGravity(impl_->gravity);
  // We refresh the boxes of what we move ourselves; Bullet does the bodies it moves.
  impl_->world.setForceUpdateAllAabbs(false);
  // Registering as a module comes first, so that components waking from here on can find the world
  // through of(). The two loops pick up those that are already awake; the others register in their
  // own Awake.
  engine_.addModule(this);
  for (Rigidbody* rb : engine_.findObjectsOfType<Rigidbody>(true))
    if (rb->awoken()) registerBody(*rb);
  for (Collider* c : engine_.findObjectsOfType<Collider>(true))
    if (c->awoken()) registerCollider(*c);
}

PhysicsWorld::~PhysicsWorld() {
  // Taken off the engine first. Everything is then removed from the Bullet world while that still
  // exists, and each component loses its record pointer, so that its destructor does not call into
  // a world that is gone.
  engine_.removeModule(this);
  Impl& m = *impl_;
  for (auto& c : m.colliders) {
    if (c->object) m.world.removeCollisionObject(c->object.get());
    if (c->c) c->c->rec_ = nullptr;
  }
  for (auto& b : m.bodies) {
    for (auto& a : b->actions) {
      m.world.removeAction(a.get());
      static_cast<ActionAdapter*>(a.get())->action->detached();
    }
    if (b->inWorld) m.world.removeRigidBody(b->body.get());
    if (b->rb) b->rb->rec_ = nullptr;
  }
}

PhysicsWorld* PhysicsWorld::of(Engine& engine) {
  return engine.module<PhysicsWorld>();
}
PhysicsWorld* PhysicsWorld::current() {
  Engine* e = Engine::current();
  return e ? of(*e) : nullptr;
}

Vec3 PhysicsWorld::gravity() const {
  return fromBt(impl_->gravity);
}
void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = toBt(g);
  // Bodies refuse the world's gravity through a flag set in registerBody, so this call alone does
  // not reach them. The loop below makes the next sync give each one its own.
  impl_->world.setGravity(impl_->gravity);
  for (auto& b : impl_->bodies) b->mass = -1;  // re-apply per-body gravity
}

btDynamicsWorld& PhysicsWorld::bullet() {
  return impl_->world;
}

std::size_t PhysicsWorld::bodyCount() const {
  return static_cast<std::size_t>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                                [](const auto& b) { return b->inWorld; }));
}
std::size_t PhysicsWorld::colliderCount() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                    [](const auto& c) { return c->place != Place::None; }));
}

void PhysicsWorld::registerCollider(Collider& c) {
  if (c.rec_) return;
  auto r = std::make_unique<ColliderRec>();
  r->world = this;
  r->c = &c;
  r->id = impl_->nextId++;
  c.rec_ = r.get();
  impl_->colliders.push_back(std::move(r));
  dirty_ = true;
}

void PhysicsWorld::registerBody(Rigidbody& rb) {
  if (rb.rec_) return;
  auto r = std::make_unique<BodyRec>();
  r->world = this;
  r->rb = &rb;
  r->id = impl_->nextId++;
  // An empty compound stands in until sync adds the children. The body refers to this same
  // compound for good, so colliders can change without a new body.
  r->compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, r->compound.get(), btVector3(1, 1, 1));
  r->body = std::make_unique<btRigidBody>(info);
  r->body->setUserPointer(r.get());
  r->body->setUserIndex(kTagBody);
  // Without this flag Bullet would overwrite the body's gravity with the world's when the body is
  // added, and useGravity would have no effect.
  r->body->setFlags(r->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  r->body->setLinearVelocity(toBt(rb.pendingVelocity_));
  r->body->setAngularVelocity(toBt(rb.pendingAngular_));
  rb.rec_ = r.get();
  impl_->bodies.push_back(std::move(r));
  dirty_ = true;
}

BodyRec* PhysicsWorld::bodyRecord(Rigidbody& rb) {
  registerBody(rb);
  return rb.rec_;
}

// Registers the body if needed, so an action may be added before the first sync. The action is not
// owned: it has to stay alive until removeAction, or until its detached() is called when the body
// or the world goes.
void PhysicsWorld::addAction(Rigidbody& body, PhysicsAction* action) {
  BodyRec* r = bodyRecord(body);
  auto a = std::make_unique<ActionAdapter>(r, action);
  impl_->world.addAction(a.get());
  r->actions.push_back(std::move(a));
}

// Looks through every body, as the caller gives only the action. An action added several times is
// removed everywhere. Each adapter leaves Bullet before it is freed.
void PhysicsWorld::removeAction(PhysicsAction* action) {
  for (auto& b : impl_->bodies) {
    std::erase_if(b->actions, [&](std::unique_ptr<btActionInterface>& a) {
      if (static_cast<ActionAdapter*>(a.get())->action != action) return false;
      impl_->world.removeAction(a.get());
      return true;
    });
  }
}

// --- Keeping Bullet in line with the scene ------------------------------------------------

namespace {

// Makes the Bullet shape for a description already scaled to world size, and notes its thinnest
// width. The caller has to retire an old shape first, because this overwrites it. Sizes have a
// small lower bound, so a zero size gives a tiny shape and not a degenerate one.
void buildShape(ColliderRec& r, const Collider::ShapeDesc& s, const Collider& c) {
  switch (s.kind) {
    case kGround:
      r.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
      // Large enough that the other shape of a pair decides how finely a movement is sampled.
      r.minExtent = 1e6f;
      break;
    case kBox: {
      btVector3 half(std::max(s.a, 1e-4f) * 0.5f, std::max(s.b, 1e-4f) * 0.5f,
                     std::max(s.c, 1e-4f) * 0.5f);
      auto box = std::make_unique<btBoxShape>(half);
      // Thin boxes (trigger planes, kerbs) need a margin that fits inside them.
      float minHalf = std::min({half.x(), half.y(), half.z()});
      // A box with a half thickness of 0.05 gets a margin of 0.01; from 0.2 upwards the margin
      // stays at 0.04.
      box->setMargin(std::min(0.04f, minHalf * 0.2f));
      r.shape = std::move(box);
      r.minExtent = 2 * minHalf;
      break;
    }
    case kSphere:
      r.shape = std::make_unique<btSphereShape>(std::max(s.a, 1e-4f));
      r.minExtent = 2 * std::max(s.a, 1e-4f);
      break;
    case kCapsule:
      r.shape = std::make_unique<btCapsuleShape>(std::max(s.a, 1e-4f), s.b);
      r.minExtent = 2 * std::max(s.a, 1e-4f);
      break;
    case kMesh: {
      const auto& mc = static_cast<const MeshCollider&>(c);
      auto mesh = std::make_unique<btTriangleMesh>();
      Vec3 sc{s.a, s.b, s.c};
      std::size_t n = mc.vertices.size();
      int tris = 0;
      // Adding 2 to the index, and not taking it from the size, keeps an empty list from wrapping
      // round. One or two indices left over at the end are ignored.
      for (std::size_t i = 0; i + 2 < mc.triangles.size(); i += 3) {
        int a = mc.triangles[i], b = mc.triangles[i + 1], d = mc.triangles[i + 2];
        if (a < 0 || b < 0 || d < 0 || static_cast<std::size_t>(a) >= n ||
            static_cast<std::size_t>(b) >= n || static_cast<std::size_t>(d) >= n) {
          log::warning("MeshCollider on \"" + c.gameObject().path() + "\": triangle " +
                       std::to_string(i / 3) + " names a vertex that does not exist; skipped");
          continue;
        }
        mesh->addTriangle(toBt(Vec3::scaled(sc, mc.vertices[static_cast<std::size_t>(a)])),
                          toBt(Vec3::scaled(sc, mc.vertices[static_cast<std::size_t>(b)])),
                          toBt(Vec3::scaled(sc, mc.vertices[static_cast<std::size_t>(d)])));
        ++tris;
      }
      if (tris == 0) {
        // Nothing to collide with; an empty compound keeps the collider harmless.
        r.shape = std::make_unique<btCompoundShape>(true, 0);
      } else {
        r.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
      }
      r.mesh = std::move(mesh);
      // A surface has no thickness of its own, so a small width is assumed. Trigger tests against
      // a mesh are then taken about every 0.025 units of travel, up to the sample limit.
      r.minExtent = 0.05f;
      break;
    }
    default:
      r.shape = std::make_unique<btSphereShape>(0.01f);
      r.minExtent = 0.02f;
  }
  r.desc = s;
}

// World pose of a collider's shape from its object's transform.
btTransform colliderWorld(const Collider& c, Vec3 offset) {
  const Transform& t = c.gameObject().transform();
  return makeTransform(t.transformPoint(offset), t.rotation());
}

}  // namespace

// For callers that moved objects and want Bullet to match without waiting for a step.
void PhysicsWorld::syncTransforms() {
  sync(true);
}

// Runs in a fixed order: bodies that left, then the place of each collider, then bodies with their
// compounds and poses, then standalone poses. Bodies need the child lists that the collider pass
// has just settled. With poses false, as in queries, existing bodies and colliders are not moved;
// only membership, shapes and settings are brought up to date.
void PhysicsWorld::sync(bool poses) {
  Impl& m = *impl_;
  // Components were enabled, disabled, added or removed since the last sync: every collider's
  // place is worked out again. Otherwise static colliders whose objects did not move are skipped.
  bool structural = dirty_;
  // Cleared at the start, so a change marked later waits for the next sync.
  dirty_ = false;

  // Bodies that left (hidden or destroyed objects) go out first; their colliders follow below.
  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    b.active = b.rb && !b.rb->destroyed() && b.rb->gameObject().activeInHierarchy();
    if (!b.active && b.inWorld) {
      m.world.removeRigidBody(b.body.get());
      b.inWorld = false;
      // When the body returns, its pose is taken from the object again and not from where Bullet
      // last had it.
      b.posed = false;
    }
  }

  // Colliders: where each belongs now.
  for (auto& rp : m.colliders) {
    ColliderRec& r = *rp;
    Collider& c = *r.c;
    bool active = !c.destroyed() && c.isActiveAndEnabled();
    r.still = false;
    // The common case for scenery, tested before the costly work. An unchanged chain also means an
    // unchanged world scale, so the stored scale can be used to see whether the shape's own size
    // was edited.
    if (active && !structural && r.place == Place::Standalone && !r.owner &&
        r.trigger == c.isTrigger && r.sameChain() && c.shapeDesc(r.scale) == r.desc) {
      r.still = true;
      continue;
    }
    BodyRec* owner = nullptr;
    Collider::ShapeDesc desc;
    if (active) {
      // The nearest Rigidbody at or above the collider decides. One with no record yet, or not
      // active, counts as none, and the collider is then treated as static.
      if (Rigidbody* rb = c.attachedRigidbody()) owner = rb->rec_;
      if (owner && !owner->active) owner = nullptr;
      r.scale = c.gameObject().transform().lossyScale();
      desc = c.shapeDesc(r.scale);
    }
    Place want = Place::None;
    if (active) {
      bool mesh = desc.kind == kMesh || desc.kind == kGround;
      if (owner && !c.isTrigger) {
        // Triangle meshes and the ground plane are static shapes in Bullet and cannot be part of a
        // moving body, so they are left out of the world. The warning is given once per collider,
        // as sync comes by here repeatedly.
        if (mesh) {
          if (!r.warned) {
            log::warning(c.typeName() + " on \"" + c.gameObject().path() +
                         "\" is below a Rigidbody; it only serves static scenery");
          }
          r.warned = true;
          want = Place::None;
        } else {
          want = Place::Child;
        }
      } else {
        want = Place::Standalone;
      }
    }
    bool rebuild = active && (!r.shape || !(desc == r.desc));
    // Nothing to change for this collider. Its pose is still followed further down.
    if (want == r.place && owner == r.owner && !rebuild && r.trigger == c.isTrigger) continue;

    // Leave the old place quietly: no Exit for pairs that end this way.
    if (r.place == Place::Child && r.owner) {
      std::erase(r.owner->children, &r);
      // Sync empties the old owner's compound further down, which takes out its pointer to this
      // shape before a retired shape is freed.
      r.owner->structureDirty = true;
    } else if (r.place == Place::Standalone && r.object) {
      m.world.removeCollisionObject(r.object.get());
      r.object.reset();
      r.moving = false;
    }
    m.forgetPairs(&r);
    r.place = Place::None;
    r.owner = nullptr;
    r.hasPrev = false;
    if (want == Place::None) continue;

    if (rebuild) {
      // The old shape may still be a child of a compound that has not been rebuilt yet, so it is
      // kept until the bodies have been dealt with.
      if (r.shape) m.retiredShapes.push_back(std::move(r.shape));
      if (r.mesh) m.retiredMeshes.push_back(std::move(r.mesh));
      buildShape(r, desc, c);
    }
    r.trigger = c.isTrigger;
    r.owner = owner;
    r.place = want;
    if (want == Place::Child) {
      owner->children.push_back(&r);
      // Sorting by id keeps the order of compound children independent of the order in which
      // colliders were enabled or moved between bodies.
      std::sort(owner->children.begin(), owner->children.end(),
                [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
      owner->structureDirty = true;
    } else {
      r.object = std::make_unique<btCollisionObject>();
      r.object->setCollisionShape(r.shape.get());
      r.object->setUserPointer(&r);
      r.object->setUserIndex(kTagCollider);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      // Still found by the broadphase, but nothing is pushed away by it.
      if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      r.object->setCollisionFlags(flags);
      r.object->setWorldTransform(colliderWorld(c, c.shapeOffset()));
      // Bullet need not refresh its box every step; we do when it moves.
      r.object->forceActivationState(ISLAND_SLEEPING);
      if (r.trigger) {
        // A mask of 0 keeps Bullet from pairing the trigger with anything, yet its box stays in
        // the broadphase, where detectTriggers and the queries look for it.
        m.world.addCollisionObject(r.object.get(), kGroupTrigger, 0);
      } else {
        // Static colliders pair with dynamic bodies alone; two pieces of scenery need no contact
        // between them.
        m.world.addCollisionObject(r.object.get(), kGroupStatic, kGroupDynamic);
      }
    }
  }

  // Bodies: settings, shape and pose.
  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    if (!b.active) continue;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const Transform& t = rb.transform();
    Vec3 objPos = t.position();
    Quat objRot = t.rotation();

    float mass = std::max(rb.mass, 0.001f);
    bool settingsChanged = !b.inWorld || b.kinematic != rb.isKinematic || b.mass != mass ||
                           b.useGravity != rb.useGravity || b.drag != rb.drag ||
                           b.angularDrag != rb.angularDrag ||
                           b.freezeRotation != rb.freezeRotation || !(b.com == rb.centerOfMass);
    if (!(b.com == rb.centerOfMass)) {
      b.com = rb.centerOfMass;
      b.structureDirty = true;
    }

    // Where the children sit in the body frame (they may be on child objects that moved).
    if (!b.structureDirty) {
      for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderRec& cr = *b.children[i];
        Vec3 p;
        Quat q;
        Vec3 s;
        // A child object may be animated below its body. Only this child's place in the compound
        // changes then, which is much cheaper than taking the body out and rebuilding it.
        relativePose(cr.c->gameObject(), rb.gameObject(), &p, &q, &s);
        btTransform local = makeTransform(p + q * Vec3::scaled(s, cr.c->shapeOffset()) - b.com, q);
        if (!sameTransform(local, cr.local, 1e-5f)) {
          cr.local = local;
          b.compound->updateChildTransform(static_cast<int>(i), local, true);
        }
      }
    }

    // The body leaves the world before its shape, mass or flags change. Removal also drops its
    // cached contacts, which refer to children by index, and adding it again files it under the
    // right groups.
    if (b.structureDirty || settingsChanged) {
      if (b.inWorld) {
        m.world.removeRigidBody(&body);
        b.inWorld = false;
      }
      if (b.structureDirty) {
        while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
        for (ColliderRec* cr : b.children) {
          Vec3 p;
          Quat q;
          Vec3 s;
          relativePose(cr->c->gameObject(), rb.gameObject(), &p, &q, &s);
          // The shape's offset is scaled and rotated with its object, and the centre of mass is
          // subtracted because the body frame has its origin there.
          cr->local = makeTransform(p + q * Vec3::scaled(s, cr->c->shapeOffset()) - b.com, q);
          b.compound->addChildShape(cr->local, cr->shape.get());
        }
        b.compound->recalculateLocalAabb();
        b.structureDirty = false;
      }
      bool wasKinematic = b.kinematic;
      bool switched = b.mass >= 0 && wasKinematic != rb.isKinematic;
      b.kinematic = rb.isKinematic;
      b.mass = mass;
      b.useGravity = rb.useGravity;
      b.drag = rb.drag;
      b.angularDrag = rb.angularDrag;
      b.freezeRotation = rb.freezeRotation;
      if (b.kinematic) {
        // A mass of 0 makes Bullet mark the body as static. That flag therefore has to be cleared
        // after this call; otherwise the body would not be treated as a moving one.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body that fell asleep would stop passing its movement on to what it touches.
        // The forced call is used because the plain one respects states that forbid a change.
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity({0, 0, 0});
        body.setAngularVelocity({0, 0, 0});
      } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) {
          b.compound->calculateLocalInertia(mass, inertia);
        } else {
          // With zero inertia, Bullet would treat the body as impossible to turn. A mass of 2
          // gives 0.2 about each axis.
          float i = 0.4f * mass * 0.25f;  // a solid ball of radius 0.5
          inertia.setValue(i, i, i);
        }
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        if (switched) {
          // Released from a kinematic hold: it starts at rest where it was put.
          body.setLinearVelocity({0, 0, 0});
          body.setAngularVelocity({0, 0, 0});
        }
        // The kinematic state forbids sleeping, and activate alone does not lift that, so it is
        // replaced by force when the body becomes dynamic.
        if (body.getActivationState() == DISABLE_DEACTIVATION && switched)
          body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
      }
      // Set after the mass, because Bullet turns the acceleration into a force using the mass it
      // has at this moment.
      body.setGravity(b.useGravity ? m.gravity : btVector3(0, 0, 0));
      body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
      body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
      // A dynamic body already in place keeps its Bullet pose when only a setting such as drag
      // changes, so its motion goes on undisturbed. New bodies, kinematic ones and those that just
      // switched take the object's pose.
      if (!b.posed || b.kinematic || switched) {
        btTransform frame = makeTransform(objPos + objRot * b.com, objRot);
        body.setWorldTransform(frame);
        body.setInterpolationWorldTransform(frame);
        b.objPos = objPos;
        b.objRot = objRot;
        b.posed = true;
        b.jumped = true;
      }
      if (b.kinematic) {
        // Kinematic bodies share the group of static colliders, so they meet dynamic bodies but
        // neither scenery nor each other.
        m.world.addRigidBody(&body, kGroupStatic, kGroupDynamic);
      } else {
        m.world.addRigidBody(&body, kGroupDynamic, kGroupDynamic | kGroupStatic);
      }
      b.inWorld = true;
    }

    if (!poses) continue;
    if (b.kinematic) {
      if (!(objPos == b.objPos) || !(objRot == b.objRot)) {
        btTransform frame = makeTransform(objPos + objRot * b.com, objRot);
        bool jump = (objPos - b.objPos).length() > kJumpDistance;
        // The interpolation transform is left at the old pose on purpose: Bullet takes the
        // difference between the two as the body's velocity. After a jump both are set, so the
        // velocity is zero and nothing is thrown.
        body.setWorldTransform(frame);
        if (jump) body.setInterpolationWorldTransform(frame);
        b.jumped = b.jumped || jump;
        b.objPos = objPos;
        b.objRot = objRot;
      }
    } else if (!(objPos == b.objPos) || !(objRot == b.objRot)) {
      // Moved by hand: the body goes where its object was put and keeps its velocity.
      btTransform frame = makeTransform(objPos + objRot * b.com, objRot);
      body.setWorldTransform(frame);
      body.setInterpolationWorldTransform(frame);
      body.activate(true);
      b.objPos = objPos;
      b.objRot = objRot;
      b.jumped = true;
      for (auto& a : b.actions) static_cast<ActionAdapter*>(a.get())->action->teleported();
    }
  }

  m.retiredShapes.clear();
  m.retiredMeshes.clear();

  // Standalone colliders follow their objects.
  if (poses) {
    for (auto& rp : m.colliders) {
      ColliderRec& r = *rp;
      if (r.place != Place::Standalone || r.still) continue;
      btTransform w = colliderWorld(*r.c, r.c->shapeOffset());
      // Taken down together with the pose, so that a later sync can skip this collider as long as
      // the chain matches. Colliders with an owner are not remembered, because they follow a
      // moving body.
      if (!r.owner) r.remember();
      if (!(w == r.object->getWorldTransform())) {
        const btTransform was = r.object->getWorldTransform();
        bool jump = (w.getOrigin() - was.getOrigin()).length() > kJumpDistance;
        if (!r.owner && !r.trigger && !r.moving && !jump) {
          // First move: from now on Bullet gives it a velocity from step to step.
          btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get());
          auto body = std::make_unique<btRigidBody>(info);
          body->setUserPointer(&r);
          body->setUserIndex(kTagCollider);
          body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
          body->forceActivationState(DISABLE_DEACTIVATION);
          // The new body starts at the old pose and gets the new one below, so even its first
          // movement has a velocity: 0.2 units in a step of 0.02 is a speed of 10.
          body->setWorldTransform(was);
          body->setInterpolationWorldTransform(was);
          // The old object has to leave the world before the assignment below frees it.
          m.world.removeCollisionObject(r.object.get());
          r.object = std::move(body);
          m.world.addRigidBody(static_cast<btRigidBody*>(r.object.get()), kGroupStatic,
                               kGroupDynamic);
          r.moving = true;
        }
        if (r.owner == nullptr && r.hasPrev) r.prev = w;  // static colliders are not swept
        r.object->setWorldTransform(w);
        if (r.moving && jump) r.object->setInterpolationWorldTransform(w);
        // Bullet was told not to refresh all boxes, so one that moved by our hand has to be
        // updated here, or queries and pairing would still find it at the old place.
        m.world.updateSingleAabb(r.object.get());
      }
    }
  }
}

// --- Stepping -----------------------------------------------------------------------------

void PhysicsWorld::fixedStep(double dt) {
  step(static_cast<float>(dt));
}

void PhysicsWorld::step(float dt) {
  Impl& m = *impl_;
  sync(true);
  ++steps_;

  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld) continue;
    if (b.kinematic) {
      // Read before the simulation, because Bullet moves the interpolation pose up to the current
      // one during its step, and the difference would then be zero.
      btVector3 from = b.body->getInterpolationWorldTransform().getOrigin();
      btVector3 to = b.body->getWorldTransform().getOrigin();
      b.preVelocity = dt > 0 ? (to - from) / dt : btVector3(0, 0, 0);
    } else {
      b.preVelocity = b.body->getLinearVelocity();
    }
  }
  for (auto& rp : m.colliders) {
    ColliderRec& r = *rp;
    // Static colliders that move have no BodyRec to hold a velocity, so it is kept in their own
    // record for collision events.
    if (!r.moving || r.place != Place::Standalone) continue;
    btVector3 from = r.object->getInterpolationWorldTransform().getOrigin();
    r.velocity =
        dt > 0 ? (r.object->getWorldTransform().getOrigin() - from) / dt : btVector3(0, 0, 0);
  }

  // Actions run inside this call and may cast rays. The flag keeps those queries from starting a
  // sync, which would add and remove bodies while Bullet is walking them.
  stepping_ = true;
  // With zero substeps Bullet advances once by exactly dt, with no splitting and no interpolation
  // of its own.
  m.world.stepSimulation(dt, 0, dt);
  stepping_ = false;

  // Dynamic bodies write their poses back to their objects.
  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic) continue;
    const btTransform& frame = b.body->getWorldTransform();
    Quat rot = fromBt(frame.getRotation()).normalized();
    Vec3 pos = fromBt(frame.getOrigin()) - rot * b.com;
    Transform& t = b.rb->transform();
    t.setPosition(pos);
    t.setRotation(rot);
    // Stored as the transform gives it back, not as it was set. Passing through the parent's frame
    // can change the last digits, and the exact comparison in sync would otherwise see a move by
    // hand after every step.
    b.objPos = t.position();
    b.objRot = t.rotation();
  }

  // Colliders that ride on bodies: where they are now.
  for (auto& rp : m.colliders) {
    ColliderRec& r = *rp;
    if (r.place == Place::None) continue;
    if (r.place == Place::Child) {
      r.cur = r.owner->body->getWorldTransform() * r.local;
    } else if (!r.owner) {
      r.cur = r.object->getWorldTransform();  // static: placed by the sync
    } else {
      // A trigger below a Rigidbody has its own Bullet object, which the solver does not move. The
      // pose is taken from the object, which has just received the body's new pose.
      btTransform w = colliderWorld(*r.c, r.c->shapeOffset());
      if (!(w == r.object->getWorldTransform())) {
        r.object->setWorldTransform(w);
        m.world.updateSingleAabb(r.object.get());
      }
      r.cur = w;
    }
    bool jumped = r.owner && r.owner->jumped;
    if (!r.hasPrev || jumped) {
      // Previous and current pose are now the same, so the trigger test looks at one place and
      // sweeps nothing.
      r.prev = r.cur;
      r.hasPrev = true;
    }
  }
  // Bodies' boxes now cover where they were and where they are.
  m.world.updateAabbs();

  detectTriggers();
  detectCollisions();

  for (auto& rp : m.colliders) rp->prev = rp->cur;
  for (auto& bp : m.bodies) bp->jumped = false;

  deliver();
}

// Looks for trigger overlaps along the path of each collider that belongs to a body, and queues
// Enter and Exit by comparison with the stored pairs. Two colliders without a Rigidbody are not
// tested against each other.
void PhysicsWorld::detectTriggers() {
  Impl& m = *impl_;
  // Pairs handled in this step. It keeps a pair of two moving colliders from being judged twice,
  // and the last loop uses it to find stored pairs that did not come up at all.
  std::set<std::uint64_t> tested;

  auto overlapAt = [&](ColliderRec& a, ColliderRec& b, float t) {
    btTransform ta, tb;
    // A point between the two poses, with position and rotation blended separately. A value of 1
    // gives exactly where the step ended.
    ta.setOrigin(a.prev.getOrigin().lerp(a.cur.getOrigin(), t));
    ta.setRotation(a.prev.getRotation().slerp(a.cur.getRotation(), t));
    tb.setOrigin(b.prev.getOrigin().lerp(b.cur.getOrigin(), t));
    tb.setRotation(b.prev.getRotation().slerp(b.cur.getRotation(), t));
    return overlaps(*a.shape, ta, *b.shape, tb, m.world);
  };

  AabbCollect found;
  for (auto& rp : m.colliders) {
    ColliderRec& mover = *rp;
    if (mover.place == Place::None || !mover.owner) continue;
    btVector3 mn0, mx0, mn1, mx1;
    mover.shape->getAabb(mover.prev, mn0, mx0);
    mover.shape->getAabb(mover.cur, mn1, mx1);
    // The box covers both the start and the end of the movement, so thin triggers passed on the
    // way are among the candidates.
    mn0.setMin(mn1);
    mx0.setMax(mx1);
    found.found.clear();
    m.broadphase.aabbTest(mn0, mx0, found);

    auto consider = [&](ColliderRec& other) {
      if (&other == &mover || other.place == Place::None) return;
      // The mover has an owner, so this is false for a static collider, whose owner is null.
      if (other.owner == mover.owner) return;  // parts of one body
      if (!mover.trigger && !other.trigger) return;
      // The lower id is side a whichever of the two was found first, so the sides of stored pairs
      // and events do not depend on the search order.
      ColliderRec* a = mover.id < other.id ? &mover : &other;
      ColliderRec* b = a == &mover ? &other : &mover;
      std::uint64_t key = pairKey(a->id, b->id);
      if (!tested.insert(key).second) return;

      float travel = std::max(a->prev.getOrigin().distance(a->cur.getOrigin()),
                              b->prev.getOrigin().distance(b->cur.getOrigin()));
      float extent = std::max(1e-3f, std::min(a->minExtent, b->minExtent));
      // One test for every half of the thinner shape's width. A travel of 2 with a width of 1
      // gives 4 tests; a pair at rest gives 0, raised to 1; a travel of 100 with a width of 0.1
      // would give 2000, held at 64.
      int samples = static_cast<int>(std::ceil(travel / (0.5f * extent)));
      samples = std::clamp(samples, 1, kMaxTriggerSamples);

      auto it = m.triggerPairs.find(key);
      bool wasInside = it != m.triggerPairs.end();
      bool any = false, last = false;
      if (wasInside) {
        // Already inside: only where the step ends matters.
        last = any = overlapAt(*a, *b, 1.0f);
      } else {
        for (int s = 1; s <= samples; ++s) {
          last = overlapAt(*a, *b, static_cast<float>(s) / static_cast<float>(samples));
          any = any || last;
          // The first overlap is enough for Enter. The rest of the path is skipped, and one test
          // at the end tells whether the pair is still inside.
          if (any && s < samples) {
            last = overlapAt(*a, *b, 1.0f);
            break;
          }
        }
      }
      // A fast body that crosses a thin trigger within one step gets both events here, Enter
      // before Exit, and no stored pair. For a pair that was inside, the test at the end alone
      // decides.
      if (!wasInside && any) m.events.push_back({Impl::EventKind::TriggerEnter, a, b, {}});
      if (!last && (wasInside || any)) m.events.push_back({Impl::EventKind::TriggerExit, a, b, {}});
      if (last) {
        m.triggerPairs[key] = {a, b};
      } else if (wasInside) {
        m.triggerPairs.erase(key);
      }
    };

    for (btCollisionObject* o : found.found) {
      // A body's box covers all its children, so each child is considered on its own. Children
      // that do not meet the mover drop out in the overlap test.
      if (o->getUserIndex() == kTagBody) {
        auto* br = static_cast<BodyRec*>(o->getUserPointer());
        for (ColliderRec* child : br->children) consider(*child);
      } else if (o->getUserIndex() == kTagCollider) {
        consider(*static_cast<ColliderRec*>(o->getUserPointer()));
      }
    }
  }

  // Pairs that were inside but whose boxes no longer meet have parted.
  for (auto it = m.triggerPairs.begin(); it != m.triggerPairs.end();) {
    if (!tested.count(it->first)) {
      m.events.push_back({Impl::EventKind::TriggerExit, it->second.a, it->second.b, {}});
      it = m.triggerPairs.erase(it);
    } else {
      ++it;
    }
  }
}

// Reads the contacts that Bullet left after its step, gathers them by collider pair, and compares
// the result with the pairs known from the step before. A pair with several contact points, or
// several manifolds, becomes one Touch and so gives one event.
void PhysicsWorld::detectCollisions() {
  Impl& m = *impl_;
  for (auto& kv : m.contactPairs) kv.second.seen = false;

  auto colliderOf = [](const btCollisionObject* o, int index) -> ColliderRec* {
    if (o->getUserIndex() == kTagCollider) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kTagBody) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    // For a compound, Bullet gives the index of the child that was hit, which is also its place in
    // the list. An index that names no child falls back to the first one.
    if (index < 0 || static_cast<std::size_t>(index) >= b->children.size()) return b->children[0];
    return b->children[static_cast<std::size_t>(index)];
  };

  struct Touch {
    ColliderRec* a;
    ColliderRec* b;
    int close = 0;  // points within the touch distance
    int points = 0;
    btVector3 point, normal;  // normal from b towards a
  };
  std::map<std::uint64_t, Touch> touches;

  int n = m.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* pm = m.dispatcher.getManifoldByIndexInternal(i);
    int np = pm->getNumContacts();
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& p = pm->getContactPoint(k);
      ColliderRec* c0 = colliderOf(pm->getBody0(), p.m_index0);
      ColliderRec* c1 = colliderOf(pm->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1 || c0->trigger || c1->trigger) continue;
      bool swap = c0->id > c1->id;
      ColliderRec* a = swap ? c1 : c0;
      ColliderRec* b = swap ? c0 : c1;
      // The first point creates the entry and later points reuse it. Point and normal come from
      // the first one close enough to count.
      Touch& t = touches.try_emplace(pairKey(a->id, b->id), Touch{a, b}).first->second;
      // Bullet's normal on B points from B towards A (body1 to body0).
      btVector3 normal = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      // Touching, or close enough that the solver pushed them apart this step.
      if (p.getDistance() <= kTouchDistance || p.getAppliedImpulse() > 0) {
        if (t.close == 0) {
          t.point = p.getPositionWorldOnB();
          t.normal = normal;
        }
        ++t.close;
      }
      ++t.points;
    }
  }

  auto velocityOf = [](const ColliderRec* r) {
    if (r->owner) return r->owner->preVelocity;
    return r->moving ? r->velocity : btVector3(0, 0, 0);
  };

  for (auto& [key, t] : touches) {
    auto it = m.contactPairs.find(key);
    bool was = it != m.contactPairs.end();
    // Starting and ending follow different rules. A new pair needs a point that really touches,
    // while a known pair continues as long as any point is left, even one that hovers just above
    // the touch distance.
    bool now = t.close > 0 || (was && t.points > 0);
    if (!now) continue;
    if (was) {
      it->second.seen = true;
      continue;
    }
    m.contactPairs[key] = {t.a, t.b, true};
    Impl::Event e{Impl::EventKind::CollisionEnter, t.a, t.b, {}};
    // Velocity of a as seen from b. If a hits a wall at a speed of 3, a is told 3 along its path
    // and b, through the flipped sign in deliver, is told -3.
    btVector3 rel = velocityOf(t.a) - velocityOf(t.b);
    e.info.contactCount = t.close;
    e.info.relativeVelocity = fromBt(rel);
    e.info.relativeSpeed = rel.length();
    e.info.point = fromBt(t.point);
    e.info.normal = fromBt(t.normal);
    m.events.push_back(e);
  }
  // Everything not marked above has lost its last contact point, so it gets an Exit and leaves the
  // map.
  for (auto it = m.contactPairs.begin(); it != m.contactPairs.end();) {
    if (!it->second.seen) {
      m.events.push_back({Impl::EventKind::CollisionExit, it->second.a, it->second.b, {}});
      it = m.contactPairs.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Sends to every live component of `obj` (disabled ones included) while the object is shown.
template <class F>
void notifyObject(GameObject& obj, F&& fn) {
  const auto& comps = obj.components();
  // Counted before the first call, so components added by a handler do not receive this event. The
  // second bound in the loop covers a list that became shorter.
  std::size_t n = comps.size();
  for (std::size_t i = 0; i < n && i < obj.components().size(); ++i) {
    // Asked again before every call, because the handler before it may have hidden the object.
    if (!obj.activeInHierarchy()) return;
    Component* c = obj.components()[i].get();
    if (c->destroyed() || !c->awoken()) continue;
    fn(*c);
  }
}

}  // namespace

// Sends each event to both sides. Handlers may hide, destroy or disable anything, so the pair is
// checked again before the second side is told, and an event whose collider has gone is dropped.
void PhysicsWorld::deliver() {
  Impl& m = *impl_;
  if (m.events.empty()) return;
  // A handler that removes a collider (a scene load) cancels its events in this list through
  // forgetPairs; records removed meanwhile wait in the graveyard.
  m.delivering = true;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    for (int side = 0; side < 2; ++side) {
      Impl::Event& e = m.events[i];
      if (!e.a || !e.b || e.a->dead || e.b->dead) break;
      ColliderRec* self = side == 0 ? e.a : e.b;
      ColliderRec* other = side == 0 ? e.b : e.a;
      Collider& selfC = *self->c;
      Collider& otherC = *other->c;
      if (!selfC.isActiveAndEnabled() || !otherC.isActiveAndEnabled()) break;
      Impl::EventKind kind = e.kind;
      Collision info = e.info;
      if (side == 1) {
        // The stored values are from a's side. Seen from b, the relative velocity and the normal
        // point the other way; point, speed and count stay the same.
        info.relativeVelocity = -info.relativeVelocity;
        info.normal = -info.normal;
      }
      info.collider = &selfC;
      info.other = &otherC;
      info.otherRigidbody = other->owner ? other->owner->rb : nullptr;
      info.otherObject = &otherC.gameObject();

      auto send = [&](Component& c) {
        switch (kind) {
          case Impl::EventKind::TriggerEnter:
            c.OnTriggerEnter(otherC);
            break;
          case Impl::EventKind::TriggerExit:
            c.OnTriggerExit(otherC);
            break;
          case Impl::EventKind::CollisionEnter:
            c.OnCollisionEnter(info);
            break;
          case Impl::EventKind::CollisionExit:
            c.OnCollisionExit(info);
            break;
        }
      };
      GameObject& own = selfC.gameObject();
      notifyObject(own, send);
      // The handlers just called may have removed the collider or its body. The record can still
      // be read because it waits in the graveyard, and a removed body has set its owner to null.
      if (self->owner && self->owner->rb && !self->dead) {
        GameObject& bodyObj = self->owner->rb->gameObject();
        // The object with the Rigidbody hears about its children's events too, but not twice when
        // the collider sits on that same object.
        if (&bodyObj != &own) notifyObject(bodyObj, send);
      }
    }
  }
  m.events.clear();
  m.delivering = false;
  m.graveyard.clear();
}

// --- Removal ------------------------------------------------------------------------------

void PhysicsWorld::objectRemoved(GameObject&) {
  // Each component of the object has been through componentRemoved already.
}

// Takes a component out of Bullet at once, without Exit events. It is reached from the engine and
// from the component's destructor; the second call finds no record and returns.
void PhysicsWorld::componentRemoved(Component& comp) {
  Impl& m = *impl_;
  if (auto* c = dynamic_cast<Collider*>(&comp)) {
    ColliderRec* r = c->rec_;
    if (!r) return;
    if (r->place == Place::Child && r->owner) {
      std::erase(r->owner->children, r);
      r->owner->structureDirty = true;
    } else if (r->place == Place::Standalone && r->object) {
      m.world.removeCollisionObject(r->object.get());
    }
    m.forgetPairs(r);
    r->dead = true;
    r->c = nullptr;
    c->rec_ = nullptr;
    auto it = std::find_if(m.colliders.begin(), m.colliders.end(),
                           [r](const auto& p) { return p.get() == r; });
    if (it != m.colliders.end()) {
      // deliver may still hold a pointer to this record, so it is kept until the list is done. The
      // move leaves an empty slot, which the erase then removes.
      if (m.delivering) m.graveyard.push_back(std::move(*it));
      m.colliders.erase(it);
    }
    return;
  }
  if (auto* rb = dynamic_cast<Rigidbody*>(&comp)) {
    BodyRec* b = rb->rec_;
    if (!b) return;
    for (auto& a : b->actions) {
      m.world.removeAction(a.get());
      static_cast<ActionAdapter*>(a.get())->action->detached();
    }
    // Each adapter has been removed from the Bullet world and its action told, so freeing them
    // leaves nothing pointing at this body.
    b->actions.clear();
    if (b->inWorld) m.world.removeRigidBody(b->body.get());
    // Its colliders become static (or join another body) at the next step.
    for (ColliderRec* cr : b->children) {
      m.forgetPairs(cr);
      cr->place = Place::None;
      cr->owner = nullptr;
    }
    // The loop above covered the compound's children. This one finds the triggers that moved with
    // the body, which have objects of their own in the world.
    for (auto& cr : m.colliders) {
      if (cr->owner == b) {
        if (cr->object) m.world.removeCollisionObject(cr->object.get());
        cr->object.reset();
        m.forgetPairs(cr.get());
        cr->place = Place::None;
        cr->owner = nullptr;
      }
    }
    rb->rec_ = nullptr;
    std::erase_if(m.bodies, [b](const auto& p) { return p.get() == b; });
    // Forces a full pass, in which the released colliders look for a new owner or become static.
    dirty_ = true;
  }
}

// --- Queries ------------------------------------------------------------------------------

namespace {

bool passes(const ColliderRec* r, std::uint32_t layerMask, bool includeTriggers) {
  if (!r || r->dead || !r->c) return false;
  if (r->trigger && !includeTriggers) return false;
  int layer = r->c->gameObject().layer();
  // One bit per layer: a collider on layer 3 passes a mask of 8 but not a mask of 4. Layers lie
  // between 0 and 31, so the shift stays within the mask.
  return (layerMask >> layer) & 1u;
}

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius,
                                                   std::uint32_t layerMask, bool includeTriggers) {
  // Brings in components added or removed since the last sync, without moving existing ones.
  // Objects moved since then are still found at their old place until the next step or
  // syncTransforms.
  if (dirty_ && !stepping_) sync(false);
  std::vector<Collider*> out;
  // Written as a negated comparison so that a radius that is not a number is refused as well as a
  // negative one. A radius of 0 is allowed and becomes a tiny sphere.
  if (!(radius >= 0) || !std::isfinite(center.x + center.y + center.z + radius)) return out;
  btScalar r = std::max(radius, 1e-4f);
  btSphereShape sphere(r);
  btTransform at(btQuaternion::getIdentity(), toBt(center));
  AabbCollect found;
  impl_->broadphase.aabbTest(at.getOrigin() - btVector3(r, r, r),
                             at.getOrigin() + btVector3(r, r, r), found);
  std::vector<ColliderRec*> hits;
  auto test = [&](ColliderRec* c, const btTransform& w) {
    if (passes(c, layerMask, includeTriggers) && overlaps(sphere, at, *c->shape, w, impl_->world))
      hits.push_back(c);
  };
  for (btCollisionObject* o : found.found) {
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      for (ColliderRec* c : b->children) test(c, o->getWorldTransform() * c->local);
    } else if (o->getUserIndex() == kTagCollider) {
      test(static_cast<ColliderRec*>(o->getUserPointer()), o->getWorldTransform());
    }
  }
  // The broadphase gives no useful order, so results are sorted by id and come out in order of
  // registration.
  std::sort(hits.begin(), hits.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  out.reserve(hits.size());
  for (ColliderRec* c : hits) out.push_back(c->c);
  return out;
}

namespace {

// Where a ray (from + t (to - from), t in 0..1) enters one shape; false when it misses or starts
// inside. Boxes, spheres and planes are solved exactly: Bullet's general convex cast is only good
// to a few centimetres on large shapes, which makes wheels on big scenery jitter.
bool rayShape(const btVector3& from, const btVector3& to, const btCollisionShape& shape,
              const btTransform& world, const btCollisionObject& obj, btScalar* t,
              btVector3* normal) {
  btTransform inv = world.inverse();
  // The ray is moved into the shape's frame without being normalised, so t keeps its meaning as a
  // fraction of the whole ray and can be compared between shapes.
  btVector3 o = inv * from;
  btVector3 d = inv.getBasis() * (to - from);
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      // Narrows the ray to the part that lies between each pair of faces. With half size 1 and a
      // ray from x = -3 to x = 3, it is inside for t from 1/3 to 2/3; the entry is at 1/3 and the
      // normal is -x.
      btScalar tin = -BT_LARGE_FLOAT, tout = BT_LARGE_FLOAT;
      int axis = -1;
      btScalar sign = 1;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to a pair of faces would divide by almost zero. It misses when it starts
        // outside them, and otherwise they set no limit.
        if (std::fabs(d[i]) < 1e-12f) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        btScalar s = -1;
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1;
        }
        if (t1 > tin) {
          tin = t1;
          axis = i;
          sign = s;
        }
        tout = std::min(tout, t2);
      }
      // A negative entry means that the ray starts inside the box or has already passed it; an
      // entry above 1 lies beyond the end of the ray.
      if (axis < 0 || tin > tout || tin < 0 || tin > 1) return false;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      *t = tin;
      *normal = world.getBasis() * n;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
      // Solves a t^2 + 2 b t + c = 0 for the smaller root. Radius 1, start -3 and direction 6
      // along x give a = 36, b = -18, c = 8, a discriminant of 36, and t = (18 - 6) / 36 = 1/3.
      btScalar a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
      if (c < 0 || a < 1e-12f) return false;  // starts inside
      btScalar disc = b * b - a * c;
      if (disc < 0) return false;
      btScalar tin = (-b - std::sqrt(disc)) / a;
      if (tin < 0 || tin > 1) return false;
      *t = tin;
      *normal = world.getBasis() * (o + d * tin).normalized();
      return true;
    }
    case STATIC_PLANE_PROXYTYPE: {
      const auto& p = static_cast<const btStaticPlaneShape&>(shape);
      // Height of the start above the plane, and change of height over the whole ray. From 2 above
      // and falling by 4, the hit is at t = 0.5. A ray that starts below, or runs level or away,
      // misses.
      btScalar above = p.getPlaneNormal().dot(o) - p.getPlaneConstant();
      btScalar along = p.getPlaneNormal().dot(d);
      if (above < 0 || along >= 0) return false;
      btScalar tin = -above / along;
      if (tin > 1) return false;
      *t = tin;
      *normal = world.getBasis() * p.getPlaneNormal();
      return true;
    }
    default: {
      btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&obj), &shape, world,
                                      cb);
      if (!cb.hasHit()) return false;
      *t = cb.m_closestHitFraction;
      *normal = cb.m_hitNormalWorld.normalized();
      return true;
    }
  }
}

// Visits the objects whose boxes the ray crosses and keeps the nearest hit. The mask, the trigger
// choice and the ignored body have no default, so they have to be set before the walk starts.
struct RayWalk : public btBroadphaseRayCallback {
  btVector3 from, to;
  std::uint32_t mask;
  bool triggers;
  const BodyRec* ignore;
  btScalar best = 1;
  ColliderRec* rec = nullptr;
  btVector3 normal{0, 1, 0};

  RayWalk(const btVector3& f, const btVector3& t) : from(f), to(t) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // Bullet's box test multiplies by the inverse direction, so an axis with no movement gets a
      // very large number in place of a division by zero.
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  void test(ColliderRec* r, const btCollisionShape& shape, const btTransform& world,
            const btCollisionObject& obj) {
    if (!passes(r, mask, triggers)) return;
    btScalar t;
    btVector3 n;
    // The first hit is taken even at the very end of the ray, where t is 1 and so not below the
    // initial best. After that only a nearer one replaces it.
    if (rayShape(from, to, shape, world, obj, &t, &n) && (t < best || !rec)) {
      best = t;
      rec = r;
      normal = n;
    }
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<const BodyRec*>(o->getUserPointer());
      if (b == ignore) return true;
      const btTransform& w = o->getWorldTransform();
      for (std::size_t i = 0; i < b->children.size(); ++i) {
        ColliderRec* c = b->children[i];
        test(c, *c->shape, w * c->local, *o);
      }
    } else if (o->getUserIndex() == kTagCollider) {
      auto* c = static_cast<ColliderRec*>(o->getUserPointer());
      // The triggers of an ignored body have their own objects, so they have to be left out here
      // as well; its other colliders were skipped along with the body.
      if (ignore && c->owner == ignore) return true;
      test(c, *c->shape, o->getWorldTransform(), *o);
    }
    return true;
  }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
                           std::uint32_t layerMask, bool includeTriggers, const Rigidbody* ignore) {
  if (dirty_ && !stepping_) sync(false);
  Vec3 dir = direction.normalized();
  // A zero direction has no length to normalise and is refused here, as is a distance that is
  // zero, negative, infinite or not a number.
  if (dir.length() < 0.5f || !(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  RayWalk walk(from, to);
  walk.mask = layerMask;
  walk.triggers = includeTriggers;
  walk.ignore = ignore ? ignore->rec_ : nullptr;
  impl_->broadphase.rayTest(from, to, walk);
  if (!walk.rec) return false;
  if (hit) {
    hit->collider = walk.rec->c;
    hit->point = fromBt(from.lerp(to, walk.best));
    hit->normal = fromBt(walk.normal);
    // The direction has unit length, so the fraction times the longest distance is the distance
    // itself: 0.25 of 40 is 10.
    hit->distance = walk.best * maxDistance;
  }
  return true;
}

// --- Registry -----------------------------------------------------------------------------

namespace {

template <class C>
void reflectCollider(TypeBuilder<C>& t) {
  t.template field<bool>("isTrigger", &C::isTrigger);
  t.template field<Vec3>("center", &C::center);
}

// These registrars are objects at namespace scope, so their constructors run before main and no
// explicit call is needed to make the component types known.
TypeRegistrar<Rigidbody> gRigidbody("Rigidbody", [](auto& t) {
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("freezeRotation", &Rigidbody::freezeRotation);
  t.field("centerOfMass", &Rigidbody::centerOfMass);
  // Goes through accessors and not a plain field, because the current velocity is held by the
  // Bullet body once there is one.
  t.property("velocity", &Rigidbody::velocityProperty, &Rigidbody::setVelocityProperty);
  t.property("angularVelocity", &Rigidbody::angularVelocityProperty,
             &Rigidbody::setAngularVelocityProperty);
});
TypeRegistrar<BoxCollider> gBox("BoxCollider", [](auto& t) {
  reflectCollider(t);
  t.field("size", &BoxCollider::size);
});
TypeRegistrar<SphereCollider> gSphere("SphereCollider", [](auto& t) {
  reflectCollider(t);
  t.field("radius", &SphereCollider::radius);
});
TypeRegistrar<CapsuleCollider> gCapsule("CapsuleCollider", [](auto& t) {
  reflectCollider(t);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
});
TypeRegistrar<MeshCollider> gMesh("MeshCollider", [](auto& t) {
  reflectCollider(t);
  t.field("vertices", &MeshCollider::vertices);
  t.field("triangles", &MeshCollider::triangles);
});
TypeRegistrar<GroundCollider> gGround("GroundCollider", [](auto& t) { reflectCollider(t); });

}  // namespace

}  // namespace engine
