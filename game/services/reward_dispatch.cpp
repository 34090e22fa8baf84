/*
 * Turns a reward type number into an effect on whatever manager is live in the current scene.
 * AdsManager::userEarnedReward and RewarderAds::AdFinished both end in grantRow, which either
 * calls a method through a class's static instance or looks a component up by type name and runs a
 * named operation on it. Targets are looked up at the moment of the grant and nothing is queued,
 * so a reward whose target is absent is not paid later. The coin helpers differ in having a
 * fallback that pays without a manager.
 */
#include "game/services/reward_dispatch.h"

#include "game/core/coins.h"
#include "game/core/keys.h"
#include "game/core/reward_types.h"
#include "game/services/ads_manager.h"
#include "game/services/store_rewarded_controller.h"
#include "platform/base/log.h"
#include "platform/daily_rewards/daily_rewards.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/prize_wheel/prize_wheel.h"

namespace rewards {

namespace {

template <class T>
T* live(T* p) {
  // Folds the null and destroyed cases into one null result, so callers need a single test before
  // using a static instance.
  return p && !p->destroyed() ? p : nullptr;
}

void missing(int type, const char* what) {
  engine::log::warning("reward type " + std::to_string(type) + ": no " + what +
                       " in this scene; nothing granted");
}

void addCoins(int amount) {
  coins::grant(keys::kCoins, amount, "reward");
}

engine::Component* liveComponent(const char* typeName) {
  engine::Engine* e = engine::Engine::current();
  if (!e) return nullptr;
  engine::Component* c = e->findComponentByTypeName(typeName, true);
  return c && !c->destroyed() ? c : nullptr;
}

// Accepts null, so the result of liveComponent can be passed in without a check of its own.
bool hasOp(engine::Component* c, const char* op) {
  return c && c->type() && c->type()->op(op);
}

}  // namespace

// True means the operation was found and callOp reported no error; it does not tell whether the
// operation changed anything.
bool callOn(const char* typeName, const char* op, const engine::OpArg& arg,
            const std::string& why) {
  engine::Component* c = liveComponent(typeName);
  if (!hasOp(c, op)) {
    engine::log::warning(why + ": no " + typeName + "." + op + " in this scene; nothing granted");
    return false;
  }
  std::string err;
  if (!engine::callOp(*c, op, arg, &err)) {
    engine::log::warning(why + ": " + err);
    return false;
  }
  return true;
}

// The operation and addCoins are alternatives: the return inside the branch keeps the same amount
// from being paid twice.
void giveCoinsOnAd(int amount) {
  engine::Component* c = liveComponent("MainManager");
  if (hasOp(c, "_GiveCoinsOnAd")) {
    std::string err;
    engine::callOp(*c, "_GiveCoinsOnAd", amount, &err);
    return;
  }
  addCoins(amount);
}

// Pays prize-wheel and daily-reward coins alike. With no MainManager in the scene, an amount of
// 500 goes to addCoins(500).
void giveCoinsOnSpin(int amount) {
  engine::Component* c = liveComponent("MainManager");
  if (hasOp(c, "_GiveCoinsOnSpin")) {
    std::string err;
    engine::callOp(*c, "_GiveCoinsOnSpin", amount, &err);
    return;
  }
  addCoins(amount);
}

static bool grantRow(int type, bool allRows) {
  const std::string why = "reward type " + std::to_string(type);
  // Looks the store up only when a row needs it. The store's methods return nothing, so true means
  // that the method was called.
  auto store = [&](void (StoreRewardedController::*op)()) {
    StoreRewardedController* s = live(StoreRewardedController::instance);
    if (!s) {
      missing(type, "StoreRewardedController");
      return false;
    }
    (s->*op)();
    return true;
  };
  switch (type) {
    case reward::kUnlockSecondVehicle:
      return callOn("GarageManager", "_UnlockVehicle", 2, why);
    case reward::kUnlockThirdVehicle:
      return callOn("GarageManager", "_UnlockVehicle", 3, why);
    case reward::kDoubleReward:
      return callOn("LevelManager", "_Get2XReward", {}, why);
    case reward::kUnlockNextLockedLevel:
      return callOn("MainManager", "_UnlockNextLockedLevel", {}, why);
    case reward::kGet2000Coins:
      return store(&StoreRewardedController::_Get2000Coins);
    case reward::kGold1:
      return store(&StoreRewardedController::_Gold1);
    case reward::kGold2:
      return store(&StoreRewardedController::_Gold2);
    case reward::kGold3:
      return store(&StoreRewardedController::_Gold3);
    case reward::kUnlockAllLevels:
      return store(&StoreRewardedController::_UnlockAllLevels);
    case reward::kUnlockAllInventory:
      return store(&StoreRewardedController::_UnlockAllInventory);
    case reward::kUnlockAllGame:
      return store(&StoreRewardedController::_UnlockAllGame);
    // Two types share one operation; `why` still carries the actual number, so a warning tells
    // them apart.
    case reward::kUnlockNextTimeLockedLevel:
    case reward::kUnlockNextTimeLockedLevelToo:
      return callOn("MainManager", "_UnlockNextTimeLockedLevel", {}, why);
    case reward::kSkipLevel:
      return callOn("LevelManager", "_SkipLevel", {}, why);
    default:
      break;
  }
  // RewarderAds stops here: with allRows false, kSpinWheel returns false without a warning and
  // without touching the wheel.
  if (!allRows) return false;
  switch (type) {
    case reward::kSpinWheel: {
      auto* w = live(prize_wheel::PrizeWheel::instance);
      if (!w) {
        missing(type, "prize wheel");
        return false;
      }
      w->SpinFromVideo();
      return true;
    }
    case reward::kAdvanceDailyReward: {
      auto* d = live(daily_rewards::DailyRewards::instance);
      if (!d) {
        missing(type, "daily-rewards panel");
        return false;
      }
      d->AdvanceDay();
      return true;
    }
    case reward::kBuyVehicleWithAd:
      return callOn("GarageManager", "_BuyVehicleWithAd", {}, why);
    default:
      return false;
  }
}

bool grant(int type) {
  return grantRow(type, true);
}

bool grantFirstFourteen(int type) {
  return grantRow(type, false);
}

}  // namespace rewards

// The type is read when the reward is earned, not when the video was requested, so the last value
// written to rewardType decides the grant.
void AdsManager::userEarnedReward() {
  rewards::grant(rewardType);
}

RewarderAds::RewarderAds() {
  setHooks(0);
}
// The latest one to wake takes the slot, even while an earlier one is live.
void RewarderAds::Awake() {
  instance = this;
}
void RewarderAds::OnDestroy() {
  engine::releaseInstance(instance, this);
}
void RewarderAds::AdFinished() {
  rewards::grantFirstFourteen(option);
}

static engine::TypeRegistrar<RewarderAds> regRewarderAds("RewarderAds", [](auto& t) {
  t.field("option", &RewarderAds::option).op("AdFinished", &RewarderAds::AdFinished);
});
