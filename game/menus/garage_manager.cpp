#include "game/menus/garage_manager.h"

#include "platform/engine/registry.h"

static engine::TypeRegistrar<GarageManager> regGarageManager("GarageManager", [](auto& t) {
  t.staticField("_CURRENT_VEHICLE_PP", &GarageManager::_CURRENT_VEHICLE_PP)
      .staticField("_VEHICLE_LOCK_PP", &GarageManager::_VEHICLE_LOCK_PP)
      .staticField("_COINS_PP", &GarageManager::_COINS_PP);
});
