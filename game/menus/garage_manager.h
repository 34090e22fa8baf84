// The garage: one tuk-tuk at a time on the garage stage with its info panel, browsing with
// wrap-around, ownership per vehicle ("VehicleLock" + n, vehicle 1 always owned), buying for
// coins or for a rewarded video, and confirming the choice ("CurrentVehicle").
//
// Lives on an object that is always shown (not on the garage panel): its start-up must run
// when the menu starts, and the interstitial routine it starts on confirming must outlive the
// panel it hides. Reached through GarageManager::instance.
//
// A stored "CurrentVehicle" outside 1..the number of vehicles shows vehicle 1 (with a warning)
// and is left as stored. A vehicle without a price (a price list shorter than the vehicle list)
// cannot be bought for coins.
#pragma once

#include <string>
#include <vector>

#include "game/core/keys.h"
#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

class GarageManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GarageManager";

  static inline std::string _CURRENT_VEHICLE_PP = keys::kCurrentVehicle;
  // A prefix: vehicle n's ownership is stored under this followed by n.
  static inline std::string _VEHICLE_LOCK_PP = keys::kVehicleLock;
  static inline std::string _COINS_PP = keys::kCoins;
  static inline GarageManager* instance = nullptr;

  std::vector<engine::GameObject*> VehiclePanels;
  std::vector<engine::GameObject*> VehicleLocks;
  std::vector<engine::GameObject*> SelectVehicleButtons;
  std::vector<engine::GameObject*> Vehicles;
  engine::GameObject* selectBtn = nullptr;  // not used
  engine::GameObject* buyBtn = nullptr;     // not used
  engine::GameObject* BuyByAdBtn = nullptr;
  // One "selected" mark per vehicle, shown on the saved choice's info panel.
  std::vector<engine::GameObject*> SelectedMarks;
  // A burst shown (restarted) when a vehicle becomes owned, with effect `CelebrationSound` of
  // the scene's sound manager.
  engine::GameObject* Celebration = nullptr;
  int CelebrationSound = 0;
  std::vector<int> VehiclePrices;
  int currentVehicle = 1;

  GarageManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ChangeVehicle(int choice);
  void SetVehicle(int choice);
  void SetDefaultVehicle();
  void UnlockVehicles();
  void SetVehiclePlayerPref();
  void BuyVehicle(int choice);
  void BuyVehicleWithAd();
  void _BuyVehicleWithAd();
  void UnlockSecondVehicle();
  void UnlockThirdVehicle();
  void _UnlockVehicle(int choice);
  void UnlockAllVehicles();

  int vehicleCount() const { return static_cast<int>(Vehicles.size()); }
  static bool owned(int n);

 private:
  void markSelected();
  void celebrate();
  static void own(int n);
  void setShown(const std::vector<engine::GameObject*>& list, int n, bool shown);
};
