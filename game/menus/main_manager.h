// The main menu's controller (scene 1): the chain of panels (main, garage, mode choice, level
// screen, loading) and the side panels (settings, store, quit, not enough coins, the custom
// rate panel and its thanks), the coin texts, coin grants, the store, developer and privacy
// links, level selection by chapter pages of ten, and the short cover-and-interstitial
// routine used when the player backs out of a screen.
//
// Lives on an object that is always shown: its routines (showInterstitial) must outlive the
// panels it hides. Reached through MainManager::instance.
//
// Level screen: the number of levels of a mode is the length of its lock list. Stored unlocked
// counts below 1 count as 1; counts at or past the number of levels show every level unlocked,
// with the counter capped at the number of levels, while the page choice still follows the
// stored count.
#pragma once

#include <string>
#include <vector>

#include "game/core/keys.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace engine {
class GameObject;
class Image;
class MeshRenderer;
class RectTransform;
class Text;
struct Material;
}  // namespace engine

class FirstTimeDisable;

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
  static inline MainManager* instance = nullptr;

  std::vector<engine::GameObject*> LevelsLocks, levelBtns, TimeLevelsLocks, timeLevelBtns;
  std::vector<engine::Text*> coinsText;
  std::vector<engine::Text*> unlockedLevelsText;
  std::vector<engine::GameObject*> FirstTimePanels;
  std::vector<engine::GameObject*> chapters, Timechapters;
  engine::GameObject *MainPanel = nullptr, *GaragePanel = nullptr, *StorePanel = nullptr,
                     *ModesPanel = nullptr, *LevelsPanel = nullptr, *SettingsPanel = nullptr,
                     *QuitPanel = nullptr, *NotEnoughCoinsPanel = nullptr, *LoadingPanel = nullptr,
                     *CustomRateUsPanel = nullptr, *CustomRateUsPanelThanks = nullptr;
  engine::GameObject *NextChapterButton = nullptr, *PreviousChapterButton = nullptr,
                     *NextTimeChapterButton = nullptr, *PreviousTimeChapterButton = nullptr;
  FirstTimeDisable* FirstTimeDisable_ = nullptr;  // registered as "FirstTimeDisable"; unused
  engine::GameObject *ClassicLevels = nullptr, *TimeLevels = nullptr, *Mode2Lock = nullptr,
                     *levelToPlayGlow = nullptr, *levelToPlayGlowTimerMode = nullptr;
  engine::RectTransform *UnlockNextLockedLevelButton = nullptr,
                        *UnlockNextTimeLockedLevelButton = nullptr;
  engine::Image* Loading_FillBar = nullptr;
  engine::Material *TopMaterialWind = nullptr, *TopMaterialSimple = nullptr;
  std::vector<engine::MeshRenderer*> TukTuk_Top;
  int UnlockedLevels = 0, UnlockedTimeLevels = 0;
  engine::GameObject* LoadingAd_Panel = nullptr;
  engine::Text* LoadingAd_PanelText = nullptr;
  float LoadingAd_Panel_Time = 1.25f;

  // Where the links go (the store pages take the app's package identifier).
  std::string DeveloperAccount = "TukTukTown";
  std::string PrivacyPolicyUrl = "https://tuktuk.town/privacy";

  MainManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // --- Panels -------------------------------------------------------------------------------
  void _OnPlay();
  void _OnGarage_Back();
  void _OnProceedSelection();
  void _OnMode(int choice);
  void _OnMode_Back();
  void _OnLevels_Back();
  void _OnLevelSelection();
  void _OnSettings();
  void _OnSettings_Back();
  void _On_Store();
  void _On_Store_Back();
  void _OnExit();
  void _OnExit_No();
  void _OnExit_Yes();
  void _OnRateUs();
  void _OnCustomRate(int stars);
  // Opens the custom rate panel (the menu's "rate us" star button).
  void _OnCustomRateUs();
  void _On_Back_CustomRateUs();
  void _On_Back_CustomRateUs_Thanks();
  void MoreGames();
  void OpenPrivacyPolicy();
  void AdInspector();
  void _OnNotEnoughCoins_Back();

  // --- Coins --------------------------------------------------------------------------------
  void RefreshCoinsText();
  void _GiveCoinsOnAd(int amount);
  void GiveCoinsOnAd();
  void _GiveCoinsOnSpin(int amount);
  void WatchVedi0Ad();

  // --- Level selection ----------------------------------------------------------------------
  void UnlockLevels();
  void UnlockTimeLevels();
  void SetChapters(int choice);
  void SetChapter();
  void SetTimeChapter();
  void _OnChapterNext();
  void _OnChapterPrevious();
  void _OnTimeChapterNext();
  void _OnTimeChapterPrevious();
  void OpenLevel(int i);
  void OpenTimeLevel(int i);
  void LoadScene();
  void UnlockNextLockedLevel();
  void UnlockNextTimeLockedLevel();
  void _UnlockNextLockedLevel();
  void _UnlockNextTimeLockedLevel();
  void UnlockAllLevels();

  // Hides the large banner; online, covers the menu for 1.5 s of game time, asks for an
  // interstitial, and uncovers it 0.3 s later.
  engine::Routine showInterstitial();

  // Mode chosen in this visit (0 until a mode button is pressed, then 1 or 2) and the page
  // shown per mode (1..6 once shown). Written only by the menu's own operations.
  int modeIndex = 0;
  int currentChapter = 0;
  int currentTimeChapter = 0;

 private:
  void show(engine::GameObject* o, bool shown);
  void refreshMode(int n, const std::vector<engine::GameObject*>& locks,
                   const std::vector<engine::GameObject*>& buttons, engine::GameObject* glow,
                   engine::RectTransform* unlockButton, const char* what);
  void showPage(int& chapter, const std::vector<engine::GameObject*>& pages,
                engine::GameObject* previous, engine::GameObject* next);
  void startLoading(engine::GameObject* unused);
  void checkUnlockButtons();
};
