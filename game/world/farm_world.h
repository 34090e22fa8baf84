// The gameplay scene's other moving parts of the world:
//
//   FarmAnimal            walks an animal round a loop of path points, every frame
//   MovingObjectCollider  on moving objects (the animals): a sound when something bumps into
//                         them, re-armed 3 s of game time after a contact ends
//   MovingBarrier         lifts a barrier arm while the player's vehicle is in its trigger
//                         volume (out-back tweens of the arm's local rotation)
//   Region                the player's vehicle entering its trigger volume shows one set of
//                         objects, then hides another
//   RegionMusic           the player's vehicle entering its trigger volume crossfades the
//                         scene's music to the region's own (the town's, the countryside's)
//   CullingDistance       objects on layer 9 are not drawn beyond 120 m by its camera
//
// The player's vehicle is recognised by the tag "Player" on the collider entering a volume.
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class GameObject;
}

class FarmAnimal : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FarmAnimal";
  FarmAnimal() { setHooks(kUpdate); }

  std::vector<engine::GameObject*> pathPoints;  // the loop, in order
  float speed = 5;            // walking speed, units per second; also the turning factor
  float detectionRadius = 2;  // a point is reached within this distance

  void Update() override;
  // Puts the animal on the first path point.
  void GoToStartPosition();
  int currentPoint() const { return currentPointIndex; }
  void describe(nlohmann::json& j) const override;

 private:
  void turnToward(engine::Vec3 target, float factor);
  int currentPointIndex = 0;
  bool warnedNull_ = false;
};

class MovingObjectCollider : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MovingObjectCollider";
  MovingObjectCollider() { setHooks(0); }

  bool DoPlaySound = true;  // armed
  int soundIndex = 0;       // into SoundManager's effect table

  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionExit(const engine::Collision& c) override;
  void EnableSound();
};

class MovingBarrier : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MovingBarrier";
  MovingBarrier() { setHooks(0); }

  engine::GameObject* Moving_Stand = nullptr;  // the barrier arm
  engine::Vec3 up_Vector{};                    // raised local Euler angles, degrees
  float up_Time = 0;
  engine::Vec3 down_Vector{};                  // lowered local Euler angles, degrees
  float down_Time = 0;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void MoveBarrierUp();
  void MoveBarrierDown();
};

class Region : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Region";
  Region() { setHooks(0); }

  std::vector<engine::GameObject*> Enter_EnableObjects;
  std::vector<engine::GameObject*> Enter_DisableObjects;

  void OnTriggerEnter(engine::Collider& other) override;
  void Enter();
};

class RegionMusic : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RegionMusic";
  RegionMusic() { setHooks(0); }

  engine::AudioSource* Music = nullptr;
  engine::AudioClip* Enter_Music = nullptr;
  float crossfadeSeconds = 3;

  void Start() override;  // the region's music decodes now, not when the player drives in
  void OnTriggerEnter(engine::Collider& other) override;
  void Enter();
};

class CullingDistance : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CullingDistance";
  static constexpr int kLayer = 9;
  static constexpr float kDistance = 120;
  CullingDistance() { setHooks(0); }
  void Awake() override;
};
