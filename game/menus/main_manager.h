// The main menu's manager. For now it only holds the preference keys it owns; the menu
// behaviour (panels, coins, level unlocks) is built on top of this class.
#pragma once

#include <string>

#include "game/core/keys.h"
#include "platform/engine/component.h"

class MainManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MainManager";

  static inline std::string _COINS_PP = keys::kCoins;
  static inline std::string _CURRENT_LEVEL_PP = keys::kCurrentLevel;
  static inline std::string _UNLOCKED_LEVELS_PP = keys::kUnlockedLevels;
  static inline std::string _CURRENT_TIME_LEVEL_PP = keys::kCurrentTimeLevel;
  static inline std::string _UNLOCKED_TIME_LEVELS_PP = keys::kTimeUnlockedLevels;
  // Not the gameplay's "FirstTimeGameplay": the menu keeps its own first-start flag.
  static inline std::string _FIRST_TIME_PP = keys::kFirstTime;
};
