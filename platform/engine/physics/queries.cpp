// Queries: overlapSphere, raycast and sphereCast, answered from Bullet's broadphase with our own
// exact tests.
#include "platform/engine/physics/internal.h"

namespace engine {

using namespace detail;

namespace {

// Overlap, ray and sphere-sweep queries run in two stages: the broadphase offers candidates by
// bounding box, then a test per shape type decides. A candidate's user index tells whether it is a
// body, whose children are tested one by one, or a lone collider, and every collider must pass one
// shared filter of layer and trigger. Overlap queries gather all hits and order them, while casts
// keep only the nearest. Pending changes are synced before the broadphase is read, except during a
// step. The overlap queries and the sphere cast share scratch lists held by the world, so one must
// finish before the next begins.
bool passes(const ColliderRec* r, std::uint32_t layerMask, bool includeTriggers) {
  if (!r || r->dead || !r->c) return false;
  if (r->trigger && !includeTriggers) return false;
  int layer = r->c->gameObject().layer();
  // Layer 3 with mask 0b1000 shifts down to 1 and passes. The layer must stay in 0..31, as a wider
  // shift of a 32-bit value is undefined.
  return (layerMask >> layer) & 1u;
}

// Every collider among the broadphase's candidates in lo..hi that `shape` at `at` meets, by
// join order, once each (a body's child colliders are tested at their own poses). The lists are
// the world's own, kept between queries so that a query allocates nothing.
void collectOverlaps(btDbvtBroadphase& broadphase, btCollisionWorld& world, AabbCollect& found,
                     std::vector<ColliderRec*>& hits, const btCollisionShape& shape,
                     const btTransform& at, const btVector3& lo, const btVector3& hi,
                     std::uint32_t layerMask, bool includeTriggers, std::vector<Collider*>* out) {
  found.found.clear();
  hits.clear();
  broadphase.aabbTest(lo, hi, found);
  auto test = [&](ColliderRec* c, const btTransform& w) {
    // The filter runs first because it is cheap and because it rejects a null record before
    // c->shape is read.
    if (passes(c, layerMask, includeTriggers) && overlaps(shape, at, *c->shape, w, world))
      hits.push_back(c);
  };
  for (btCollisionObject* o : found.found) {
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      // A child's pose is stored relative to its body: with no rotation, a body at x = 10 and a
      // child offset of 1 test at x = 11.
      for (ColliderRec* c : b->children) test(c, o->getWorldTransform() * c->local);
    } else if (o->getUserIndex() == kTagCollider) {
      test(static_cast<ColliderRec*>(o->getUserPointer()), o->getWorldTransform());
    }
  }
  // Sorting by id makes the result independent of the broadphase's order and puts repeats of a
  // record side by side, which std::unique needs to drop them.
  std::sort(hits.begin(), hits.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  // Hits are appended, so callers clear `out` beforehand.
  for (ColliderRec* c : hits) out->push_back(c->c);
}

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius,
                                                   std::uint32_t layerMask, bool includeTriggers) {
  std::vector<Collider*> out;
  overlapSphereInto(center, radius, &out, layerMask, includeTriggers);
  return out;
}

void PhysicsWorld::overlapSphereInto(Vec3 center, float radius, std::vector<Collider*>* out,
                                     std::uint32_t layerMask, bool includeTriggers) {
  // Without this the broadphase could still hold bounds from before the latest changes. During a
  // step no sync is started from here.
  if (dirty_ && !stepping_) sync(false);
  // Clearing comes before the input check, so rejected input gives an empty list and not the
  // previous result.
  out->clear();
  // Written as !(radius >= 0) so that NaN is rejected along with negatives. One sum covers all
  // four values, since a NaN or infinity in any term leaves it non-finite.
  if (!(radius >= 0) || !std::isfinite(center.x + center.y + center.z + radius)) return;
  // A radius of zero is allowed and becomes a tiny sphere, so a point query still has some volume
  // to test.
  btScalar r = std::max(radius, 1e-4f);
  btSphereShape sphere(r);
  btTransform at(btQuaternion::getIdentity(), toBt(center));
  collectOverlaps(impl_->broadphase, impl_->world, impl_->queryFound, impl_->queryHits, sphere, at,
                  at.getOrigin() - btVector3(r, r, r), at.getOrigin() + btVector3(r, r, r),
                  layerMask, includeTriggers, out);
}

namespace {

// How far `p` is from the closest point of a shape at its world pose (0 inside it).
btScalar distanceTo(const btVector3& p, const btCollisionShape& shape, const btTransform& world) {
  // Working in the shape's own frame lets each case assume a centred, unrotated shape. Poses are
  // rigid, so a length measured here equals the world length.
  const btVector3 o = world.invXform(p);
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      // Clamping each coordinate gives the closest point of the box. With half extents of 1, (3,
      // 0, 1) clamps to (1, 0, 1), a distance of 2; a point inside clamps to itself, giving 0.
      const btVector3 q(btClamped(o.x(), -h.x(), h.x()), btClamped(o.y(), -h.y(), h.y()),
                        btClamped(o.z(), -h.z(), h.z()));
      return (o - q).length();
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return std::max(btScalar(0),
                      o.length() - static_cast<const btSphereShape&>(shape).getRadius());
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      btVector3 axis(0, 0, 0);
      // Bullet's half height covers only the centre segment, without the round caps, so the
      // segment runs from -axis to +axis.
      axis[cap.getUpAxis()] = cap.getHalfHeight();
      const btVector3 ab = axis * 2;
      // Position of the nearest segment point, 0 at -axis and 1 at +axis. With a half height of 1
      // and a point at height 0.5, t is 1.5 * 2 / 4 = 0.75, which maps back to height 0.5.
      const btScalar t = btClamped((o + axis).dot(ab) / ab.length2(), btScalar(0), btScalar(1));
      return std::max(btScalar(0), (o - (-axis + ab * t)).length() - cap.getRadius());
    }
    default:
      // Shapes not handled above, such as planes and meshes, count as distance 0 and so sort among
      // the nearest.
      return 0;
  }
}

}  // namespace

// Takes the hits of overlapSphereInto and reorders them by distance from the centre to each shape.
// `distances` may be null; otherwise its entry i belongs to entry i of `out`.
void PhysicsWorld::overlapSphereNearestInto(Vec3 center, float radius, std::vector<Collider*>* out,
                                            std::vector<float>* distances,
                                            std::uint32_t layerMask, bool includeTriggers) {
  overlapSphereInto(center, radius, out, layerMask, includeTriggers);
  // Done before the early return, so an empty result leaves both lists empty.
  if (distances) distances->clear();
  if (out->empty()) return;
  // The records are in join order; a stable sort by distance keeps that order for ties.
  std::vector<std::pair<float, Collider*>>& order = impl_->queryOrder;
  order.clear();
  const btVector3 p = toBt(center);
  for (Collider* c : *out) {
    const ColliderRec* r = c->rec_;
    // The pose comes from wherever the record keeps it: a child combines its body's pose with its
    // local one, a collider with its own Bullet object uses that object's, and `cur` serves when
    // there is neither.
    btTransform w = r->place == ColliderRec::Place::Child && r->owner && r->owner->body
                        ? r->owner->body->getWorldTransform() * r->local
                        : (r->object ? r->object->getWorldTransform() : r->cur);
    order.push_back({static_cast<float>(distanceTo(p, *r->shape, w)), c});
  }
  // Only the distance is compared, so two colliders that both contain the centre, each at 0, stay
  // in join order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // `order` holds one entry per element of `out`, so the list can be overwritten in place.
  for (std::size_t i = 0; i < order.size(); ++i) {
    (*out)[i] = order[i].second;
    if (distances) distances->push_back(order[i].first);
  }
}

void PhysicsWorld::overlapBoxInto(Vec3 center, Vec3 halfExtents, Quat rotation,
                                  std::vector<Collider*>* out, std::uint32_t layerMask,
                                  bool includeTriggers) {
  if (dirty_ && !stepping_) sync(false);
  out->clear();
  // The separate >= 0 tests also fail for NaN. Zero extents are accepted and raised to a small
  // minimum below, so a flat box still works.
  if (!std::isfinite(center.x + center.y + center.z + halfExtents.x + halfExtents.y +
                     halfExtents.z) ||
      !(halfExtents.x >= 0 && halfExtents.y >= 0 && halfExtents.z >= 0))
    return;
  const btVector3 h(std::max(halfExtents.x, 1e-4f), std::max(halfExtents.y, 1e-4f),
                    std::max(halfExtents.z, 1e-4f));
  btBoxShape box(h);
  // Bullet's box keeps its outer size when the margin changes, so this leaves the full half
  // extents as the core, with no rounded shell.
  box.setMargin(0);
  const btTransform at(toBt(rotation.normalized()), toBt(center));
  btVector3 lo, hi;
  // The broadphase needs world-aligned bounds: a cube of half extent 1 turned 45 degrees about y
  // spans about 1.414 either way in x and z.
  box.getAabb(at, lo, hi);
  collectOverlaps(impl_->broadphase, impl_->world, impl_->queryFound, impl_->queryHits, box, at, lo,
                  hi, layerMask, includeTriggers, out);
}

namespace {

// Where a ray (from + t (to - from), t in 0..1) enters one shape; false when it misses or starts
// inside. Boxes, spheres and planes are solved exactly: Bullet's general convex cast is only good
// to a few centimetres on large shapes, which makes wheels on big scenery jitter.
bool rayShape(const btVector3& from, const btVector3& to, const btCollisionShape& shape,
              const btTransform& world, const btCollisionObject& obj, btScalar* t,
              btVector3* normal) {
  btTransform inv = world.inverse();
  btVector3 o = inv * from;
  // The direction is rotated but not normalized, so t remains the fraction of from..to and needs
  // no conversion back to world space.
  btVector3 d = inv.getBasis() * (to - from);
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      // The ray is inside the box while it is between all three pairs of faces, so `tin` keeps the
      // latest entry and `tout` the earliest exit.
      btScalar tin = -BT_LARGE_FLOAT, tout = BT_LARGE_FLOAT;
      int axis = -1;
      btScalar sign = 1;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them: it is between them for its
        // whole length or misses. This also avoids dividing by almost zero.
        if (std::fabs(d[i]) < 1e-12f) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        // With o = -3, d = 10 and h = 1 the crossings are at 0.2 and 0.4.
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        // Entry through the -h face has a normal pointing to the negative side; a swap means the
        // ray came in through +h instead.
        btScalar s = -1;
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1;
        }
        // The strict comparison lets the lower axis keep the normal when the ray enters exactly at
        // an edge or corner.
        if (t1 > tin) {
          tin = t1;
          axis = i;
          sign = s;
        }
        tout = std::min(tout, t2);
      }
      // A negative `tin` means the start is inside the box or the box lies behind; above 1 it is
      // past the ray's end. `axis` is still -1 when the ray has no usable length.
      if (axis < 0 || tin > tout || tin < 0 || tin > 1) return false;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      *t = tin;
      *normal = world.getBasis() * n;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
      // Coefficients of a*t*t + 2*b*t + c = 0, with b halved so the factors 2 and 4 drop out. For
      // radius 1, o = (-3, 0, 0) and d = (10, 0, 0), they are 100, -30 and 8, disc is 100 and the
      // entry is 0.2.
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
      btScalar above = p.getPlaneNormal().dot(o) - p.getPlaneConstant();
      btScalar along = p.getPlaneNormal().dot(d);
      // Starting below the plane, or moving parallel to it or away, is no entry. Past this check
      // `tin` cannot be negative: a height of 2 with along = -4 gives 0.5.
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
      // Other shapes go to Bullet's own ray test, in world space, whose hit fraction uses the same
      // 0..1 scale.
      btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&obj), &shape, world,
                                      cb);
      if (!cb.hasHit()) return false;
      *t = cb.m_closestHitFraction;
      *normal = cb.m_hitNormalWorld.normalized();
      return true;
    }
  }
}

// Receives the broadphase's candidates for one ray and keeps the nearest hit. `mask`, `triggers`
// and `ignore` have no defaults and must be set before the walk starts.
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
      // The base class fields feed the broadphase's ray against box test. A zero component gets a
      // huge inverse instead of a division by zero, and the signs pick the near and far side on
      // each axis.
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    // As `dir` has unit length, this is the ray's length. It is not shortened after a hit, so
    // nearness is decided by `best` alone.
    m_lambda_max = dir.dot(to - from);
  }

  void test(ColliderRec* r, const btCollisionShape& shape, const btTransform& world,
            const btCollisionObject& obj) {
    if (!passes(r, mask, triggers)) return;
    btScalar t;
    btVector3 n;
    // `best` starts at 1, so without the !rec part a first hit exactly at the ray's end would be
    // lost. On a tie the earlier candidate stays.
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
      // A collider with its own Bullet object can still have an owner, so ignoring a body must
      // cover it too. The null check keeps a null `ignore` from matching colliders without an
      // owner.
      if (ignore && c->owner == ignore) return true;
      test(c, *c->shape, o->getWorldTransform(), *o);
    }
    // Returning true asks for the walk to go on: the first hit found need not be the nearest.
    return true;
  }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
                           std::uint32_t layerMask, bool includeTriggers, const Rigidbody* ignore) {
  if (dirty_ && !stepping_) sync(false);
  Vec3 dir = direction.normalized();
  // A normalized direction has length 1, so anything below 0.5 means no direction was given. The
  // distance must be finite because the ray is built from two end points.
  if (dir.length() < 0.5f || !(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  RayWalk walk(from, to);
  walk.mask = layerMask;
  walk.triggers = includeTriggers;
  walk.ignore = ignore ? ignore->rec_ : nullptr;
  impl_->broadphase.rayTest(from, to, walk);
  if (!walk.rec) return false;
  // `hit` may be null when the caller only wants a yes or no, and it is left untouched on a miss.
  if (hit) {
    hit->collider = walk.rec->c;
    hit->point = fromBt(from.lerp(to, walk.best));
    hit->normal = fromBt(walk.normal);
    // `best` is a fraction: 0.25 of a 20 metre ray is 5 metres.
    hit->distance = walk.best * maxDistance;
  }
  return true;
}

}  // namespace engine

// --- Sphere casts -------------------------------------------------------------------------------
//
// A sphere of radius r moving along a ray touches a shape where the ray enters the shape grown by
// r (its Minkowski sum with the sphere): a sphere grows into a bigger sphere, a capsule into a
// fatter capsule, a plane moves up by r, and a box becomes a rounded box, which is the union of
// the box grown along each axis alone and a capsule round each of its twelve edges. So each cast
// is a ray against simple pieces, solved exactly. The ray here has a unit direction and is
// measured in metres.

namespace engine {

using namespace detail;

namespace {

// Larger than any real cast length, so std::min passes over missed pieces and the checks against
// `length` reject a total miss.
constexpr btScalar kNoHit = BT_LARGE_FLOAT;

// Entry of a ray into a sphere; kNoHit when it misses or starts inside.
btScalar raySphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r) {
  btVector3 m = o - c;
  // `d` must have unit length, which removes the leading coefficient. From (-3, 0, 0) along +x at
  // a unit sphere in the origin, b = -3, cc = 8, disc = 1 and t = 2.
  btScalar b = m.dot(d), cc = m.length2() - r * r;
  if (cc <= 0) return kNoHit;
  btScalar disc = b * b - cc;
  if (disc < 0) return kNoHit;
  btScalar t = -b - std::sqrt(disc);
  return t >= 0 ? t : kNoHit;
}

// Entry into the round side of the cylinder of radius r round segment a-b (its ends are left to
// the spheres of a capsule).
btScalar rayCylinderSide(const btVector3& o, const btVector3& d, const btVector3& a,
                         const btVector3& b, btScalar r) {
  btVector3 m = b - a;
  btScalar mm = m.length2();
  if (mm < 1e-12f) return kNoHit;
  // Removing the part along the axis from both direction and offset turns the cylinder into a
  // circle in the plane across it.
  btVector3 n = d - m * (d.dot(m) / mm);
  btVector3 w = (o - a) - m * ((o - a).dot(m) / mm);
  btScalar A = n.length2();
  if (A < 1e-12f) return kNoHit;  // along the axis: only the ends can be met
  btScalar B = w.dot(n), C = w.length2() - r * r;
  // From within the endless cylinder the side cannot be entered, but a start beyond an end may
  // still meet that end's sphere.
  if (C <= 0) return kNoHit;
  btScalar disc = B * B - A * C;
  if (disc < 0) return kNoHit;
  btScalar t = (-B - std::sqrt(disc)) / A;
  if (t < 0) return kNoHit;
  // The hit was on an endless cylinder, so it counts only if it falls between a (s = 0) and b (s =
  // 1).
  btScalar s = (o + d * t - a).dot(m) / mm;
  return s >= 0 && s <= 1 ? t : kNoHit;
}

btScalar rayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b,
                    btScalar r) {
  // The earliest piece is the entry only if the start is outside the whole capsule, because a
  // piece that contains the start reports kNoHit while another may not. castShape checks this
  // first.
  return std::min({rayCylinderSide(o, d, a, b, r), raySphere(o, d, a, r), raySphere(o, d, b, r)});
}

// Entry into the box of half extents h centred on the origin; kNoHit when it misses or starts
// inside.
btScalar rayBox(const btVector3& o, const btVector3& d, const btVector3& h) {
  // Uses the same face-pair method as rayShape but returns no normal, which castShape works out
  // from the contact point.
  btScalar tin = -BT_LARGE_FLOAT, tout = BT_LARGE_FLOAT;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return kNoHit;
      continue;
    }
    btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    tin = std::max(tin, t1);
    tout = std::min(tout, t2);
  }
  if (tin > tout || tin < 0) return kNoHit;
  return tin;
}

btVector3 clampToBox(const btVector3& p, const btVector3& h) {
  return {btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()),
          btClamped(p.z(), -h.z(), h.z())};
}

btVector3 closestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  // A segment of zero length yields `a` and avoids dividing by zero.
  btScalar t = len2 > 0 ? btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : 0;
  return a + ab * t;
}

// The best hit so far, carried from shape to shape. `t` is in metres and starts at kNoHit, so any
// hit within the cast replaces it.
struct CastResult {
  btScalar t = kNoHit;
  btVector3 point{0, 0, 0}, normal{0, 1, 0};  // world
};

// One shape at its world pose; fills `out` when the sphere meets it before out->t and within
// `length`.
void castShape(const btVector3& from, const btVector3& dir, btScalar length, btScalar r,
               const btCollisionShape& shape, const btTransform& world,
               const btCollisionObject& obj, CastResult* out) {
  btTransform inv = world.inverse();
  btVector3 o = inv * from;
  btVector3 d = inv.getBasis() * dir;
  btScalar t = kNoHit;
  btVector3 point, normal;  // local
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      // The pieces below give a true entry only from outside the rounded box, so a sphere already
      // touching it reports no hit.
      if ((o - clampToBox(o, h)).length2() <= r * r) return;  // starts touching
      for (int i = 0; i < 3; ++i) {
        btVector3 grown = h;
        // Growing one axis at a time moves the faces out by r without squaring off the edges: (1,
        // 2, 3) with r = 0.5 gives (1.5, 2, 3), (1, 2.5, 3) and (1, 2, 3.5).
        grown[i] += r;
        t = std::min(t, rayBox(o, d, grown));
      }
      for (int i = 0; i < 3; ++i) {  // edges along axis i
        // The other two axes; their four sign pairs give the four edges along axis i. The
        // capsules' end spheres cover the box's corners.
        int j = (i + 1) % 3, k = (i + 2) % 3;
        for (int sj = -1; sj <= 1; sj += 2)
          for (int sk = -1; sk <= 1; sk += 2) {
            btVector3 a, b;
            a[i] = -h[i];
            b[i] = h[i];
            a[j] = b[j] = sj * h[j];
            a[k] = b[k] = sk * h[k];
            t = std::min(t, rayCapsule(o, d, a, b, r));
          }
      }
      if (t > length) return;
      btVector3 c = o + d * t;
      // `c` is the sphere's centre at the moment of touch, so the box point nearest to it is the
      // contact, and the normal runs from there to the centre.
      point = clampToBox(c, h);
      normal = (c - point).length2() > 1e-12f ? (c - point).normalized() : -d;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar rs = static_cast<const btSphereShape&>(shape).getRadius();
      // With radii 1 and 0.5 and centres 5 metres apart, a head-on cast stops after 3.5 metres.
      t = raySphere(o, d, btVector3(0, 0, 0), rs + r);
      if (t > length) return;
      normal = (o + d * t).normalized();
      point = normal * rs;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      btVector3 axis(0, 0, 0);
      axis[cap.getUpAxis()] = cap.getHalfHeight();
      btScalar rc = cap.getRadius();
      // A start in contact must be ruled out before rayCapsule, which needs an origin outside the
      // fat capsule.
      if ((o - closestOnSegment(o, -axis, axis)).length2() <= (rc + r) * (rc + r)) return;
      t = rayCapsule(o, d, -axis, axis, rc + r);
      if (t > length) return;
      btVector3 c = o + d * t;
      btVector3 q = closestOnSegment(c, -axis, axis);
      normal = (c - q).normalized();
      point = q + normal * rc;
      break;
    }
    case STATIC_PLANE_PROXYTYPE: {
      const auto& p = static_cast<const btStaticPlaneShape&>(shape);
      btScalar above = p.getPlaneNormal().dot(o) - p.getPlaneConstant();
      btScalar along = p.getPlaneNormal().dot(d);
      if (above <= r || along >= 0) return;
      // The centre stops r above the plane: from height 3 with r = 0.5 it travels 2.5 metres
      // straight down, or 5 when along is -0.5.
      t = (above - r) / -along;
      if (t > length) return;
      normal = p.getPlaneNormal();
      point = o + d * t - normal * r;
      break;
    }
    default: {  // meshes: Bullet's convex sweep
      btSphereShape sphere(r);
      btTransform a(btQuaternion::getIdentity(), from);
      btTransform b(btQuaternion::getIdentity(), from + dir * length);
      btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
      btCollisionWorld::objectQuerySingle(&sphere, a, b, const_cast<btCollisionObject*>(&obj),
                                          &shape, world, cb, 0);
      if (!cb.hasHit()) return;
      // Bullet reports a fraction of the sweep, turned into metres here to compare with the exact
      // cases.
      t = cb.m_closestHitFraction * length;
      if (t >= out->t) return;
      out->t = t;
      out->point = cb.m_hitPointWorld;
      out->normal = cb.m_hitNormalWorld.normalized();
      // The callback's point and normal are already in world space, so this case must not reach
      // the local-to-world conversion below.
      return;
    }
  }
  if (t >= out->t) return;
  out->t = t;
  out->point = world * point;
  out->normal = world.getBasis() * normal;
}

}  // namespace

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              RaycastHit* hit, std::uint32_t layerMask, bool includeTriggers,
                              const Rigidbody* ignore) {
  if (dirty_ && !stepping_) sync(false);
  Vec3 dir = direction.normalized();
  if (dir.length() < 0.5f || !(maxDistance > 0) || !std::isfinite(maxDistance) || !(radius >= 0) ||
      !std::isfinite(radius + origin.x + origin.y + origin.z))
    return false;
  const btScalar r = std::max(radius, 1e-4f);
  const btVector3 from = toBt(origin), d = toBt(dir), to = from + d * maxDistance;
  // Bounds of the whole sweep: moving from x = 0 to x = 10 with r = 1 asks for everything between
  // -1 and 11.
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  AabbCollect& found = impl_->queryFound;
  found.found.clear();
  impl_->broadphase.aabbTest(lo - btVector3(r, r, r), hi + btVector3(r, r, r), found);
  const BodyRec* skip = ignore ? ignore->rec_ : nullptr;
  CastResult best;
  ColliderRec* rec = nullptr;
  auto test = [&](ColliderRec* c, const btTransform& w, const btCollisionObject& o) {
    if (!passes(c, layerMask, includeTriggers)) return;
    btScalar before = best.t;
    castShape(from, d, maxDistance, r, *c->shape, w, o, &best);
    // castShape writes to `best` only for a nearer hit, so a drop in best.t shows that `c` now
    // owns the result.
    if (best.t < before) rec = c;
  };
  for (btCollisionObject* o : found.found) {
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      if (b == skip) continue;
      for (ColliderRec* c : b->children) test(c, o->getWorldTransform() * c->local, *o);
    } else if (o->getUserIndex() == kTagCollider) {
      auto* c = static_cast<ColliderRec*>(o->getUserPointer());
      // As in the ray walk, the null check stops an absent `ignore` from matching colliders that
      // have no owner.
      if (skip && c->owner == skip) continue;
      test(c, o->getWorldTransform(), *o);
    }
  }
  if (!rec) return false;
  if (hit) {
    hit->collider = rec->c;
    hit->point = fromBt(best.point);
    hit->normal = fromBt(best.normal);
    // This is how far the sphere's centre travelled, not the distance from the origin to the
    // contact point.
    hit->distance = best.t;
  }
  return true;
}

}  // namespace engine
