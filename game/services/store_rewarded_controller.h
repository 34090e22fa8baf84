// The rewarded store of the main menu: coins and unlocks paid for with rewarded videos.
//
//   Get2000Coins   1 video  -> 2000 coins (no counter)
//   Gold1/2/3      2/3/4 videos -> 6000/15000/25000 coins (counter back to 0 after paying)
//   UnlockAllLevels, UnlockAllInventory  5 videos; UnlockAllGame 8 videos (counters only grow)
//
// Each offer writes its reward type into AdsManager::rewardType and asks for a video; the
// grant (the operation with the leading underscore) runs only when the video was watched to
// its end, moves the counter and shows the popup.
//
// Start-up order: when the store starts it applies SetButtons and then UnlockButtonsChecker's
// CheckUnlockButtons, and every later SetButtons is followed by CheckUnlockButtons, so an offer
// whose goods the player already owns (however obtained) always ends disabled.
#pragma once

#include <string>

#include "game/core/keys.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class StoreRewardedController : public engine::Component {
 public:
  static constexpr const char* kTypeName = "StoreRewardedController";

  static inline StoreRewardedController* instance = nullptr;

  // The field names say "TimeWatched", the keys "TimesWatched": both are load-bearing.
  static inline std::string Gold1TimeWatched = keys::kGold1TimesWatched;
  static inline std::string Gold2TimeWatched = keys::kGold2TimesWatched;
  static inline std::string Gold3TimeWatched = keys::kGold3TimesWatched;
  static inline std::string UnlockAllLevelsTimesWatched = keys::kUnlockAllLevelsTimesWatched;
  static inline std::string UnlockAllInventoryTimesWatched = keys::kUnlockAllInventoryTimesWatched;
  static inline std::string UnlockAllGameTimesWatched = keys::kUnlockAllGameTimesWatched;

  engine::GameObject* RewardedPopup = nullptr;
  engine::Text* RewardedPopupText = nullptr;
  // The caption ("OK", "CLAIM") of the popup's confirm button. Never the watch-again button's
  // label: that one must say it starts another video, or a player who presses "OK" to
  // dismiss the popup gets another video.
  engine::Text* RewardedPopupButtonText = nullptr;
  engine::GameObject* watchAgainBtn = nullptr;
  engine::GameObject* OKbtn = nullptr;
  engine::Text* Gold1TimesWatchedText = nullptr;
  engine::Text* Gold2TimesWatchedText = nullptr;
  engine::Text* Gold3TimesWatchedText = nullptr;
  engine::Text* UnlockAllLevelsText = nullptr;
  engine::Text* UnlockAllInventoryText = nullptr;
  engine::Text* UnlockAllGameText = nullptr;
  engine::Button* UnlockAllLevelsButton = nullptr;
  engine::Button* UnlockAllInventoryButton = nullptr;
  engine::Button* UnlockAllGameButton = nullptr;
  // The reward type of the last offer asked for (the popup's watch-again control repeats it).
  int lastOffer = 0;

  StoreRewardedController();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Get2000Coins();
  void Gold1();
  void Gold2();
  void Gold3();
  void UnlockAllLevels();
  void UnlockAllInventory();
  void UnlockAllGame();

  void _Get2000Coins();
  void _Gold1();
  void _Gold2();
  void _Gold3();
  void _UnlockAllLevels();
  void _UnlockAllInventory();
  void _UnlockAllGame();

  void SetTextTimesWatched();
  void SetButtons();
  // The popup's controls: close it; close it and ask for another video of the same offer.
  void ClosePopup();
  void WatchAgain();

  static void reflect(engine::TypeBuilder<StoreRewardedController>& t);

 private:
  void request(int type);
  void goldPack(const std::string& key, int needed, int coins);
  void unlockOffer(const std::string& key, int needed, int which);
  void popup(const std::string& text, const std::string& caption);
};

// Disables the store's unlock offers once the player already has what they would give.
class UnlockButtonsChecker : public engine::Component {
 public:
  static constexpr const char* kTypeName = "UnlockButtonsChecker";
  static inline UnlockButtonsChecker* instance = nullptr;

  engine::GameObject* unlockallTruckByAd = nullptr;
  engine::GameObject* unlockallLevelByAd = nullptr;
  engine::GameObject* unlockFullGameByAd = nullptr;
  int truckInteger = 0;
  // Vehicles in the garage when the scene has no GarageManager to count them.
  int vehicleCount = 5;

  UnlockButtonsChecker();
  void OnEnable() override;
  void OnDestroy() override;
  void CheckUnlockButtons();
  // The number of vehicles in the garage (GarageManager.Vehicles when there is one).
  int vehicles() const;

  static void reflect(engine::TypeBuilder<UnlockButtonsChecker>& t);

 private:
  bool checkedOnce_ = false;
};
