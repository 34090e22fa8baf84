// The PhysicsWorld: its Bullet world, the records of the bodies and colliders that joined it, the
// fixed step (sync, simulate, write poses back, find triggers and contacts, deliver), and what
// happens when a component leaves.
#include "platform/engine/physics/internal.h"

namespace engine {

using namespace detail;

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  // Several contact points per step for boxes on the ground and on each other, so that a
  // resting box sits flat from the first step instead of building its contacts up one a step.
  impl_->config.setPlaneConvexMultipointIterations();
  impl_->config.setConvexConvexMultipointIterations();
  impl_->world.setGravity(impl_->gravity);
  // We refresh the boxes of what we move ourselves; Bullet does the bodies it moves.
  impl_->world.setForceUpdateAllAabbs(false);
  // A moving box is widened ahead of its motion by half its size, so a car or an animal is put
  // back into the broadphase tree (and tested against it) every few steps, not every step.
  impl_->broadphase.m_prediction = 0.5f;
  // Room for the lists every step fills, so that the first busy steps do not grow them.
  impl_->found.found.reserve(256);
  impl_->queryFound.found.reserve(256);
  impl_->queryHits.reserve(64);
  impl_->tested.reserve(256);
  impl_->triggerPairs.reserve(64);
  impl_->contactPairs.reserve(64);
  impl_->events.reserve(64);
  engine_.addModule(this);
  for (Rigidbody* rb : engine_.findObjectsOfType<Rigidbody>(true))
    if (rb->awoken()) registerBody(*rb);
  for (Collider* c : engine_.findObjectsOfType<Collider>(true))
    if (c->awoken()) registerCollider(*c);
}

PhysicsWorld::~PhysicsWorld() {
  engine_.removeModule(this);
  Impl& m = *impl_;
  for (auto& c : m.colliders) {
    if (!c) continue;
    if (c->object) m.world.removeCollisionObject(c->object.get());
    if (c->c) {
      c->c->gameObject().transform().unwatch(c.get());
      c->c->rec_ = nullptr;
    }
  }
  for (auto& b : m.bodies) {
    if (!b) continue;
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
  r->slot = impl_->colliders.size();
  c.rec_ = r.get();
  c.gameObject().transform().watch(r.get());
  impl_->colliders.push_back(std::move(r));
  dirty_ = true;
}

void PhysicsWorld::colliderChanged(Collider& c) {
  ColliderRec* r = c.rec_;
  if (!r || r->world != this || r->queued) return;
  r->queued = true;
  impl_->moved.push_back(r);
}

void PhysicsWorld::registerBody(Rigidbody& rb) {
  if (rb.rec_) return;
  auto r = std::make_unique<BodyRec>();
  r->world = this;
  r->rb = &rb;
  r->id = impl_->nextId++;
  r->compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, r->compound.get(), btVector3(1, 1, 1));
  r->body = std::make_unique<btRigidBody>(info);
  r->body->setUserPointer(r.get());
  r->body->setUserIndex(kTagBody);
  r->body->setFlags(r->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  r->body->setLinearVelocity(toBt(rb.pendingVelocity_));
  r->body->setAngularVelocity(toBt(rb.pendingAngular_));
  rb.rec_ = r.get();
  r->slot = impl_->bodies.size();
  impl_->bodies.push_back(std::move(r));
  dirty_ = true;
}

BodyRec* PhysicsWorld::bodyRecord(Rigidbody& rb) {
  registerBody(rb);
  return rb.rec_;
}

void PhysicsWorld::addAction(Rigidbody& body, PhysicsAction* action) {
  BodyRec* r = bodyRecord(body);
  auto a = std::make_unique<ActionAdapter>(r, action);
  impl_->world.addAction(a.get());
  r->actions.push_back(std::move(a));
}

void PhysicsWorld::removeAction(PhysicsAction* action) {
  for (auto& b : impl_->bodies) {
    std::erase_if(b->actions, [&](std::unique_ptr<btActionInterface>& a) {
      if (static_cast<ActionAdapter*>(a.get())->action != action) return false;
      impl_->world.removeAction(a.get());
      return true;
    });
  }
}

// --- Stepping -----------------------------------------------------------------------------

void PhysicsWorld::fixedStep(double dt) {
  step(static_cast<float>(dt));
}

void PhysicsWorld::step(float dt) {
  Impl& m = *impl_;
  sync(true, true);
  ++steps_;

  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld) continue;
    if (b.kinematic) {
      btVector3 from = b.body->getInterpolationWorldTransform().getOrigin();
      btVector3 to = b.body->getWorldTransform().getOrigin();
      b.preVelocity = dt > 0 ? (to - from) / dt : btVector3(0, 0, 0);
    } else {
      b.preVelocity = b.body->getLinearVelocity();
    }
  }
  for (ColliderRec* rp : m.live) {
    ColliderRec& r = *rp;
    if (!r.moving || r.place != Place::Standalone) continue;
    btVector3 from = r.object->getInterpolationWorldTransform().getOrigin();
    r.velocity =
        dt > 0 ? (r.object->getWorldTransform().getOrigin() - from) / dt : btVector3(0, 0, 0);
  }

  stepping_ = true;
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
    b.objPos = t.position();
    b.objRot = t.rotation();
  }

  // Colliders that ride on bodies: where they are now.
  for (ColliderRec* rp : m.live) {
    ColliderRec& r = *rp;
    if (r.place == Place::None) continue;
    // A static collider the sync found where it was is where it was last step.
    if (r.still && !r.owner && r.hasPrev) continue;
    if (r.place == Place::Child) {
      r.cur = r.owner->body->getWorldTransform() * r.local;
    } else if (!r.owner) {
      r.cur = r.object->getWorldTransform();  // static: placed by the sync
    } else {
      btTransform w = colliderWorld(*r.c, r.c->shapeOffset());
      if (!(w == r.object->getWorldTransform())) {
        r.object->setWorldTransform(w);
        m.world.updateSingleAabb(r.object.get());
      }
      r.cur = w;
    }
    bool jumped = r.owner && r.owner->jumped;
    if (!r.hasPrev || jumped) {
      r.prev = r.cur;
      r.hasPrev = true;
    }
  }
  // Bodies' boxes now cover where they were and where they are. Only the dynamic bodies moved
  // in the step (a kinematic one's box was refreshed as the step began and stays as it is), so
  // only theirs are refreshed, not every object of the world's once more.
  for (auto& bp : m.bodies) {
    BodyRec& b = *bp;
    if (b.inWorld && !b.kinematic && b.body->isActive()) m.world.updateSingleAabb(b.body.get());
  }

  detectTriggers();
  detectCollisions();

  for (ColliderRec* rp : m.live)
    if (!rp->still || rp->owner) rp->prev = rp->cur;
  for (auto& bp : m.bodies) bp->jumped = false;

  deliver();
}

// --- Removal ------------------------------------------------------------------------------

void PhysicsWorld::objectRemoved(GameObject&) {
  // Each component of the object has been through componentRemoved already.
}

// The engine removes components in rounds (the end of a frame, a scene unload): each removal
// leaves an empty slot and marks its pairs, and the round ends with one pass over the lists and
// the pairs, so removing n components costs O(n) here rather than O(n) each.
void PhysicsWorld::removalsBegin() {
  impl_->removing = true;
}

void PhysicsWorld::removalsEnd() {
  impl_->removing = false;
  finishRemovals();
}

void PhysicsWorld::finishRemovals() {
  Impl& m = *impl_;
  m.dropDead();
  m.compact();
  m.forgetMarked();
  // Records removed while notifying stay until the notifications end.
  if (!m.delivering) m.graveyard.clear();
}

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
      if (r->owner) std::erase(r->owner->riders, r);
    }
    m.markForget(r);
    r->dead = true;
    r->c = nullptr;
    c->rec_ = nullptr;
    c->gameObject().transform().unwatch(r);
    if (r->slot < m.colliders.size() && m.colliders[r->slot].get() == r) {
      m.graveyard.push_back(std::move(m.colliders[r->slot]));
      m.holes = true;
    }
    if (!m.removing) finishRemovals();
    return;
  }
  if (auto* rb = dynamic_cast<Rigidbody*>(&comp)) {
    BodyRec* b = rb->rec_;
    if (!b) return;
    for (auto& a : b->actions) {
      m.world.removeAction(a.get());
      static_cast<ActionAdapter*>(a.get())->action->detached();
    }
    b->actions.clear();
    if (b->inWorld) m.world.removeRigidBody(b->body.get());
    // Its colliders become static (or join another body) at the next step.
    for (ColliderRec* cr : b->children) {
      m.markForget(cr);
      cr->place = Place::None;
      cr->owner = nullptr;
    }
    for (ColliderRec* cr : b->riders) {
      if (cr->object) m.world.removeCollisionObject(cr->object.get());
      cr->object.reset();
      m.listTrigger(cr, false);
      m.markForget(cr);
      cr->place = Place::None;
      cr->owner = nullptr;
    }
    b->riders.clear();
    rb->rec_ = nullptr;
    if (b->slot < m.bodies.size() && m.bodies[b->slot].get() == b) {
      m.bodies[b->slot].reset();
      m.holes = true;
    }
    dirty_ = true;
    if (!m.removing) finishRemovals();
  }
}

}  // namespace engine
