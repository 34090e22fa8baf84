// Reward type numbers: what a finished rewarded video grants. The requester stores one in
// AdsManager::rewardType before asking for the video; the ad manager's reward notification
// dispatches on it. Any other value (0 before the first request) grants nothing.
#pragma once

namespace reward {

inline constexpr int kNone = 0;
inline constexpr int kUnlockSecondVehicle = 1;    // GarageManager._UnlockVehicle(2)
inline constexpr int kUnlockThirdVehicle = 2;     // GarageManager._UnlockVehicle(3)
inline constexpr int kDoubleReward = 3;           // LevelManager._Get2XReward()
inline constexpr int kUnlockNextLockedLevel = 4;  // MainManager._UnlockNextLockedLevel()
inline constexpr int kGet2000Coins = 5;           // StoreRewardedController._Get2000Coins()
inline constexpr int kGold1 = 6;                  // StoreRewardedController._Gold1()
inline constexpr int kGold2 = 7;                  // StoreRewardedController._Gold2()
inline constexpr int kGold3 = 8;                  // StoreRewardedController._Gold3()
inline constexpr int kUnlockAllLevels = 9;        // StoreRewardedController._UnlockAllLevels()
inline constexpr int kUnlockAllInventory = 10;    // StoreRewardedController._UnlockAllInventory()
inline constexpr int kUnlockAllGame = 11;         // StoreRewardedController._UnlockAllGame()
inline constexpr int kUnlockNextTimeLockedLevel = 12;  // MainManager._UnlockNextTimeLockedLevel()
inline constexpr int kSkipLevel = 13;                  // LevelManager._SkipLevel()
// No requester writes 12 or 14; both stay in the table and grant the same as 12.
inline constexpr int kUnlockNextTimeLockedLevelToo = 14;
inline constexpr int kSpinWheel = 15;           // the prize wheel spins once
inline constexpr int kAdvanceDailyReward = 16;  // the daily-rewards calendar moves a day on
inline constexpr int kBuyVehicleWithAd = 17;    // GarageManager._BuyVehicleWithAd()

inline constexpr int kFirst = kUnlockSecondVehicle;
inline constexpr int kLast = kBuyVehicleWithAd;

}  // namespace reward
