// Queries: overlapSphere and raycast, answered from Bullet's broadphase with our own exact tests.
#include "platform/engine/physics/internal.h"

namespace engine {

using namespace detail;

namespace {

bool passes(const ColliderRec* r, std::uint32_t layerMask, bool includeTriggers) {
  if (!r || r->dead || !r->c) return false;
  if (r->trigger && !includeTriggers) return false;
  int layer = r->c->gameObject().layer();
  return (layerMask >> layer) & 1u;
}

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius,
                                                   std::uint32_t layerMask, bool includeTriggers) {
  if (dirty_ && !stepping_) sync(false);
  std::vector<Collider*> out;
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
  btVector3 o = inv * from;
  btVector3 d = inv.getBasis() * (to - from);
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      btScalar tin = -BT_LARGE_FLOAT, tout = BT_LARGE_FLOAT;
      int axis = -1;
      btScalar sign = 1;
      for (int i = 0; i < 3; ++i) {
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
      if (axis < 0 || tin > tout || tin < 0 || tin > 1) return false;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      *t = tin;
      *normal = world.getBasis() * n;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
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
    hit->distance = walk.best * maxDistance;
  }
  return true;
}

}  // namespace engine
