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
  // Each vehicle's own canopy (wind-animated and plain, chosen by memory as above) and trim,
  // element n - 1 for vehicle n, from the same table as the garage. Empty lists keep the
  // shared canopy materials and leave the trim alone.
  std::vector<engine::Material*> Vehicle_TopWindMaterials;
  std::vector<engine::Material*> Vehicle_TopSimpleMaterials;
  std::vector<engine::Material*> Vehicle_TrimMaterials;
  // The canopy's model per vehicle (its shape; empty or missing entries keep the scene's).
  std::vector<std::string> Vehicle_CanopyModels;
  std::vector<engine::MeshRenderer*> Trim_MeshRenderers;

  // The vehicle to dress: the stored "CurrentVehicle", or 1 (with a warning) when it is outside
  // 1..the number of body materials. The stored value is never changed.
  int vehicleToDress() const;

  CarManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Canopy, body and trim of the vehicle to dress.
  void SetVehicleMaterial();
};
