// Rigidbody and the colliders as components: their fields, what they hand to the PhysicsWorld
// when they wake, are enabled or go, and how they are registered for scene files and sessions.
#include "platform/engine/physics/internal.h"

#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"

namespace engine {

using namespace detail;

Rigidbody::Rigidbody() {
  setHooks(0);
}
// Components normally leave through the engine (componentRemoved); one freed some other way (an
// object tree the engine never destroyed) still takes its Bullet objects along.
Rigidbody::~Rigidbody() {
  if (rec_) rec_->world->componentRemoved(*this);
}

// Without a PhysicsWorld the body never gets a record, so velocities set on it stay in the pending
// fields.
void Rigidbody::Awake() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->registerBody(*this);
}
// Disabling leaves the record in place, so registerBody can be called again for a body that
// already has one.
void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    w->registerBody(*this);
    w->markDirty();
  }
}
// Only marks the world dirty; the record stays until the component is removed.
void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->markDirty();
}

// Null when the engine has no world, the world gives no record, or the record has no Bullet body
// yet, so callers must check.
btRigidBody* Rigidbody::bulletBody() {
  PhysicsWorld* w = PhysicsWorld::of(engine());
  if (!w) return nullptr;
  BodyRec* r = w->bodyRecord(*this);
  return r ? r->body.get() : nullptr;
}

// While a Bullet body exists its live value wins; the pending value is what was last set and does
// not follow the simulation.
Vec3 Rigidbody::velocity() const {
  if (rec_ && rec_->body) return fromBt(rec_->body->getLinearVelocity());
  return pendingVelocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
  pendingVelocity_ = v;
  if (rec_ && rec_->body) {
    // The velocity alone would not move a sleeping body, hence the forced activation after it.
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
// Needs a live, non-kinematic Bullet body. Unlike an impulse, a force given before that is
// dropped, not stored.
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
    // With no record yet, the impulse is kept as a velocity change: an impulse of 10 on a mass of
    // 2 adds 5. The floor of 0.001 keeps a zero mass from dividing by zero.
    pendingVelocity_ += i / std::max(mass, 0.001f);
  }
}
void Rigidbody::addTorque(Vec3 t) {
  if (rec_ && rec_->body && !isKinematic) {
    rec_->body->applyTorque(toBt(t));
    rec_->body->activate(true);
  }
}

// Moves the object even without a Bullet body; with one, everything Bullet remembers of the old
// motion is reset too.
void Rigidbody::teleport(Vec3 position, Quat rotation) {
  Transform& t = transform();
  t.setPosition(position);
  t.setRotation(rotation);
  pendingVelocity_ = pendingAngular_ = Vec3{};
  if (!rec_ || !rec_->body) return;
  BodyRec& r = *rec_;
  btRigidBody& b = *r.body;
  // Read back from the transform, so that a later comparison with the object's pose finds no move
  // made by hand.
  r.objPos = t.position();
  r.objRot = t.rotation();
  r.posed = true;
  // Bullet's frame sits at the centre of mass, not at the object's origin: an unrotated object at
  // (5, 0, 0) with com (0, 1, 0) puts the body at (5, 1, 0).
  btTransform frame = makeTransform(r.objPos + r.objRot * r.com, r.objRot);
  b.setWorldTransform(frame);
  // Bullet derives interpolated poses from this second transform, which would otherwise still hold
  // the old place.
  b.setInterpolationWorldTransform(frame);
  b.setLinearVelocity({0, 0, 0});
  b.setAngularVelocity({0, 0, 0});
  b.setInterpolationLinearVelocity({0, 0, 0});
  b.setInterpolationAngularVelocity({0, 0, 0});
  b.clearForces();
  b.activate(true);
  // Keeps the trigger pass from sweeping along the jump and entering volumes that lie between the
  // two places.
  r.jumped = true;
  // The cast is unchecked, so nothing but ActionAdapter objects may be put in this list.
  for (auto& a : r.actions) static_cast<ActionAdapter*>(a.get())->action->teleported();
}

// A body that Bullet merely wants to deactivate still counts as awake, and one without a Bullet
// body is never asleep.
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

// A record alone is not enough: it must also have been placed, as a child of a body or as an
// object of its own.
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
void Collider::fieldsChanged() {
  if (rec_) rec_->world->colliderChanged(*this);
}

// Absolute values let a mirrored scale give the same box: size 2 at scale -3 gives 6.
Collider::ShapeDesc BoxCollider::shapeDesc(Vec3 s) const {
  return {kBox, std::fabs(size.x * s.x), std::fabs(size.y * s.y), std::fabs(size.z * s.z)};
}
// A sphere stays round, so the largest axis decides: radius 0.5 at scale (1, 3, 2) gives 1.5.
Collider::ShapeDesc SphereCollider::shapeDesc(Vec3 s) const {
  return {kSphere, std::fabs(radius) * maxAbs3(s), 0, 0};
}
Collider::ShapeDesc CapsuleCollider::shapeDesc(Vec3 s) const {
  float r = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
  float h = std::fabs(height * s.y);
  // The height includes both caps, while the descriptor holds the part between them: radius 0.5
  // and height 2 at scale (1, 2, 1) give 4 - 1 = 3. A height below the two radii gives 0.
  return {kCapsule, r, std::max(0.0f, h - 2 * r), 0};
}
// The scale keeps its sign here, because a mirrored mesh is a different shape.
Collider::ShapeDesc MeshCollider::shapeDesc(Vec3 s) const {
  return {kMesh, s.x, s.y, s.z, vertices.size(), triangles.size()};
}
// Scale is ignored, so rescaling the object leaves the descriptor equal.
Collider::ShapeDesc GroundCollider::shapeDesc(Vec3) const {
  return {kGround, 0, 0, 0};
}

// --- Registry -----------------------------------------------------------------------------

namespace {

template <class C>
void reflectCollider(TypeBuilder<C>& t) {
  t.template field<bool>("isTrigger", &C::isTrigger);
  t.template field<Vec3>("center", &C::center);
}

TypeRegistrar<Rigidbody> gRigidbody("Rigidbody", [](auto& t) {
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("freezeRotation", &Rigidbody::freezeRotation);
  t.field("centerOfMass", &Rigidbody::centerOfMass);
  // Goes through accessors rather than a member pointer, because the current value lives in Bullet
  // once a body exists.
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
