// The garage's manager. For now it only holds the preference keys it owns; the garage
// behaviour (vehicle list, purchases, unlocks) is built on top of this class.
#pragma once

#include <string>

#include "game/core/keys.h"
#include "platform/engine/component.h"

class GarageManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GarageManager";

  static inline std::string _CURRENT_VEHICLE_PP = keys::kCurrentVehicle;
  // A prefix: vehicle n's ownership is stored under this followed by n.
  static inline std::string _VEHICLE_LOCK_PP = keys::kVehicleLock;
  static inline std::string _COINS_PP = keys::kCoins;
};
