/*
 * Checks scene data for garage and car components whose parallel lists do not line up, and reports
 * each mismatch as a SceneError instead of stopping at the first. The rule registers itself
 * through a namespace-scope object; check then walks every object under the given roots and hands
 * matching components to checkGarage or checkCar. Both append to the caller's error list and
 * change nothing in the scene.
 */
#include "game/menus/garage_validation.h"

#include <functional>
#include <string>

#include "game/menus/garage_manager.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/object.h"

namespace garage_rules {

namespace {

// Visits the parent before its children, depth first, so errors come out in hierarchy order.
void forEachObject(engine::GameObject& obj, const std::function<void(engine::GameObject&)>& fn) {
  fn(obj);
  for (const auto& child : obj.children()) forEachObject(*child, fn);
}

std::string where(const engine::Component& c) {
  return c.gameObject().path() + "#" + c.typeName();
}

// Vehicles sets the expected length. Prices may run longer, since extra entries are ignored, but
// the other lists must match exactly: for 5 vehicles, 6 prices pass and 6 panels do not.
void checkGarage(const std::string& file, const GarageManager& g,
                 std::vector<engine::SceneError>& errors) {
  const std::size_t n = g.Vehicles.size();
  auto fail = [&](const std::string& field, const std::string& msg) {
    errors.push_back({file, where(g) + "." + field, msg});
  };
  if (g.VehiclePrices.size() < n)
    fail("VehiclePrices", std::to_string(g.VehiclePrices.size()) + " prices for " +
                              std::to_string(n) +
                              " vehicles (Vehicles): every vehicle needs a price");
  // A negative price would pass the coin check and add to the balance: 100 coins at a price of -50
  // would leave 150.
  for (std::size_t i = 0; i < g.VehiclePrices.size() && i < n; ++i)
    if (g.VehiclePrices[i] < 0)
      fail("VehiclePrices", "vehicle " + std::to_string(i + 1) + " has a negative price " +
                                std::to_string(g.VehiclePrices[i]));
  auto sameLength = [&](const char* field, std::size_t have) {
    if (have != n)
      fail(field,
           std::to_string(have) + " entries for " + std::to_string(n) + " vehicles (Vehicles)");
  };
  sameLength("VehiclePanels", g.VehiclePanels.size());
  sameLength("VehicleLocks", g.VehicleLocks.size());
  sameLength("SelectVehicleButtons", g.SelectVehicleButtons.size());
}

void checkCar(const std::string& file, const CarManager& c,
              std::vector<engine::SceneError>& errors) {
  const std::size_t n = c.Vehicle_Materials.size();
  auto sameLength = [&](const char* field, std::size_t have) {
    // An empty list is accepted as not supplied; a partly filled one is an error, such as 3
    // materials for 5 vehicles.
    if (have != 0 && have != n)
      errors.push_back({file, where(c) + "." + field,
                        std::to_string(have) + " materials for " + std::to_string(n) +
                            " vehicles (Vehicle_Materials)"});
  };
  sameLength("Vehicle_TopWindMaterials", c.Vehicle_TopWindMaterials.size());
  sameLength("Vehicle_TopSimpleMaterials", c.Vehicle_TopSimpleMaterials.size());
  sameLength("Vehicle_TrimMaterials", c.Vehicle_TrimMaterials.size());
}

}  // namespace

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors) {
  for (engine::GameObject* root : roots)
    forEachObject(*root, [&](engine::GameObject& o) {
      for (const auto& comp : o.components()) {
        if (auto* g = dynamic_cast<const GarageManager*>(comp.get())) checkGarage(file, *g, errors);
        if (auto* c = dynamic_cast<const CarManager*>(comp.get())) checkCar(file, *c, errors);
      }
    });
}

namespace {
// Constructed during static initialization, so the rule is registered without any explicit call.
const engine::RegisterValidationRule kRule(&check);
}  // namespace

}  // namespace garage_rules
