// Physics on Bullet: rigid bodies, colliders, trigger volumes, collision notifications and
// queries, stepped at the engine's fixed step (0.02 s).
//
// Who creates it: the app (or a test) makes one PhysicsWorld for its engine, after the engine
// and before loading scenes, and keeps it until the engine goes (declare it after the engine so
// it is destroyed first):
//
//   engine::Engine engine;
//   engine::PhysicsWorld physics(engine);   // adds itself as a module of `engine`
//
// Without a world, colliders and bodies are inert components (scene files still load).
//
// The model:
//  - A Rigidbody makes its object a body. Every non-trigger collider on the object or below it
//    (down to the next Rigidbody) is part of that body's shape. A dynamic body is moved by the
//    simulation and writes its pose back to its object every step; a kinematic body follows its
//    object's transform (a tween or a script moves it) and pushes dynamic bodies out of its way.
//    `isKinematic` can be switched at any time; a body made dynamic starts at rest.
//    Moving a dynamic body's object by hand teleports the body (its velocity is kept).
//  - A collider without a Rigidbody above it is static. If its object moves (traffic driven by
//    its own script) it moves with it like a kinematic body, pushing what it meets with its
//    speed; it still counts as static for trigger pairs.
//  - Trigger volumes (isTrigger) take part in no collision. They report OnTriggerEnter/Exit to
//    the components of both objects, and of the Rigidbody's object when a collider sits below
//    its body. As in the common engines, a pair reports only when at least one side belongs to
//    a Rigidbody (kinematic or dynamic): two static colliders never do. Moving bodies are
//    checked along their path through the step, so a fast body does not pass through a thin
//    trigger unseen; one that crosses it completely within a step gets Enter then Exit.
//  - Collision notifications (OnCollisionEnter/Exit) come from the contacts of non-trigger
//    colliders, again to both objects and to the Rigidbody's object.
//  - Hidden objects and disabled colliders leave the world: they fire nothing, and leaving
//    sends no Exit (the pair is forgotten). Shown again, an overlap that still holds reports a
//    new Enter.
//  - Notifications are delivered after each physics step, after every component's FixedUpdate,
//    once per pair per transition, in a fixed order. Components of hidden objects get none;
//    disabled components still get them (as the game's scripts expect).
//  - Steps are deterministic: the same scene and inputs give the same poses bit for bit.
//
// Units: metres, seconds, kilograms; angular velocities in radians per second about the
// world axes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"

class btDynamicsWorld;
class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;

namespace detail {
struct BodyRec;
struct ColliderRec;
}  // namespace detail

// Every layer.
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

struct Collision {
  Collider* collider = nullptr;  // the receiver's own collider
  Collider* other = nullptr;     // the collider it touched
  Rigidbody* otherRigidbody = nullptr;
  GameObject* otherObject = nullptr;
  // Contact points in the pair's manifold (0 in OnCollisionExit).
  int contactCount = 0;
  // Speed of the two bodies relative to each other just before they met (m/s).
  float relativeSpeed = 0;
  // Velocity of the receiver's body relative to the other one.
  Vec3 relativeVelocity{};
  // First contact point and the normal there, pointing from the other collider towards the
  // receiver's.
  Vec3 point{};
  Vec3 normal{};
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
};

class Rigidbody : public Component {
 public:
  static constexpr const char* kTypeName = "Rigidbody";
  Rigidbody();
  ~Rigidbody() override;

  // Plain fields: changes take effect at the next physics step.
  float mass = 1;  // kg; values below 0.001 count as 0.001
  float drag = 0;  // linear damping, 0..1 per second
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;
  // The body's centre of mass in its object's frame (metres, unscaled).
  Vec3 centerOfMass{};

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // A force (N) for the next step, or an impulse (N s) now.
  void addForce(Vec3 force);
  void addImpulse(Vec3 impulse);
  void addTorque(Vec3 torque);
  // Moves the body and its object to a pose at once and stops it; nothing is swept on the way
  // (no trigger on the path fires).
  void teleport(Vec3 position, Quat rotation);
  bool isSleeping() const;
  void wakeUp();

  // The Bullet body (created on demand); nullptr without a PhysicsWorld. For packages that
  // drive a body themselves (the vehicle).
  btRigidBody* bulletBody();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void describe(nlohmann::json& j) const override;

  // For the registry and scripted sessions.
  bool kinematic() const { return isKinematic; }
  void setKinematic(bool on) { isKinematic = on; }
  Vec3 velocityProperty() const { return velocity(); }
  void setVelocityProperty(Vec3 v) { setVelocity(v); }
  Vec3 angularVelocityProperty() const { return angularVelocity(); }
  void setAngularVelocityProperty(Vec3 w) { setAngularVelocity(w); }

 private:
  friend class PhysicsWorld;
  friend struct detail::BodyRec;
  detail::BodyRec* rec_ = nullptr;
  Vec3 pendingVelocity_{}, pendingAngular_{};
};

class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "Collider";
  Collider();
  ~Collider() override;

  // Plain fields, like the shape's in the types below. The world reads them when the collider
  // joins or is enabled, when its object (or one above it) moves, and after fieldsChanged();
  // set them before the collider wakes, or call fieldsChanged() after a later change.
  bool isTrigger = false;
  // Offset of the shape in the object's frame.
  Vec3 center{};

  // The Rigidbody this collider moves with: the nearest one on its object or above; nullptr for
  // a static collider.
  Rigidbody* attachedRigidbody() const;
  // Whether the collider is in the simulation now (shown, enabled, and a world exists).
  bool inWorld() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void fieldsChanged() override;

  // What the shape is, for rebuilding it when a field or the object's scale changes.
  struct ShapeDesc {
    int kind = 0;
    float a = 0, b = 0, c = 0;
    std::size_t n1 = 0, n2 = 0;
    bool operator==(const ShapeDesc&) const = default;
  };

 protected:
  friend class PhysicsWorld;
  virtual ShapeDesc shapeDesc(Vec3 lossyScale) const = 0;
  // Where the shape's centre sits in the object's frame.
  virtual Vec3 shapeOffset() const { return center; }

 private:
  detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size{1, 1, 1};

 protected:
  ShapeDesc shapeDesc(Vec3 lossyScale) const override;
};

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius = 0.5f;

 protected:
  ShapeDesc shapeDesc(Vec3 lossyScale) const override;
};

// Upright along the object's Y axis; `height` includes the two caps.
class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius = 0.5f;
  float height = 2;

 protected:
  ShapeDesc shapeDesc(Vec3 lossyScale) const override;
};

// A triangle mesh in the object's frame (vertices scaled by the object's scale). Meant for
// static scenery; below a Rigidbody it is left out of the body (with a warning). The mesh is
// read again when the number of vertices or triangles changes, or the collider is re-enabled.
class MeshCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "MeshCollider";
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle

 protected:
  ShapeDesc shapeDesc(Vec3 lossyScale) const override;
};

// Flat ground: the half-space below a plane through `center` (in the object's frame), facing the
// object's up. It has no edge, no thickness to fall through and no size limit; rotate the
// object for a slope. Static scenery only (ignored below a Rigidbody).
class GroundCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "GroundCollider";

 protected:
  ShapeDesc shapeDesc(Vec3 lossyScale) const override;
};

// Work that runs inside every physics step on one dynamic body, after the body has moved and
// before its pose is written back (a vehicle's wheels, a hold at rest).
class PhysicsAction {
 public:
  virtual ~PhysicsAction() = default;
  virtual void step(btDynamicsWorld& world, btRigidBody& body, float dt) = 0;
  // The body was moved by hand (a teleport, a tween of its object).
  virtual void teleported() {}
  // The body or the world went away; the action is forgotten.
  virtual void detached() {}
};

class PhysicsWorld : public EngineModule {
 public:
  // Adds itself to `engine` and takes in the colliders and bodies already there.
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld* of(Engine& engine);
  // The world of Engine::current(), if any.
  static PhysicsWorld* current();

  Engine& engine() { return engine_; }
  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // Every collider that overlaps the sphere, on a layer in `layerMask`, in the order the
  // colliders joined the world. Trigger volumes count unless `includeTriggers` is false.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius,
                                       std::uint32_t layerMask = kAllLayers,
                                       bool includeTriggers = true);
  // The same into `out` (cleared first), which keeps its capacity: for callers that ask every
  // step.
  void overlapSphereInto(Vec3 center, float radius, std::vector<Collider*>* out,
                         std::uint32_t layerMask = kAllLayers, bool includeTriggers = true);
  // The colliders overlapSphereInto finds, nearest first: by how far `center` is from each
  // one's closest point (0 inside it; ties in join order). `distances`, when given, receives
  // those distances in the same order. Boxes, spheres and capsules are measured exactly; other
  // shapes count as 0 away.
  void overlapSphereNearestInto(Vec3 center, float radius, std::vector<Collider*>* out,
                                std::vector<float>* distances = nullptr,
                                std::uint32_t layerMask = kAllLayers, bool includeTriggers = true);
  // Every collider that overlaps the box of `halfExtents` centred on `center` and turned by
  // `rotation`, filtered as overlapSphere, in join order.
  void overlapBoxInto(Vec3 center, Vec3 halfExtents, Quat rotation, std::vector<Collider*>* out,
                      std::uint32_t layerMask = kAllLayers, bool includeTriggers = true);
  // The nearest collider along a ray; triggers only when asked; `ignore`'s own colliders never.
  // A ray that starts inside a collider does not hit it. Boxes, spheres and the ground are
  // hit exactly (to the millimetre at any size).
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
               std::uint32_t layerMask = kAllLayers, bool includeTriggers = false,
               const Rigidbody* ignore = nullptr);

  // The first collider a sphere of `radius` meets when its centre moves from `origin` along
  // `direction` for up to `maxDistance`: `hit->distance` is how far the centre went before the
  // sphere touched, `point` the touching point on the collider and `normal` the collider's
  // surface normal there. Filters as raycast does; a collider the sphere overlaps where it starts
  // is not hit (so a cast out of a hedge does not stop at once). Boxes, spheres, capsules and
  // the ground are solved exactly; meshes by Bullet's convex sweep.
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit* hit,
                  std::uint32_t layerMask = kAllLayers, bool includeTriggers = false,
                  const Rigidbody* ignore = nullptr);

  // Brings the simulation in line with the scene now (new, hidden or moved colliders) rather
  // than at the next step. Queries do this by themselves for colliders that joined or left.
  void syncTransforms();

  // Runs `action` inside every step while `body` is dynamic and in the world.
  void addAction(Rigidbody& body, PhysicsAction* action);
  void removeAction(PhysicsAction* action);

  // The Bullet world, for packages and the benchmark.
  btDynamicsWorld& bullet();

  // Counts, for tests and the benchmark.
  std::size_t bodyCount() const;
  std::size_t colliderCount() const;
  std::uint64_t stepCount() const { return steps_; }

  // EngineModule
  void fixedStep(double dt) override;
  void objectRemoved(GameObject& obj) override;
  void componentRemoved(Component& c) override;
  void removalsBegin() override;
  void removalsEnd() override;

  // Called by the components.
  void registerCollider(Collider& c);
  void registerBody(Rigidbody& rb);
  void markDirty() { dirty_ = true; }
  // A collider's fields changed or its object moved: the next step looks at it again.
  void colliderChanged(Collider& c);
  detail::BodyRec* bodyRecord(Rigidbody& rb);

 private:
  struct Impl;
  // beforeStep: the step's own sync, right before Bullet steps (which refreshes the boxes of
  // what never sleeps itself).
  void sync(bool poses, bool beforeStep = false);
  void step(float dt);
  void detectTriggers();
  void detectCollisions();
  void deliver();
  void finishRemovals();

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  bool dirty_ = true;
  bool stepping_ = false;  // inside Bullet's step: queries must not change the world
  std::uint64_t steps_ = 0;
};

}  // namespace engine
