// Small components that keep the world and the menus alive:
//   MovingArrow      scrolls its renderer's own copy of a material ("_MainTex" offset), game time
//   FakeShadow       keeps a flat shadow under a target, on the ground band, turning with it
//   FollowPosition   glides toward Current_Target every physics step (the menu camera rig
//                    between the main-menu view and the garage view)
//   FollowRotation   copies a target's world rotation every frame
//   WindCloth        canopy wave: the max values above 40 km/h, the min values otherwise
//   RandomTransform  random scales and rotations for a list of objects, on request
//   ParticleDrawer   a trail of dots where a pointer touches or drags on a UI canvas
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace engine {
class GameObject;
struct Material;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

class MovingArrow : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MovingArrow";
  engine::Material* arrowScrollMaterial = nullptr;
  float scrollSpeedX = -3;
  float scrollSpeedY = -3;
  MovingArrow();
  void Start() override;
  void FixedUpdate() override;

 private:
  float offsetX = 0, offsetY = 0;
};

class FakeShadow : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FakeShadow";
  static inline FakeShadow* instance = nullptr;
  engine::GameObject* Target = nullptr;
  engine::Vec3 newPosition{};
  // The ground band the shadow is held in (the scene's ground level).
  float groundMin = -10.62f;
  float groundMax = -10.563f;
  FakeShadow();
  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;
};

class FollowPosition : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FollowPosition";
  static inline FollowPosition* instance = nullptr;
  engine::GameObject* Target_Garage = nullptr;
  engine::GameObject* Target_MainMenu = nullptr;
  engine::GameObject* Current_Target = nullptr;
  FollowPosition();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;
};

class FollowRotation : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FollowRotation";
  engine::GameObject* Target = nullptr;
  FollowRotation();
  void Update() override;
};

class WindCloth : public engine::Component {
 public:
  static constexpr const char* kTypeName = "WindCloth";
  static constexpr float kWindAboveKmh = 40;
  engine::Material* WindCloth_Material = nullptr;
  vehicle::VehicleController* vehicle_Controller = nullptr;
  float minSpeedOutputValue = 0, maxSpeedOutputValue = 0;
  float minHeightOutputValue = 0, maxHeightOutputValue = 0;
  WindCloth();
  void Update() override;
  // The wave for a speed: the max values only above 40 km/h (no blend).
  void applyFor(float speedKmh);
};

class RandomTransform : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RandomTransform";
  engine::Vec3 minScale{0.5f, 0.5f, 0.5f};
  engine::Vec3 maxScale{2, 2, 2};
  engine::Vec3 minRotation{0, 0, 0};
  engine::Vec3 maxRotation{360, 360, 360};
  std::vector<engine::GameObject*> selectedObjects;
  RandomTransform();
  void SetRandom();
};

// Takes the pointer on its own UI element (the front end's pointer receivers).
class ParticleDrawer : public engine::Component, public engine::PointerReceiver {
 public:
  static constexpr const char* kTypeName = "ParticleDrawer";
  engine::GameObject* particleTemplate = nullptr;
  engine::RectTransform* canvasRect = nullptr;
  float particleSize = 10;
  engine::Color particleColor{1, 1, 1, 1};
  ParticleDrawer();
  void OnDestroy() override;
  // A dot at a screen position (pixels, origin bottom-left).
  void CreateParticle(engine::Vec2 screenPosition);
  void ClearParticles();
  void OnPointerDown(engine::Vec2 screenPoint) override { CreateParticle(screenPoint); }
  void OnDrag(engine::Vec2 screenPoint) override { CreateParticle(screenPoint); }
  std::size_t particleCount() const { return particles.size(); }

 private:
  std::vector<engine::GameObject*> particles;
};
