// Every preference-store key the game reads or writes, with the default each read site uses.
//
// The store holds only 32-bit ints. Keys are case-sensitive and must never change: a renamed key
// silently loses the player's progress. Classes that use a key also hold it in a static `_..._PP`
// string of their own (see README.md); those fields are initialised from these literals.
#pragma once

#include <string>

namespace keys {

// --- Progress and modes -------------------------------------------------------------------
inline constexpr const char* kCoins = "Coins";
inline constexpr const char* kMode = "Mode";
inline constexpr const char* kCurrentLevel = "CurrentLevel";
inline constexpr const char* kCurrentTimeLevel = "CurrentTimeLevel";
inline constexpr const char* kUnlockedLevels = "UnlockedLevels";
inline constexpr const char* kTimeUnlockedLevels = "TimeUnlockedLevels";
// Three distinct one-shot flags; only "FirstTimeGameplay" changes what the player sees.
inline constexpr const char* kFirstTime = "FirstTime";
inline constexpr const char* kFirstTimeGameplay = "FirstTimeGameplay";
inline constexpr const char* kFirstTime_Gameplay = "FirstTime_Gameplay";

// --- Vehicles and controls ------------------------------------------------------------------
inline constexpr const char* kCurrentVehicle = "CurrentVehicle";
// Ownership of vehicle n lives under this prefix followed by n ("VehicleLock2"); the bare
// prefix is also written as a key of its own by the garage.
inline constexpr const char* kVehicleLock = "VehicleLock";
inline constexpr const char* kCurrentChoice = "CurrentChoice";

// --- Sound ----------------------------------------------------------------------------------
inline constexpr const char* kSound = "Sound";
inline constexpr const char* kMusic = "Music";
inline constexpr const char* kSoundVolume = "SoundVolume";
inline constexpr const char* kMusicVolume = "MusicVolume";

// --- Ads, analytics and the rewarded store ----------------------------------------------------
inline constexpr const char* kConsent = "consent";
inline constexpr const char* kPlayCount = "PlayCount";
inline constexpr const char* kMainScreen = "MainScreen";
inline constexpr const char* kGerageScreen = "GerageScreen";
inline constexpr const char* kModeScreen = "modeScreen";
inline constexpr const char* kLevelScreen = "levelScreen";
inline constexpr const char* kGamePlayStart = "GamePlayStart";
inline constexpr const char* kGold1TimesWatched = "Gold1TimesWatched";
inline constexpr const char* kGold2TimesWatched = "Gold2TimesWatched";
inline constexpr const char* kGold3TimesWatched = "Gold3TimesWatched";
inline constexpr const char* kUnlockAllLevelsTimesWatched = "UnlockAllLevelsTimesWatched";
inline constexpr const char* kUnlockAllInventoryTimesWatched = "UnlockAllInventoryTimesWatched";
inline constexpr const char* kUnlockAllGameTimesWatched = "UnlockAllGameTimesWatched";
inline constexpr const char* kUnlockAllVehicle = "unlockAllVehicle";

// "VehicleLock" followed by n in plain decimal, no padding or separator.
inline std::string vehicleLockKey(int n) {
  return std::string(kVehicleLock) + std::to_string(n);
}

// Defaults supplied at the read sites. Keys read without a default read 0.
namespace defaults {
inline constexpr int kCoins = 0;
inline constexpr int kMode = 1;
inline constexpr int kCurrentLevel = 1;
inline constexpr int kCurrentTimeLevel = 1;
inline constexpr int kUnlockedLevels = 1;
inline constexpr int kTimeUnlockedLevels = 1;
inline constexpr int kFirstTime = 1;
inline constexpr int kFirstTimeGameplay = 1;
inline constexpr int kFirstTime_Gameplay = 1;
inline constexpr int kCurrentVehicle = 1;
inline constexpr int kVehicleLock = 0;
inline constexpr int kCurrentChoice = 2;
inline constexpr int kSound = 1;
inline constexpr int kMusic = 1;
inline constexpr int kSoundVolume = 10;
inline constexpr int kMusicVolume = 4;
inline constexpr int kPlayCount = 0;
inline constexpr int kTimesWatched = 0;
}  // namespace defaults

}  // namespace keys
