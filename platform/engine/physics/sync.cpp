// Keeping Bullet in line with the scene: before each step (and before a query after a change)
// every collider is put where its components say it belongs (a child of a body's compound, a
// standalone object, or out of the world), bodies take their settings, and moved objects move
// their Bullet counterparts.
#include "platform/engine/physics/internal.h"

#include "platform/base/log.h"

namespace engine {

using namespace detail;

namespace {

// Pose of `obj` relative to `ancestor`'s unscaled frame, from the local transforms (so that a
// child collider's place in its body does not drift with rounding as the body moves).
void relativePose(const GameObject& obj, const GameObject& ancestor, Vec3* pos, Quat* rot,
                  Vec3* scale) {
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
  return std::fabs(std::fabs(qa.dot(qb)) - 1) < eps * eps;
}

void buildShape(ColliderRec& r, const Collider::ShapeDesc& s, const Collider& c) {
  switch (s.kind) {
    case kGround:
      r.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
      r.minExtent = 1e6f;
      break;
    case kBox: {
      btVector3 half(std::max(s.a, 1e-4f) * 0.5f, std::max(s.b, 1e-4f) * 0.5f,
                     std::max(s.c, 1e-4f) * 0.5f);
      auto box = std::make_unique<btBoxShape>(half);
      // Thin boxes (trigger planes, kerbs) need a margin that fits inside them.
      float minHalf = std::min({half.x(), half.y(), half.z()});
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
      r.minExtent = 0.05f;
      break;
    }
    default:
      r.shape = std::make_unique<btSphereShape>(0.01f);
      r.minExtent = 0.02f;
  }
  r.desc = s;
}

}  // namespace

void PhysicsWorld::syncTransforms() {
  sync(true);
}

void PhysicsWorld::sync(bool poses, bool beforeStep) {
  Impl& m = *impl_;
  // Components were enabled, disabled, added or removed since the last sync: every collider's
  // place is worked out again. Otherwise only the colliders whose objects moved (or whose fields
  // were changed) and those that move with bodies are looked at; a static collider that stayed
  // where it was costs nothing.
  bool structural = dirty_;
  dirty_ = false;
  bool everyCollider = structural || (poses && m.fullNext);
  if (!poses) {
    m.fullNext = true;  // the poses of what this sync placed are written by the next one
  } else {
    m.fullNext = false;
    m.live.clear();
    if (everyCollider) {
      for (auto& rp : m.colliders) m.live.push_back(rp.get());
    } else {
      auto list = [&](ColliderRec* r) {
        if (r->listed) return;
        r->listed = true;
        m.live.push_back(r);
      };
      for (ColliderRec* r : m.keep) list(r);
      for (ColliderRec* r : m.moved) list(r);
      // In the order they joined, as a pass over every collider would take them.
      std::sort(m.live.begin(), m.live.end(),
                [](const ColliderRec* x, const ColliderRec* y) { return x->slot < y->slot; });
      for (ColliderRec* r : m.live) r->listed = false;
    }
    for (ColliderRec* r : m.moved) r->queued = false;
    m.moved.clear();
  }

  // Bodies that left (hidden or destroyed objects) go out first; their colliders follow below.
  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    b.active = b.rb && !b.rb->destroyed() && b.rb->gameObject().activeInHierarchy();
    if (!b.active && b.inWorld) {
      m.world.removeRigidBody(b.body.get());
      b.inWorld = false;
      b.posed = false;
    }
  }

  // Colliders: where each belongs now.
  auto settle = [&](ColliderRec& r) {
    Collider& c = *r.c;
    bool active = !c.destroyed() && c.isActiveAndEnabled();
    r.still = false;
    if (active && !structural && r.place == Place::Standalone && !r.owner &&
        r.trigger == c.isTrigger && r.sameChain() && c.shapeDesc(r.scale) == r.desc) {
      r.still = true;
      return;
    }
    BodyRec* owner = nullptr;
    Collider::ShapeDesc desc;
    if (active) {
      const std::uint64_t epoch = GameObject::hierarchyEpoch();
      if (structural || r.attachedEpoch != epoch) {
        r.attached = c.attachedRigidbody();
        r.attachedEpoch = epoch;
      }
      if (Rigidbody* rb = r.attached) owner = rb->rec_;
      if (owner && !owner->active) owner = nullptr;
      r.scale = c.gameObject().transform().lossyScale();
      desc = c.shapeDesc(r.scale);
    }
    Place want = Place::None;
    if (active) {
      bool mesh = desc.kind == kMesh || desc.kind == kGround;
      if (owner && !c.isTrigger) {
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
    if (want == r.place && owner == r.owner && !rebuild && r.trigger == c.isTrigger) return;

    // Leave the old place quietly: no Exit for pairs that end this way.
    if (r.place == Place::Child && r.owner) {
      std::erase(r.owner->children, &r);
      r.owner->structureDirty = true;
    } else if (r.place == Place::Standalone && r.object) {
      m.world.removeCollisionObject(r.object.get());
      r.object.reset();
      r.moving = false;
      if (r.owner) std::erase(r.owner->riders, &r);
    }
    m.forgetPairs(&r);
    m.listTrigger(&r, false);
    r.place = Place::None;
    r.owner = nullptr;
    r.hasPrev = false;
    if (want == Place::None) return;

    if (rebuild) {
      if (r.shape) m.retiredShapes.push_back(std::move(r.shape));
      if (r.mesh) m.retiredMeshes.push_back(std::move(r.mesh));
      buildShape(r, desc, c);
    }
    r.trigger = c.isTrigger;
    r.owner = owner;
    r.place = want;
    if (want == Place::Child) {
      owner->children.push_back(&r);
      std::sort(owner->children.begin(), owner->children.end(),
                [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
      owner->structureDirty = true;
    } else {
      if (owner) owner->riders.push_back(&r);
      r.object = std::make_unique<btCollisionObject>();
      r.object->setCollisionShape(r.shape.get());
      r.object->setUserPointer(&r);
      r.object->setUserIndex(kTagCollider);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      r.object->setCollisionFlags(flags);
      r.object->setWorldTransform(colliderWorld(c, c.shapeOffset()));
      // Bullet need not refresh its box every step; we do when it moves.
      r.object->forceActivationState(ISLAND_SLEEPING);
      if (r.trigger) {
        m.world.addCollisionObject(r.object.get(), kGroupTrigger, 0);
        m.listTrigger(&r, true);
      } else {
        m.world.addCollisionObject(r.object.get(), kGroupStatic, kGroupDynamic);
      }
    }
  };
  if (!poses) {
    for (auto& rp : m.colliders) settle(*rp);
  } else {
    for (ColliderRec* r : m.live) settle(*r);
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
        relativePose(cr.c->gameObject(), rb.gameObject(), &p, &q, &s);
        btTransform local = makeTransform(p + q * Vec3::scaled(s, cr.c->shapeOffset()) - b.com, q);
        if (!sameTransform(local, cr.local, 1e-5f)) {
          cr.local = local;
          b.compound->updateChildTransform(static_cast<int>(i), local, true);
        }
      }
    }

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
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity({0, 0, 0});
        body.setAngularVelocity({0, 0, 0});
      } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) {
          b.compound->calculateLocalInertia(mass, inertia);
        } else {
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
        if (body.getActivationState() == DISABLE_DEACTIVATION && switched)
          body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
      }
      body.setGravity(b.useGravity ? m.gravity : btVector3(0, 0, 0));
      body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
      body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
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
    for (ColliderRec* rp : m.live) {
      ColliderRec& r = *rp;
      if (r.place != Place::Standalone || r.still) continue;
      btTransform w = colliderWorld(*r.c, r.c->shapeOffset());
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
          body->setWorldTransform(was);
          body->setInterpolationWorldTransform(was);
          m.world.removeCollisionObject(r.object.get());
          r.object = std::move(body);
          m.world.addRigidBody(static_cast<btRigidBody*>(r.object.get()), kGroupStatic,
                               kGroupDynamic);
          r.moving = true;
        }
        if (r.owner == nullptr && r.hasPrev) r.prev = w;  // static colliders are not swept
        r.object->setWorldTransform(w);
        if (r.moving && jump) r.object->setInterpolationWorldTransform(w);
        // A moving collider is a kinematic body that never sleeps: right before a step, Bullet
        // refreshes its box itself as the step begins. A query's sync needs it now.
        if (!r.moving || !beforeStep) m.world.updateSingleAabb(r.object.get());
      }
    }
    // What the next steps look at even when nothing is reported moved.
    m.keep.clear();
    for (ColliderRec* r : m.live)
      if (r->place != Place::None && (r->owner || r->moving)) m.keep.push_back(r);
  }
}

}  // namespace engine
