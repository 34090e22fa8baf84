#include "game/menus/main_manager.h"

#include "platform/engine/registry.h"

static engine::TypeRegistrar<MainManager> regMainManager("MainManager", [](auto& t) {
  t.staticField("_COINS_PP", &MainManager::_COINS_PP)
      .staticField("_CURRENT_LEVEL_PP", &MainManager::_CURRENT_LEVEL_PP)
      .staticField("_UNLOCKED_LEVELS_PP", &MainManager::_UNLOCKED_LEVELS_PP)
      .staticField("_CURRENT_TIME_LEVEL_PP", &MainManager::_CURRENT_TIME_LEVEL_PP)
      .staticField("_UNLOCKED_TIME_LEVELS_PP", &MainManager::_UNLOCKED_TIME_LEVELS_PP)
      .staticField("_FIRST_TIME_PP", &MainManager::_FIRST_TIME_PP);
});
