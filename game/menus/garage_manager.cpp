/*
 * Keeps the garage screen in step with the preferences: which vehicle is on stage, which ones are
 * owned and which one is the saved choice. currentVehicle is the vehicle being browsed, and
 * browsing stores nothing until SetVehiclePlayerPref saves it. Purchases and unlocks record
 * ownership through own and then run UnlockVehicles, which redraws locks, select buttons and the
 * ad button from storage. Vehicle numbers start at 1, so a list position is the number minus one.
 */
#include "game/menus/garage_manager.h"
#include "game/menus/sound_manager.h"

#include <string>

#include "game/menus/main_manager.h"
#include "game/services/ads_manager.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"

GarageManager::GarageManager() {
  setHooks(0);
}

void GarageManager::Awake() {
  instance = this;
}

void GarageManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

bool GarageManager::owned(int n) {
  return engine::PreferenceStore::GetInt(keys::vehicleLockKey(n), 0) == 1;
}

void GarageManager::own(int n) {
  engine::PreferenceStore::SetInt(keys::vehicleLockKey(n), 1);
}

// Takes a 1-based vehicle number. A number outside the list or an unset entry is skipped, so a
// list may be shorter than Vehicles.
void GarageManager::setShown(const std::vector<engine::GameObject*>& list, int n, bool shown) {
  if (n >= 1 && static_cast<std::size_t>(n) <= list.size() && list[static_cast<std::size_t>(n - 1)])
    list[static_cast<std::size_t>(n - 1)]->setActive(shown);
}

// Ownership of vehicle 1 is stored before anything is drawn, so a fresh profile shows it unlocked.
// UnlockVehicles comes last because it sets the ad button from currentVehicle, which
// SetDefaultVehicle has just settled.
void GarageManager::Start() {
  engine::PreferenceStore::SetInt(_VEHICLE_LOCK_PP, 1);
  own(1);
  SetDefaultVehicle();
  UnlockVehicles();
}

void GarageManager::SetDefaultVehicle() {
  int stored = engine::PreferenceStore::GetInt(_CURRENT_VEHICLE_PP, keys::defaults::kCurrentVehicle);
  int n = stored;
  if (n < 1 || n > vehicleCount()) {
    engine::log::warning("GarageManager: stored CurrentVehicle " + std::to_string(stored) +
                         " is outside 1.." + std::to_string(vehicleCount()) +
                         "; showing vehicle 1 (the stored value is kept)");
    n = 1;
  }
  SetVehicle(n);
  currentVehicle = n;
}

void GarageManager::SetVehicle(int choice) {
  // The whole line-up is hidden before the choice is shown, so two vehicles are not on stage
  // together. A choice outside the list leaves the stage empty.
  for (std::size_t i = 0; i < Vehicles.size(); ++i) {
    if (Vehicles[i]) Vehicles[i]->setActive(false);
    if (i < VehiclePanels.size() && VehiclePanels[i]) VehiclePanels[i]->setActive(false);
  }
  if (!Vehicles.empty() && !VehiclePanels.empty()) {
    setShown(Vehicles, choice, true);
    setShown(VehiclePanels, choice, true);
  }
  // The button follows currentVehicle, not choice, so ChangeVehicle updates currentVehicle before
  // it calls here.
  if (BuyByAdBtn) {
    BuyByAdBtn->setActive(false);
    if (!owned(currentVehicle)) BuyByAdBtn->setActive(true);
  }
}

// Wraps at both ends: with 5 vehicles, 5 + 1 gives 6 and lands on 1, while 1 - 1 gives 0 and lands
// on 5.
void GarageManager::ChangeVehicle(int choice) {
  currentVehicle += choice;
  if (currentVehicle > vehicleCount())
    currentVehicle = 1;
  else if (currentVehicle <= 0)
    currentVehicle = vehicleCount();
  SetVehicle(currentVehicle);
}

void GarageManager::UnlockVehicles() {
  for (int n = 1; n <= vehicleCount(); ++n) {
    if (owned(n)) {
      setShown(VehicleLocks, n, false);
      setShown(SelectVehicleButtons, n, true);
      if (engine::Component* c = engine().findComponentByTypeName("UnlockButtonsChecker", true))
        engine::callOp(*c, "CheckUnlockButtons", engine::OpArg{}, nullptr);
    } else {
      setShown(VehicleLocks, n, true);
      setShown(SelectVehicleButtons, n, false);
    }
  }
  if (BuyByAdBtn) BuyByAdBtn->setActive(!owned(currentVehicle));
  markSelected();
}

// Marks the saved choice, not the vehicle being browsed. A saved number beyond the list leaves the
// marks hidden.
void GarageManager::markSelected() {
  int chosen = engine::PreferenceStore::GetInt(_CURRENT_VEHICLE_PP, 1);
  for (int n = 1; n <= static_cast<int>(SelectedMarks.size()); ++n)
    setShown(SelectedMarks, n, n == chosen);
}

void GarageManager::celebrate() {
  if (Celebration) {
    // Hidden and shown again, so the burst starts over.
    Celebration->setActive(false);
    Celebration->setActive(true);
  }
  if (SoundManager::instance) SoundManager::instance->PlayOver(CelebrationSound);
}

// Relies on UnlockVehicles having hidden the select button of a vehicle that is not owned. The
// choice is saved before the menu moves on to the mode panel, and the interstitial routine runs on
// this component rather than on the main manager.
void GarageManager::SetVehiclePlayerPref() {
  engine::PreferenceStore::SetInt(_CURRENT_VEHICLE_PP, currentVehicle);
  markSelected();
  if (MainManager::instance) {
    MainManager::instance->_OnProceedSelection();
    StartCoroutine(MainManager::instance->showInterstitial());
  }
}

void GarageManager::BuyVehicle(int choice) {
  if (choice < 1 || static_cast<std::size_t>(choice) > VehiclePrices.size()) {
    engine::log::warning("GarageManager: vehicle " + std::to_string(choice) +
                         " has no price; it cannot be bought for coins");
    return;
  }
  int coins = engine::PreferenceStore::GetInt(_COINS_PP, keys::defaults::kCoins);
  int price = VehiclePrices[static_cast<std::size_t>(choice - 1)];
  // A balance equal to the price is enough: 500 coins buy a vehicle priced 500 and leave 0. Too
  // few coins leave storage untouched.
  if (coins < price) {
    if (MainManager::instance && MainManager::instance->NotEnoughCoinsPanel)
      MainManager::instance->NotEnoughCoinsPanel->setActive(true);
    return;
  }
  own(choice);
  UnlockVehicles();
  engine::PreferenceStore::SetInt(_COINS_PP, coins - price);
  if (MainManager::instance) MainManager::instance->RefreshCoinsText();
  UnlockVehicles();
  celebrate();
}

// The reward type is set before the video is asked for; the grant itself is in _BuyVehicleWithAd,
// which gives whichever vehicle is being browsed when it runs.
void GarageManager::BuyVehicleWithAd() {
  AdsManager::rewardType = 17;
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd();
}

void GarageManager::_BuyVehicleWithAd() {
  own(currentVehicle);
  UnlockVehicles();
  if (MainManager::instance && MainManager::instance->NotEnoughCoinsPanel)
    MainManager::instance->NotEnoughCoinsPanel->setActive(false);
  celebrate();
}

void GarageManager::UnlockSecondVehicle() {
  AdsManager::rewardType = 1;
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd();
}

void GarageManager::UnlockThirdVehicle() {
  AdsManager::rewardType = 2;
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd();
}

void GarageManager::_UnlockVehicle(int choice) {
  own(choice);
  UnlockVehicles();
}

void GarageManager::UnlockAllVehicles() {
  // Counts lock markers rather than Vehicles; the content rules ask for one marker per vehicle.
  for (int n = 1; n <= static_cast<int>(VehicleLocks.size()); ++n) own(n);
  UnlockVehicles();
}

// The strings are the names used for lookup, as callOp does with "CheckUnlockButtons", so they
// must stay the same when a C++ member is renamed.
static engine::TypeRegistrar<GarageManager> regGarage("GarageManager", [](auto& t) {
  using G = GarageManager;
  t.staticField("_CURRENT_VEHICLE_PP", &G::_CURRENT_VEHICLE_PP)
      .staticField("_VEHICLE_LOCK_PP", &G::_VEHICLE_LOCK_PP)
      .staticField("_COINS_PP", &G::_COINS_PP)
      .field("VehiclePanels", &G::VehiclePanels)
      .field("VehicleLocks", &G::VehicleLocks)
      .field("SelectVehicleButtons", &G::SelectVehicleButtons)
      .field("Vehicles", &G::Vehicles)
      .field("selectBtn", &G::selectBtn)
      .field("buyBtn", &G::buyBtn)
      .field("BuyByAdBtn", &G::BuyByAdBtn)
      .field("SelectedMarks", &G::SelectedMarks)
      .field("Celebration", &G::Celebration)
      .field("CelebrationSound", &G::CelebrationSound)
      .field("VehiclePrices", &G::VehiclePrices)
      .field("currentVehicle", &G::currentVehicle)
      .op("ChangeVehicle", &G::ChangeVehicle)
      .op("SetVehicle", &G::SetVehicle)
      .op("SetDefaultVehicle", &G::SetDefaultVehicle)
      .op("UnlockVehicles", &G::UnlockVehicles)
      .op("SetVehiclePlayerPref", &G::SetVehiclePlayerPref)
      .op("BuyVehicle", &G::BuyVehicle)
      .op("BuyVehicleWithAd", &G::BuyVehicleWithAd)
      .op("_BuyVehicleWithAd", &G::_BuyVehicleWithAd)
      .op("UnlockSecondVehicle", &G::UnlockSecondVehicle)
      .op("UnlockThirdVehicle", &G::UnlockThirdVehicle)
      .op("_UnlockVehicle", &G::_UnlockVehicle)
      .op("UnlockAllVehicles", &G::UnlockAllVehicles);
});
