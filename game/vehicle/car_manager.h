// The player vehicle's look in the gameplay scene: body material of the vehicle chosen in the
// garage, canopy material by the device's memory. Also the place where the ride logic finds the
// vehicle's money effects and rigid body (CarManager::instance).
#pragma once

#include <string>
#include <vector>

#include "game/core/keys.h"
#include "platform/engine/component.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Rigidbody;
struct Material;
}  // namespace engine

class CarManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CarManager";

  static inline CarManager* instance = nullptr;
  static inline std::string _CURRENT_VEHICLE_PP = keys::kCurrentVehicle;

  // Money-burst effects on the vehicle; a paid fare restarts each (hide, then show).
  std::vector<engine::GameObject*> PlayerMoneyParticles;
  // Frozen (kinematic) while passengers board and alight; seated passengers become children
  // of its object.
  engine::Rigidbody* PlayerRigidBody = nullptr;
  // Body material per vehicle: vehicle n uses element n - 1.
  std::vector<engine::Material*> Vehicle_Materials;
  // The animated canopy costs more to draw; only devices with more than 2 GB get it.
  engine::Material* TopMaterialWind = nullptr;
  engine::Material* TopMaterialSimple = nullptr;
  engine::MeshRenderer* TukTuk_Top = nullptr;
  engine::MeshRenderer* Truck_MeshRenderer = nullptr;

  CarManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Canopy first, then body, so the canopy is right even when the stored vehicle is unknown.
  void SetVehicleMaterial();
};
