#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"

namespace vehicle {

using engine::Vec3;

int VehicleController::controlMode = kButtons;
std::function<void(VehicleController&, engine::GameObject*)> VehicleController::onAudioCreated;
std::function<void(VehicleController&, const engine::Collision&)>
    VehicleController::onHandledCollision;

namespace {

// Below this (m/s) with no throttle the vehicle brakes itself to a stop and then holds.
constexpr float kCreepSpeed = 0.6f;
constexpr float kStillSpeed = 0.08f;
constexpr float kStillSpin = 0.1f;
constexpr int kStillSteps = 10;
// A held vehicle lets go when something moves it faster than this within one step (a crash).
constexpr float kReleaseSpeed = 1.0f;

btVector3 toBt(Vec3 v) {
  return {v.x, v.y, v.z};
}

// Wheels see the ground: scenery and other bodies, never the vehicle itself nor trigger volumes.
class GroundRaycaster : public btVehicleRaycaster {
 public:
  GroundRaycaster(engine::PhysicsWorld& world, const engine::Rigidbody& self)
      : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    btVector3 d = to - from;
    float len = d.length();
    engine::RaycastHit hit;
    if (len <= 0 || !world_.raycast({from.x(), from.y(), from.z()}, {d.x(), d.y(), d.z()}, len,
                                    &hit, engine::kAllLayers, false, &self_))
      return nullptr;
    result.m_hitPointInWorld = toBt(hit.point);
    result.m_hitNormalInWorld = toBt(hit.normal);
    result.m_distFraction = hit.distance / len;
    return hit.collider;
  }

 private:
  engine::PhysicsWorld& world_;
  const engine::Rigidbody& self_;
};

}  // namespace

struct VehicleController::Chassis : public engine::PhysicsAction {
  explicit Chassis(VehicleController& o) : owner(o) {}
  VehicleController& owner;
  engine::PhysicsWorld* world = nullptr;
  btRigidBody* body = nullptr;
  std::unique_ptr<GroundRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btTransform hold = btTransform::getIdentity();

  void step(btDynamicsWorld&, btRigidBody&, float dt) override { owner.physicsStep(dt); }
  void teleported() override {
    owner.holding_ = false;
    owner.stillSteps_ = 0;
  }
  void detached() override {
    vehicle.reset();
    raycaster.reset();
    world = nullptr;
    body = nullptr;
  }
};

VehicleController::VehicleController() : chassis_(std::make_unique<Chassis>(*this)) {
  setHooks(kFixed | kUpdate);
}

VehicleController::~VehicleController() {
  detach();
}

void VehicleController::setInputs(float t, float s, float b) {
  throttle = std::isfinite(t) ? engine::clampf(t, -1, 1) : 0;
  steering = std::isfinite(s) ? engine::clampf(s, -1, 1) : 0;
  brake = std::isfinite(b) ? engine::clamp01(b) : 0;
}

int VehicleController::wheelsOnGround() const {
  if (!chassis_->vehicle) return 0;
  int n = 0;
  for (int i = 0; i < chassis_->vehicle->getNumWheels(); ++i)
    if (chassis_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
  return n;
}

bool VehicleController::wheelPose(int i, Vec3* position, engine::Quat* rotation) const {
  btRaycastVehicle* v = chassis_->vehicle.get();
  if (!v || i < 0 || i >= v->getNumWheels()) return false;
  const btTransform& t = v->getWheelInfo(i).m_worldTransform;
  btQuaternion q = t.getRotation();
  if (position) *position = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()};
  if (rotation) *rotation = engine::Quat{q.x(), q.y(), q.z(), q.w()}.normalized();
  return true;
}

void VehicleController::Awake() {
  body_ = gameObject().getComponent<engine::Rigidbody>();
}

void VehicleController::Start() {
  if (!body_) body_ = gameObject().getComponent<engine::Rigidbody>();
  if (!body_) {
    engine::log::error("VehicleController on \"" + gameObject().path() +
                       "\" needs a Rigidbody on the same object; it will not drive");
  }
  // One object holds every sound of the vehicle, so the game can silence them together.
  audioRoot_ = gameObject().createChild("VehicleAudio");
  engine::GameObject* engineObj = audioRoot_->createChild("EngineSound");
  engineSound_ = engineObj->addComponent<engine::AudioSource>();
  engineSound_->clip = engineClip;
  engineSound_->loop = true;
  engineSound_->setPitch(minEnginePitch);
  if (engineClip) engineSound_->Play();
  engineLayers_ = {engineSound_};
  for (std::size_t i = 0; i < engineLayerClips.size(); ++i) {
    auto* layer = audioRoot_->createChild("EngineSound_" + std::to_string(i + 2))
                      ->addComponent<engine::AudioSource>();
    layer->clip = engineLayerClips[i];
    layer->loop = true;
    engineLayers_.push_back(layer);
  }
  blendEngine();
  for (std::size_t i = 1; i < engineLayers_.size(); ++i)
    if (engineLayers_[i]->clip) engineLayers_[i]->Play();
  engine::GameObject* crashObj = audioRoot_->createChild("CrashSound");
  crashSound_ = crashObj->addComponent<engine::AudioSource>();
  crashSound_->clip = crashClip;
  if (onAudioCreated) onAudioCreated(*this, audioRoot_);
  attach();
}

void VehicleController::OnEnable() {
  if (started()) attach();
}
void VehicleController::OnDisable() {}
void VehicleController::OnDestroy() {
  detach();
}

void VehicleController::attach() {
  Chassis& c = *chassis_;
  if (c.vehicle || !body_ || body_->destroyed()) return;
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(engine());
  if (!world) return;
  btRigidBody* rb = body_->bulletBody();
  if (!rb) return;
  c.world = world;
  c.body = rb;
  c.raycaster = std::make_unique<GroundRaycaster>(*world, *body_);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_maxSuspensionTravelCm = 20;
  tuning.m_maxSuspensionForce = 1e6f;
  c.vehicle = std::make_unique<btRaycastVehicle>(tuning, rb, c.raycaster.get());
  c.vehicle->setCoordinateSystem(0, 1, 2);
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  // Wheel points are given in the object's frame; Bullet wants them in the body's (centre of
  // mass) frame.
  Vec3 com = body_->centerOfMass;
  c.vehicle->addWheel(toBt(frontWheel - com), down, axle, suspensionRestLength, wheelRadius, tuning,
                      true);
  c.vehicle->addWheel(toBt(rearWheelLeft - com), down, axle, suspensionRestLength, wheelRadius,
                      tuning, false);
  c.vehicle->addWheel(toBt(rearWheelRight - com), down, axle, suspensionRestLength, wheelRadius,
                      tuning, false);
  rb->forceActivationState(DISABLE_DEACTIVATION);
  world->addAction(*body_, &c);
}

void VehicleController::detach() {
  Chassis& c = *chassis_;
  if (c.world) c.world->removeAction(&c);
  c.detached();
}

void VehicleController::FixedUpdate() {
  if (!chassis_->vehicle) attach();
  float dt = engine().time().fixedDeltaTime();
  float want =
      isActiveAndEnabled() ? engine::clampf(std::isfinite(steering) ? steering : 0, -1, 1) : 0;
  float stepMax = std::max(0.0f, steerSpeed) * dt;
  steer_ += engine::clampf(want - steer_, -stepMax, stepMax);
  brakeApplied_ = handbrake ? 1.0f : engine::clamp01(std::isfinite(brake) ? brake : 0);
  if (body_ && body_->isKinematic) {
    // Frozen: the game or a tween places the vehicle; it starts afresh when released.
    speedKmh_ = 0;
    holding_ = false;
    stillSteps_ = 0;
  }
}

void VehicleController::physicsStep(float dt) {
  Chassis& c = *chassis_;
  btRaycastVehicle& v = *c.vehicle;
  btRigidBody& rb = *c.body;
  rb.forceActivationState(DISABLE_DEACTIVATION);

  // Tuning can change at run time (scripts, tweens); the wheels follow at once.
  for (int i = 0; i < v.getNumWheels(); ++i) {
    btWheelInfo& w = v.getWheelInfo(i);
    w.m_suspensionStiffness = suspensionStiffness;
    w.m_wheelsDampingCompression = suspensionCompression;
    w.m_wheelsDampingRelaxation = suspensionDamping;
    w.m_frictionSlip = frictionSlip;
    w.m_rollInfluence = rollInfluence;
    w.m_suspensionRestLength1 = suspensionRestLength;
    w.m_wheelsRadius = wheelRadius;
  }

  bool live = isActiveAndEnabled();
  float thr = live && std::isfinite(throttle) ? engine::clampf(throttle, -1, 1) : 0;
  float brk = live ? brakeApplied_ : 0;
  // The velocity that carried the body through this step (the wheels have not pushed yet).
  btVector3 vel = rb.getLinearVelocity();
  btVector3 spin = rb.getAngularVelocity();
  btVector3 fwd = rb.getWorldTransform().getBasis().getColumn(2);
  float forwardSpeed = vel.dot(fwd);
  float topMs = std::max(0.0f, topSpeed) / 3.6f;
  float reverseMs = std::max(0.0f, reverseSpeed) / 3.6f;

  // Steering: less lock at speed keeps a three-wheeler on its wheels. Reverse follows the same
  // rule (and the same geometry as a car's: the front wheel steers), so it cannot spin round.
  float speedShare = topMs > 0 ? engine::clamp01(std::fabs(forwardSpeed) / topMs) : 0;
  float lock = engine::lerpf(maxSteerAngle, highSpeedSteerAngle, speedShare) * engine::kDeg2Rad;
  v.setSteeringValue(steer_ * lock, 0);

  // Motor: fades out as the speed nears its limit so the limit is reached smoothly.
  float force = 0;
  if (thr > 0.01f && forwardSpeed < topMs) {
    float room = engine::clamp01((topMs - forwardSpeed) / std::max(0.5f, 0.1f * topMs));
    force = thr * motorForce * room;
  } else if (thr < -0.01f && -forwardSpeed < reverseMs) {
    float room = engine::clamp01((reverseMs + forwardSpeed) / std::max(0.5f, 0.1f * reverseMs));
    force = thr * motorForce * room;
  }
  bool coasting = std::fabs(thr) <= 0.01f;
  // Without throttle at a crawl the wheels brake by themselves: a parked vehicle stays put.
  float wheelBrake = brk;
  if (coasting && vel.length() < kCreepSpeed) wheelBrake = 1;
  for (int i = 0; i < v.getNumWheels(); ++i) {
    bool driven = i > 0;
    v.applyEngineForce(driven ? force : 0, i);
    float b = wheelBrake;
    if (handbrake && live && driven) b = 1;
    v.setBrake(b * brakeForce * dt, i);
  }

  v.updateVehicle(dt);

  // Resistance when the motor does not drive the way the vehicle rolls (throttle released, or
  // against the motion): rolling, air and, with the throttle released, the engine's braking. It
  // slows the motion along the vehicle's heading and never turns it round. (Under drive the
  // motor's own fade-out near the limit shapes the approach to the top speed.)
  {
    btVector3 now = rb.getLinearVelocity();
    float along = now.dot(fwd);
    float mass = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0;
    bool driven = (thr > 0.01f && along > 0) || (thr < -0.01f && along < 0);
    if (!driven && mass > 0 && std::fabs(along) > 1e-4f && wheelsOnGround() > 0) {
      float g = rb.getGravity().length();
      float drag = std::max(0.0f, rollingResistance) * mass * g +
                   std::max(0.0f, airDrag) * along * along +
                   (coasting ? std::max(0.0f, engineBraking) : 0.0f);
      float slow = std::min(std::fabs(along), drag / mass * dt);
      rb.setLinearVelocity(now - fwd * std::copysign(slow, along));
    }
  }

  // The top speed is a hard limit: the next step starts from this velocity plus gravity, so
  // that sum is what is held to the limit.
  float limit = forwardSpeed >= 0 ? topMs : std::max(topMs, reverseMs);
  btVector3 g = rb.getGravity() * dt;
  btVector3 next = rb.getLinearVelocity() + g;
  if (next.length() > limit) {
    next *= limit / next.length() * 0.9999f;
    rb.setLinearVelocity(next - g);
  }
  float speed = std::min(vel.length(), limit);

  // Hold at rest: gravity on a slope and suspension ripple would otherwise creep.
  if (holding_) {
    if (!coasting || speed > kReleaseSpeed) {
      holding_ = false;
      stillSteps_ = 0;
    } else {
      rb.setWorldTransform(c.hold);
      rb.setInterpolationWorldTransform(c.hold);
      rb.setLinearVelocity({0, 0, 0});
      rb.setAngularVelocity({0, 0, 0});
      rb.setInterpolationLinearVelocity({0, 0, 0});
      rb.setInterpolationAngularVelocity({0, 0, 0});
      speed = 0;
    }
  } else if (coasting && speed < kStillSpeed && spin.length() < kStillSpin &&
             wheelsOnGround() == v.getNumWheels()) {
    if (++stillSteps_ >= kStillSteps) {
      holding_ = true;
      c.hold = rb.getWorldTransform();
      rb.setLinearVelocity({0, 0, 0});
      rb.setAngularVelocity({0, 0, 0});
      speed = 0;
    }
  } else {
    stillSteps_ = 0;
  }
  speedKmh_ = speed * 3.6f;
}

void VehicleController::Update() {
  blendEngine();
}

void VehicleController::blendEngine() {
  if (!engineSound_ || engineSound_->destroyed()) return;
  float share = topSpeed > 0 ? engine::clamp01(speedKmh_ / topSpeed) : 0;
  float pitch = engine::lerpf(minEnginePitch, maxEnginePitch, share);
  engineSound_->setPitch(pitch);
  if (engineLayers_.size() < 2) return;  // one clip: it keeps the volume it was given
  const float last = static_cast<float>(engineLayers_.size() - 1);
  for (std::size_t i = 0; i < engineLayers_.size(); ++i) {
    engine::AudioSource* layer = engineLayers_[i];
    if (!layer || layer->destroyed()) continue;
    float centre = static_cast<float>(i) / last;
    // 1 at the layer's own share, 0 at its neighbours'.
    float weight = engine::clamp01(1.0f - std::fabs(share - centre) * last);
    layer->setVolume(std::sin(weight * 1.5707964f));
    if (i > 0) layer->setPitch(pitch / engine::lerpf(minEnginePitch, maxEnginePitch, centre));
  }
}

void VehicleController::OnCollisionEnter(const engine::Collision& c) {
  if (c.contactCount < 1 || !(c.relativeSpeed >= minCollisionForce)) return;
  // Several of the body's colliders may meet the same thing in one step: one crash.
  engine::PhysicsWorld* world = engine::PhysicsWorld::of(engine());
  std::uint64_t step = world ? world->stepCount() : 0;
  if (step == handledStep_ && c.otherObject == handledOther_) return;
  handledStep_ = step;
  handledOther_ = c.otherObject;
  if (crashSound_ && !crashSound_->destroyed() && crashClip) crashSound_->PlayOneShot(crashClip);
  if (onHandledCollision) onHandledCollision(*this, c);
}

void VehicleController::describe(nlohmann::json& j) const {
  j["speed_kmh"] = speedKmh_;
  j["steer_input"] = steer_;
  j["brake_input"] = brakeApplied_;
  j["holding"] = holding_;
}

namespace {
engine::TypeRegistrar<VehicleController> gVehicle("VehicleController", [](auto& t) {
  using V = VehicleController;
  t.field("throttle", &V::throttle)
      .field("brake", &V::brake)
      .field("steering", &V::steering)
      .field("handbrake", &V::handbrake)
      .field("topSpeed", &V::topSpeed)
      .field("reverseSpeed", &V::reverseSpeed)
      .field("motorForce", &V::motorForce)
      .field("brakeForce", &V::brakeForce)
      .field("maxSteerAngle", &V::maxSteerAngle)
      .field("highSpeedSteerAngle", &V::highSpeedSteerAngle)
      .field("steerSpeed", &V::steerSpeed)
      .field("rollingResistance", &V::rollingResistance)
      .field("airDrag", &V::airDrag)
      .field("engineBraking", &V::engineBraking)
      .field("wheelRadius", &V::wheelRadius)
      .field("suspensionRestLength", &V::suspensionRestLength)
      .field("suspensionStiffness", &V::suspensionStiffness)
      .field("suspensionDamping", &V::suspensionDamping)
      .field("suspensionCompression", &V::suspensionCompression)
      .field("frictionSlip", &V::frictionSlip)
      .field("rollInfluence", &V::rollInfluence)
      .field("frontWheel", &V::frontWheel)
      .field("rearWheelLeft", &V::rearWheelLeft)
      .field("rearWheelRight", &V::rearWheelRight)
      .field("minCollisionForce", &V::minCollisionForce)
      .field("engineClip", &V::engineClip)
      .field("engineLayerClips", &V::engineLayerClips)
      .field("crashClip", &V::crashClip)
      .field("minEnginePitch", &V::minEnginePitch)
      .field("maxEnginePitch", &V::maxEnginePitch)
      .staticField("controlMode", &V::controlMode);
});
}  // namespace

}  // namespace vehicle
