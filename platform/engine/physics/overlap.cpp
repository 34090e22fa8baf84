// Overlap tests: whether two shapes meet, for trigger volumes and sphere queries.
#include "platform/engine/physics/internal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace engine::detail {

namespace {

// Triggers and sphere queries only need to know whether two shapes meet, not how deep: the
// common pairs are solved directly, other convex pairs by GJK alone (no penetration depth, which
// is what makes Bullet's contact tests slow on deep overlaps), and meshes by Bullet's contacts.

struct AnyContact : public btCollisionWorld::ContactResultCallback {
  bool hit = false;
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    hit = true;
    return 0;
  }
};

btVector3 closestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  btScalar t = len2 > 0 ? btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : 0;
  return a + ab * t;
}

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

bool sphereRoundBox(const btVector3& centre, btScalar r, const btBoxShape& box,
                    const btTransform& tb) {
  btVector3 local = tb.invXform(centre);
  btVector3 h = box.getHalfExtentsWithoutMargin();
  btVector3 clamped(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()),
                    btClamped(local.z(), -h.z(), h.z()));
  btScalar reach = r + box.getMargin();
  return (local - clamped).length2() <= reach * reach;
}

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
      if (c.length2() > 1e-8f) axes[n++] = c.normalized();
    }
  for (int k = 0; k < n; ++k) {
    const btVector3& L = axes[k];
    btScalar pa = 0, pb = 0;
    for (int i = 0; i < 3; ++i) {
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
  btVector3 deepest = tc * c.localGetSupportingVertex(tc.getBasis().transpose() * -n);
  return n.dot(deepest - onPlane) <= 0;
}

}  // namespace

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
  // Boxes come before spheres in Bullet's order of shape types. The box is its core grown by
  // its margin (round-edged), as GJK sees it.
  if (ka == BOX_SHAPE_PROXYTYPE && kb == SPHERE_SHAPE_PROXYTYPE)
    return sphereRoundBox(tb.getOrigin(), static_cast<const btSphereShape&>(b).getRadius(),
                          static_cast<const btBoxShape&>(a), ta);
  if (ka == BOX_SHAPE_PROXYTYPE && kb == BOX_SHAPE_PROXYTYPE)
    return boxBox(static_cast<const btBoxShape&>(a), ta, static_cast<const btBoxShape&>(b), tb);
  if (kb == STATIC_PLANE_PROXYTYPE && a.isConvex())
    return convexPlane(static_cast<const btConvexShape&>(a), ta,
                       static_cast<const btStaticPlaneShape&>(b), tb);
  if (a.isConvex() && b.isConvex()) {
    const auto& ca = static_cast<const btConvexShape&>(a);
    const auto& cb = static_cast<const btConvexShape&>(b);
    btGjkEpaSolver2::sResults res;
    if (!btGjkEpaSolver2::Distance(&ca, ta, &cb, tb, tb.getOrigin() - ta.getOrigin(), res))
      return res.status == btGjkEpaSolver2::sResults::Penetrating;
    return res.distance <= ca.getMargin() + cb.getMargin();
  }
  // Meshes: Bullet's own contact generation.
  btCollisionObject oa, ob;
  oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
  oa.setWorldTransform(ta);
  ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
  ob.setWorldTransform(tb);
  AnyContact cb;
  world.contactPairTest(&oa, &ob, cb);
  return cb.hit;
}

}  // namespace engine::detail
