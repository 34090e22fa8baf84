/*
 * Pins the exact preference key texts that the game's classes use. A table drives the first test:
 * each row is looked up in the type registry by class and field name, and the text the field holds
 * is compared with the expected key. The second test checks how the key for a single vehicle is
 * built. Values already stored under a key are no longer found once its text changes, so a failure
 * here means saved progress would be lost.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/keys.h"
#include "platform/engine/registry.h"

namespace {

// The field's name and its key are kept apart because they can differ: Gold1TimeWatched holds
// "Gold1TimesWatched".
struct KeyField {
  const char* type;
  const char* field;
  const char* key;
};

// What every class's static key field holds, read back through the registry the way scene
// scripts print it. Several classes hold the same key; the two first-time flags differ.
TEST(KeyFields, EachClassHoldsTheKeyItUses) {
  const KeyField table[] = {
      {"MainManager", "_COINS_PP", "Coins"},
      {"MainManager", "_CURRENT_LEVEL_PP", "CurrentLevel"},
      {"MainManager", "_UNLOCKED_LEVELS_PP", "UnlockedLevels"},
      {"MainManager", "_CURRENT_TIME_LEVEL_PP", "CurrentTimeLevel"},
      {"MainManager", "_UNLOCKED_TIME_LEVELS_PP", "TimeUnlockedLevels"},
      {"MainManager", "_FIRST_TIME_PP", "FirstTime"},
      {"GarageManager", "_CURRENT_VEHICLE_PP", "CurrentVehicle"},
      {"GarageManager", "_VEHICLE_LOCK_PP", "VehicleLock"},
      {"GarageManager", "_COINS_PP", "Coins"},
      {"CarManager", "_CURRENT_VEHICLE_PP", "CurrentVehicle"},
      {"ControlsManager", "_CURRENT_CHOICE_PP", "CurrentChoice"},
      {"SoundManager", "_SOUND_PP", "Sound"},
      {"SoundManager", "_MUSIC_PP", "Music"},
      {"SoundManager", "_SOUNDVOLUME_PP", "SoundVolume"},
      {"SoundManager", "_MUSICVOLUME_PP", "MusicVolume"},
      {"StoreRewardedController", "Gold1TimeWatched", "Gold1TimesWatched"},
      {"StoreRewardedController", "Gold2TimeWatched", "Gold2TimesWatched"},
      {"StoreRewardedController", "Gold3TimeWatched", "Gold3TimesWatched"},
      {"StoreRewardedController", "UnlockAllLevelsTimesWatched", "UnlockAllLevelsTimesWatched"},
      {"StoreRewardedController", "UnlockAllInventoryTimesWatched",
       "UnlockAllInventoryTimesWatched"},
      {"StoreRewardedController", "UnlockAllGameTimesWatched", "UnlockAllGameTimesWatched"},
  };
  for (const KeyField& k : table) {
    const engine::TypeInfo* type = engine::Registry::global().find(k.type);
    // Has to stop the test, as the next line uses the pointer; the rows after a missing class are
    // then not checked.
    ASSERT_NE(type, nullptr) << k.type;
    const engine::FieldInfo* f = type->field(k.field);
    ASSERT_NE(f, nullptr) << k.type << "." << k.field;
    EXPECT_TRUE(f->isStatic) << k.type << "." << k.field;
    // A static field belongs to no object, so null is passed as the instance.
    EXPECT_EQ(f->write(nullptr), k.key) << k.type << "." << k.field;
  }
}

// The number follows the prefix with no separator or zero padding.
TEST(KeyFields, VehicleOwnershipKeysAppendThePlainNumber) {
  EXPECT_EQ(keys::vehicleLockKey(1), "VehicleLock1");
  EXPECT_EQ(keys::vehicleLockKey(12), "VehicleLock12");
}

}  // namespace
