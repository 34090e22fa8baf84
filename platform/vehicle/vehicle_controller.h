// The player's car: a three-wheeled tuk-tuk on Bullet's raycast vehicle (one steered front
// wheel, two driven rear wheels), Y up, +Z forward.
//
// Put it on an object with an engine::Rigidbody and the body's colliders; a PhysicsWorld must
// exist. The on-screen controls (or a script) write the inputs; the game reads back speed,
// steering and brake. See README.md for the tuning and the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/base/math.h"
#include "platform/engine/physics/physics.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
class PhysicsWorld;
class Rigidbody;
}  // namespace engine

namespace vehicle {

// Which on-screen controls drive the vehicle; one setting for the whole package.
enum ControlMode : int { kButtons = 0, kTilt = 1, kSteeringWheel = 2, kJoystick = 3 };

class VehicleController : public engine::Component {
 public:
  static constexpr const char* kTypeName = "VehicleController";
  VehicleController();
  ~VehicleController() override;

  // --- Inputs (held until changed) ----------------------------------------------------------
  float throttle = 0;  // 0..1 forward; below 0 reverses (up to reverseSpeed)
  float brake = 0;     // 0..1
  float steering = 0;  // -1 full left .. 1 full right
  bool handbrake = false;
  // Sets the three inputs at once, clamped into their ranges.
  void setInputs(float throttleInput, float steerInput, float brakeInput);

  // --- Read back ----------------------------------------------------------------------------
  // Speed over the ground in km/h, never negative; 0 while the body is kinematic.
  float speedKmh() const { return speedKmh_; }
  // The steering actually applied: the input followed at steerSpeed, -1..1.
  float steerInput() const { return steer_; }
  // The brake actually applied, 0..1 (the handbrake counts as full brake).
  float brakeInput() const { return brakeApplied_; }
  // True while the vehicle holds itself still at rest.
  bool holding() const { return holding_; }
  int wheelsOnGround() const;
  // Wheel i (0 front, 1 rear left, 2 rear right) in the world, for drawing; false before the
  // vehicle is in a physics world.
  bool wheelPose(int i, engine::Vec3* position, engine::Quat* rotation) const;

  // --- Tuning (scene fields) ----------------------------------------------------------------
  float topSpeed = 60;             // km/h, never exceeded
  float reverseSpeed = 15;         // km/h
  float motorForce = 700;          // N at each driven wheel
  float brakeForce = 1000;         // N at each wheel at full brake
  float maxSteerAngle = 25;        // degrees at a standstill: a turning circle of about 9 m
  float highSpeedSteerAngle = 12;  // degrees at top speed (forward or in reverse)
  float steerSpeed = 3;            // input units per second
  // What slows the vehicle when it is not driven: the tyres' rolling resistance (a share of its
  // weight), air drag (N per (m/s)^2) and, with the throttle released, the engine's braking (N).
  // Together they bring it from 30 km/h to a stop in about 3.5 s.
  float rollingResistance = 0.03f;
  float airDrag = 0.9f;
  float engineBraking = 700;
  float wheelRadius = 0.25f;
  float suspensionRestLength = 0.25f;
  float suspensionStiffness = 40;  // per unit of mass
  float suspensionDamping = 4;
  float suspensionCompression = 6;
  float frictionSlip = 1.6f;
  float rollInfluence = 0.05f;
  // Wheel attachment points in the vehicle's frame.
  engine::Vec3 frontWheel{0, 0.3f, 1.0f};
  engine::Vec3 rearWheelLeft{-0.6f, 0.3f, -0.8f};
  engine::Vec3 rearWheelRight{0.6f, 0.3f, -0.8f};
  // A collision counts as a crash from this relative speed (m/s) on.
  float minCollisionForce = 3;
  // Sounds (optional): the engine loops with its pitch following the speed. With layers, the
  // engine is `engineClip` at rest (the idle) and each layer in turn towards the top speed (a
  // mid-range pull, a high-revving buzz): each sounds fully at its own share of the top speed,
  // 0 for the idle to 1 for the last layer evenly between, and crossfades with its
  // neighbours in equal power (sine and cosine), so the loudness holds while the blend moves.
  // A layer's pitch is the engine's pitch relative to its own at its share (1 there).
  engine::AudioClip* engineClip = nullptr;
  std::vector<engine::AudioClip*> engineLayerClips;
  engine::AudioClip* crashClip = nullptr;
  float minEnginePitch = 0.8f;
  float maxEnginePitch = 1.8f;

  // --- Package-wide -------------------------------------------------------------------------
  static int controlMode;  // ControlMode
  // Called once at start with the object that holds the vehicle's audio sources.
  static std::function<void(VehicleController&, engine::GameObject* audioRoot)> onAudioCreated;
  // Called on each collision the vehicle handles (at least one contact, relative speed not
  // below minCollisionForce), after its crash sound has started.
  static std::function<void(VehicleController&, const engine::Collision&)> onHandledCollision;

  engine::GameObject* audioRoot() const { return audioRoot_; }
  engine::AudioSource* engineSound() const { return engineSound_; }
  // The engine's sources, the idle first (EngineSound, EngineSound_2...).
  const std::vector<engine::AudioSource*>& engineLayers() const { return engineLayers_; }
  engine::AudioSource* crashSound() const { return crashSound_; }
  engine::Rigidbody* body() const { return body_; }

  // Lifecycle
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void describe(nlohmann::json& j) const override;

 private:
  struct Chassis;
  friend struct Chassis;
  void attach();
  void detach();
  void physicsStep(float dt);

  std::unique_ptr<Chassis> chassis_;
  engine::Rigidbody* body_ = nullptr;
  engine::GameObject* audioRoot_ = nullptr;
  engine::AudioSource* engineSound_ = nullptr;
  std::vector<engine::AudioSource*> engineLayers_;
  void blendEngine();
  engine::AudioSource* crashSound_ = nullptr;
  float steer_ = 0;
  float brakeApplied_ = 0;
  std::uint64_t handledStep_ = 0;
  const engine::GameObject* handledOther_ = nullptr;
  float speedKmh_ = 0;
  bool holding_ = false;
  int stillSteps_ = 0;
};

}  // namespace vehicle
