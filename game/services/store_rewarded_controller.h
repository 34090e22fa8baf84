// The rewarded store's controller. For now it only holds the progress keys of its offers; the
// offers themselves are built on top of this class.
#pragma once

#include <string>

#include "game/core/keys.h"
#include "platform/engine/component.h"

class StoreRewardedController : public engine::Component {
 public:
  static constexpr const char* kTypeName = "StoreRewardedController";

  // The field names say "TimeWatched", the keys "TimesWatched": both are load-bearing.
  static inline std::string Gold1TimeWatched = keys::kGold1TimesWatched;
  static inline std::string Gold2TimeWatched = keys::kGold2TimesWatched;
  static inline std::string Gold3TimeWatched = keys::kGold3TimesWatched;
  static inline std::string UnlockAllLevelsTimesWatched = keys::kUnlockAllLevelsTimesWatched;
  static inline std::string UnlockAllInventoryTimesWatched = keys::kUnlockAllInventoryTimesWatched;
  static inline std::string UnlockAllGameTimesWatched = keys::kUnlockAllGameTimesWatched;
};
