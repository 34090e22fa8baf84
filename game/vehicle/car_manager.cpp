/*
 * Dresses the player's vehicle according to the vehicle number stored in the preferences. Start
 * calls SetVehicleMaterial, which is also an op and can be run again after the stored number
 * changes. It handles canopy, trim and body in that order, and a missing canopy renderer does not
 * hold back the other two. Stored numbers begin at 1 and list indexes at 0, so vehicle 3 uses
 * entry 2 of each list.
 */
#include "game/vehicle/car_manager.h"

#include <string>

#include "game/world/ambient_motion.h"
#include "platform/engine/device.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"

namespace {
// Devices at or below this many MB get the simple canopy.
constexpr int kWindCanopyMinMemoryMB = 2048;
}  // namespace

CarManager::CarManager() {
  setHooks(0);
}

void CarManager::Awake() {
  instance = this;
}

void CarManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void CarManager::Start() {
  SetVehicleMaterial();
}

// Vehicle_Materials alone sets the valid range. When it is empty, every stored number is out of
// range and 1 is still returned, so a caller must check the list before indexing it. The stored
// number itself is not corrected.
int CarManager::vehicleToDress() const {
  int vehicle =
      engine::PreferenceStore::GetInt(_CURRENT_VEHICLE_PP, keys::defaults::kCurrentVehicle);
  // The test for less than 1 comes first, so a negative number never reaches the cast to an
  // unsigned type.
  if (vehicle < 1 || static_cast<std::size_t>(vehicle) > Vehicle_Materials.size()) {
    engine::log::warning("CarManager on " + gameObject().path() + ": stored vehicle " +
                         std::to_string(vehicle) + " is outside 1.." +
                         std::to_string(Vehicle_Materials.size()) + "; dressing vehicle 1");
    return 1;
  }
  return vehicle;
}

void CarManager::SetVehicleMaterial() {
  const std::string where = "CarManager on " + gameObject().path();
  const int vehicle = vehicleToDress();
  const auto i = static_cast<std::size_t>(vehicle - 1);
  if (TukTuk_Top) {
    bool roomy = engine::Device::systemMemoryMB() > kWindCanopyMinMemoryMB;
    const auto& own = roomy ? Vehicle_TopWindMaterials : Vehicle_TopSimpleMaterials;
    engine::Material* top = roomy ? TopMaterialWind : TopMaterialSimple;
    // The shared material chosen above stays in use when this vehicle has no entry of its own; the
    // list may be shorter than Vehicle_Materials or hold nulls.
    if (i < own.size() && own[i]) top = own[i];
    TukTuk_Top->setMaterial(top);
    // With no model name for this vehicle, the renderer keeps the model it already has.
    if (i < Vehicle_CanopyModels.size() && !Vehicle_CanopyModels[i].empty())
      TukTuk_Top->model = Vehicle_CanopyModels[i];
    // The canopy's wave follows the speed on the wind material it now wears; the plain canopy
    // of a small device must not start to ripple.
    if (auto* wind = gameObject().getComponent<WindCloth>())
      wind->WindCloth_Material = roomy ? top : nullptr;
  } else {
    engine::log::warning(where + ": no TukTuk_Top renderer; canopy left as it is");
  }
  // A vehicle without a trim material leaves the trim renderers as they are.
  if (i < Vehicle_TrimMaterials.size() && Vehicle_TrimMaterials[i])
    for (engine::MeshRenderer* r : Trim_MeshRenderers)
      if (r) r->setMaterial(Vehicle_TrimMaterials[i]);
  // Guards the index below: with an empty list vehicleToDress still gives vehicle 1, and entry 0
  // does not exist. With a filled list the index is already known to be in range.
  if (Vehicle_Materials.empty()) return;
  if (!Truck_MeshRenderer) {
    engine::log::warning(where + ": no Truck_MeshRenderer; body left as it is");
    return;
  }
  Truck_MeshRenderer->setMaterial(Vehicle_Materials[i]);
}

static engine::TypeRegistrar<CarManager> regCarManager("CarManager", [](auto& t) {
  using C = CarManager;
  t.staticField("_CURRENT_VEHICLE_PP", &C::_CURRENT_VEHICLE_PP)
      .field("PlayerMoneyParticles", &C::PlayerMoneyParticles)
      .field("PlayerRigidBody", &C::PlayerRigidBody)
      .field("Vehicle_Materials", &C::Vehicle_Materials)
      .field("Vehicle_CanopyModels", &C::Vehicle_CanopyModels)
      .field("TopMaterialWind", &C::TopMaterialWind)
      .field("TopMaterialSimple", &C::TopMaterialSimple)
      .field("TukTuk_Top", &C::TukTuk_Top)
      .field("Truck_MeshRenderer", &C::Truck_MeshRenderer)
      .field("Vehicle_TopWindMaterials", &C::Vehicle_TopWindMaterials)
      .field("Vehicle_TopSimpleMaterials", &C::Vehicle_TopSimpleMaterials)
      .field("Vehicle_TrimMaterials", &C::Vehicle_TrimMaterials)
      .field("Trim_MeshRenderers", &C::Trim_MeshRenderers)
      .op("SetVehicleMaterial", &C::SetVehicleMaterial);
});
