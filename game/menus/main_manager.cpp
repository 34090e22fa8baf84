/*
 * Drives the menu scene: it switches panels, shows the coin balance, draws level progress for the
 * two modes and hands over to the loading scene. Button handlers pass what the gameplay needs
 * through preferences: _OnMode stores the mode, and OpenLevel or OpenTimeLevel the level.
 * UnlockLevels and UnlockTimeLevels read progress from storage and draw it through the shared
 * refreshMode; the counts they keep then decide which page SetChapters opens. Panels, the ads
 * service and the funnel may be missing, and the step that needs them is then skipped.
 */
#include "game/menus/main_manager.h"

#include <algorithm>
#include <string>

#include "game/core/coins.h"
#include "game/core/scenes.h"
#include "game/services/ads_manager.h"
#include "game/services/version_code.h"
#include "game/ui/timed_visibility.h"
#include "game/world/ambient_motion.h"
#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"

namespace {
constexpr int kMenuFrameRate = 30;
constexpr int kWindRoofMinMemoryMB = 2048;
constexpr int kLevelsPerChapter = 10;
constexpr int kChapterCount = 6;
constexpr float kHalfBarSeconds = 3;
constexpr float kUnlockButtonSeconds = 0.5f;
constexpr float kCoverSeconds = 1.5f;
constexpr float kAfterInterstitialSeconds = 0.3f;

AdsManager* ads() {
  return AdsManager::Instance;
}
VersionCode* funnel() {
  return VersionCode::instance;
}

// 1..10 -> 1, 11..20 -> 2, ... 51..60 -> 6; 0 for counts outside 1..60.
int chapterFor(int n) {
  if (n < 1 || n > kLevelsPerChapter * kChapterCount) return 0;
  // Subtracting 1 first keeps the tenth level in its own chapter: 10 gives 9 / 10 + 1 = 1, and 11
  // gives 10 / 10 + 1 = 2.
  return (n - 1) / kLevelsPerChapter + 1;
}

// Centres obj on its new parent. The anchors are set only on an object with a RectTransform; the
// final world position is set either way, after the reparenting, so the old place does not carry
// over.
void putOn(engine::GameObject& obj, engine::GameObject& under) {
  obj.setParent(&under, false);
  if (auto* rt = obj.getComponent<engine::RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->anchoredPosition = {0, 0};
  }
  obj.transform().setPosition(under.transform().position());
}
}  // namespace

MainManager::MainManager() {
  setHooks(0);
}

void MainManager::Awake() {
  instance = this;
}

void MainManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void MainManager::show(engine::GameObject* o, bool shown) {
  if (o) o->setActive(shown);
}

// Puts the menu into a known state whatever the scene file left shown: main panel up, the others
// down. The two unlock calls must keep their order, because UnlockTimeLevels prints the classic
// count that UnlockLevels has just stored in UnlockedLevels.
void MainManager::Start() {
  if (funnel()) funnel()->MainMenu();
  engine().time().setTargetFrameRate(kMenuFrameRate);
  engine().quality().shadows = engine::QualitySettings::Shadows::HardOnly;
  currentChapter = 1;
  SetChapter();
  RefreshCoinsText();
  show(MainPanel, true);
  for (engine::GameObject* p : {GaragePanel, LevelsPanel, ModesPanel, StorePanel, QuitPanel,
                                LoadingPanel, SettingsPanel, CustomRateUsPanel,
                                CustomRateUsPanelThanks, NotEnoughCoinsPanel})
    show(p, false);
  UnlockLevels();
  UnlockTimeLevels();
  engine().time().setTimeScale(1);
  // The flag is cleared on the first menu start and left alone afterwards.
  if (engine::PreferenceStore::GetInt(_FIRST_TIME_PP, keys::defaults::kFirstTime) == 1)
    engine::PreferenceStore::SetInt(_FIRST_TIME_PP, 0);
  for (engine::GameObject* p : FirstTimePanels) show(p, false);
  if (ads()) {
    ads()->HideLargeBanner();
    ads()->HideSmallBanner();
  }
  // A device needs more than 2048 MB for the wind material; one reporting exactly 2048 gets the
  // simple one.
  engine::Material* roof =
      engine::Device::systemMemoryMB() > kWindRoofMinMemoryMB ? TopMaterialWind : TopMaterialSimple;
  for (engine::MeshRenderer* r : TukTuk_Top)
    if (r) r->setMaterial(roof);
}

// --- Panels -------------------------------------------------------------------------------

void MainManager::_OnPlay() {
  if (funnel()) funnel()->Play();
  // The follower is sent to the garage view here, and _OnGarage_Back sends it back to the main
  // menu view. Changing one without the other would leave the view on the wrong stage.
  if (FollowPosition::instance) FollowPosition::instance->Current_Target =
      FollowPosition::instance->Target_Garage;
  show(GaragePanel, true);
  show(MainPanel, false);
}

void MainManager::_OnGarage_Back() {
  if (FollowPosition::instance) FollowPosition::instance->Current_Target =
      FollowPosition::instance->Target_MainMenu;
  show(MainPanel, true);
  show(GaragePanel, false);
  StartCoroutine(showInterstitial());
}

// GarageManager::SetVehiclePlayerPref calls this after saving the vehicle and then starts the
// interstitial itself, so none is started here.
void MainManager::_OnProceedSelection() {
  show(ModesPanel, true);
  show(GaragePanel, false);
  if (funnel()) funnel()->ModeScreen();
}

void MainManager::_OnMode(int choice) {
  // modeIndex folds a choice other than 1 into 2 and is read later by _UnlockNextLockedLevel. The
  // stored mode and SetChapters get the choice as given.
  modeIndex = choice == 1 ? 1 : 2;
  engine::PreferenceStore::SetInt(keys::kMode, choice);
  show(LevelsPanel, true);
  show(ModesPanel, false);
  if (funnel()) funnel()->LevelScreen();
  SetChapters(choice);
}

void MainManager::_OnMode_Back() {
  show(GaragePanel, true);
  show(ModesPanel, false);
}

void MainManager::_OnLevels_Back() {
  show(ModesPanel, true);
  show(LevelsPanel, false);
  StartCoroutine(showInterstitial());
}

void MainManager::_OnLevelSelection() {
  show(LoadingPanel, true);
  show(LevelsPanel, false);
}

void MainManager::_OnSettings() {
  show(SettingsPanel, true);
  show(StorePanel, false);
  if (funnel()) funnel()->Setting();
  // The large banner belongs to the open settings panel: _OnSettings_Back hides it, and so does
  // _On_Store, which closes the settings panel too.
  if (ads()) ads()->ShowLargeBanner();
}

void MainManager::_OnSettings_Back() {
  show(SettingsPanel, false);
  show(StorePanel, false);
  if (ads()) ads()->HideLargeBanner();
  StartCoroutine(showInterstitial());
}

void MainManager::_On_Store() {
  show(StorePanel, true);
  show(SettingsPanel, false);
  show(NotEnoughCoinsPanel, false);
  if (ads()) ads()->HideLargeBanner();
  if (funnel()) funnel()->Store();
}

void MainManager::_On_Store_Back() {
  show(SettingsPanel, false);
  show(StorePanel, false);
  StartCoroutine(showInterstitial());
}

void MainManager::_OnExit() {
  show(QuitPanel, true);
  show(MainPanel, false);
  if (funnel()) funnel()->Exit();
  // Both banners go up with the quit question, and _OnExit_No takes both down again.
  if (ads()) {
    ads()->ShowLargeBanner();
    ads()->ShowSmallBanner();
  }
}

void MainManager::_OnExit_No() {
  show(MainPanel, true);
  show(QuitPanel, false);
  if (ads()) {
    ads()->HideSmallBanner();
    ads()->HideLargeBanner();
  }
}

void MainManager::_OnExit_Yes() {
  engine::Device::quit();
}

void MainManager::_OnRateUs() {
  engine::Device::openUrl("https://play.google.com/store/apps/details?id=" +
                          engine::Device::packageIdentifier());
}

void MainManager::_OnCustomRate(int stars) {
  show(CustomRateUsPanel, false);
  // Four stars or more open the store page and return to the main panel. Three or fewer open the
  // thanks panel, and its back handler brings the main panel up.
  if (stars >= 4) {
    engine::Device::openUrl("market://details?id=" + engine::Device::packageIdentifier());
    if (ads()) {
      ads()->HideLargeBanner();
      ads()->ShowSmallBanner();
    }
    // The rate-us panel opened over an empty menu (it hides the main panel): the player comes
    // back from the store to the main panel, not to a screen without a button.
    show(MainPanel, true);
  } else {
    show(CustomRateUsPanelThanks, true);
  }
}

void MainManager::_OnCustomRateUs() {
  show(CustomRateUsPanel, true);
  show(MainPanel, false);
}

void MainManager::_On_Back_CustomRateUs() {
  show(MainPanel, true);
  show(CustomRateUsPanel, false);
}

void MainManager::_On_Back_CustomRateUs_Thanks() {
  show(CustomRateUsPanelThanks, false);
  if (ads()) ads()->HideLargeBanner();
  // The thanks panel closes over nothing else: the main panel comes back under it.
  show(MainPanel, true);
}

void MainManager::_OnNotEnoughCoins_Back() {
  show(NotEnoughCoinsPanel, false);
}

void MainManager::MoreGames() {
  engine::Device::openUrl("https://play.google.com/store/apps/dev?id=" + DeveloperAccount +
                          "&hl=en&gl=US");
}

void MainManager::OpenPrivacyPolicy() {
  engine::Device::openUrl(PrivacyPolicyUrl);
}

void MainManager::AdInspector() {
  // The inspector is reached by operation name, so an ads service without that operation ends in a
  // log line, just as a missing service does.
  engine::Component* a = ads();
  std::string err;
  if (!a || !engine::callOp(*a, "testDebugger", engine::OpArg{}, &err))
    engine::log::info("MainManager: the ad inspector is not available");
}

// --- Coins --------------------------------------------------------------------------------

void MainManager::RefreshCoinsText() {
  // The labels show the stored balance, for example "5000/-" for 5000. They do not follow it by
  // themselves, so code that changes the coins has to call this afterwards, as
  // GarageManager::BuyVehicle does.
  int coins = engine::PreferenceStore::GetInt(_COINS_PP, keys::defaults::kCoins);
  for (engine::Text* t : coinsText)
    if (t) t->text = std::to_string(coins) + "/-";
}

// Common path for coin gifts: GiveCoinsOnAd passes a fixed 5000 and _GiveCoinsOnSpin its own
// amount, so both end with the labels refreshed.
void MainManager::_GiveCoinsOnAd(int amount) {
  coins::grant(_COINS_PP, amount, "MainManager");
  RefreshCoinsText();
}

void MainManager::GiveCoinsOnAd() {
  _GiveCoinsOnAd(5000);
}

void MainManager::_GiveCoinsOnSpin(int amount) {
  _GiveCoinsOnAd(amount);
}

void MainManager::WatchVedi0Ad() {
  if (ads()) ads()->ShowRewardedAd();
}

// --- Level selection ----------------------------------------------------------------------

void MainManager::checkUnlockButtons() {
  // The rewarded store's checker, when the scene has one (found by name: it belongs to the
  // services).
  engine::Component* c = engine().findComponentByTypeName("UnlockButtonsChecker", true);
  // A scene without a checker is a normal case and passes silently; a checker that fails the call
  // is logged.
  if (!c) return;
  std::string err;
  if (!engine::callOp(*c, "CheckUnlockButtons", engine::OpArg{}, &err))
    engine::log::warning("MainManager: CheckUnlockButtons: " + err);
}

// Draws one mode's level grid for n unlocked levels; both callers pass at least 1. With 60 locks
// and n = 12, locks 0 to 11 are hidden, button 11 gets the focus and the glow, and the unlock
// button moves to lock 12, which is level 13. Locks are hidden here but not shown again, so the
// scene must start with them up.
void MainManager::refreshMode(int n, const std::vector<engine::GameObject*>& locks,
                              const std::vector<engine::GameObject*>& buttons,
                              engine::GameObject* glow, engine::RectTransform* unlockButton,
                              const char* what) {
  const int count = static_cast<int>(locks.size());
  // A stored count above the table size is cut to it here, so the loop and the focus index stay
  // inside the list.
  const int shownUnlocked = std::min(n, count);
  for (int i = 0; i < shownUnlocked; ++i) show(locks[static_cast<std::size_t>(i)], false);
  // A lock that is up keeps its level out of reach; the lock also covers the button.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i]) continue;
    // Read after the loop above has hidden the open levels' locks; the other order would leave
    // newly opened levels disabled. A button with no lock of its own counts as open.
    bool locked = i < locks.size() && locks[i] && locks[i]->activeSelf();
    if (auto* b = buttons[i]->getComponent<engine::Button>()) {
      b->interactable = !locked;
      // The keys and the pad start on the newest open level, the one a player wants next.
      b->autofocus = static_cast<int>(i) == shownUnlocked - 1;
    }
  }
  // The test for at least 1 comes first because shownUnlocked is 0 when the mode has no locks, and
  // the index below would then be -1.
  if (glow && shownUnlocked >= 1 && static_cast<std::size_t>(shownUnlocked) <= buttons.size() &&
      buttons[static_cast<std::size_t>(shownUnlocked - 1)])
    putOn(*glow, *buttons[static_cast<std::size_t>(shownUnlocked - 1)]);
  // With the whole mode open there is no next level to offer, so both the unlock button and the
  // glow go.
  if (n >= count) {
    if (unlockButton) show(&unlockButton->gameObject(), false);
    show(glow, false);
  }
  if (!unlockButton) return;
  // Indexes start at 0, so with n levels open, locks[n] is the first closed one. The button
  // becomes that lock's child and then slides to its centre over half a second. An unset lock
  // there hides the button instead.
  if (n < count && locks[static_cast<std::size_t>(n)]) {
    engine::GameObject& b = unlockButton->gameObject();
    b.setParent(locks[static_cast<std::size_t>(n)], true);
    unlockButton->anchorMin = unlockButton->anchorMax = {0.5f, 0.5f};
    engine::tw::anchorPos(*unlockButton, {0, 0}, kUnlockButtonSeconds).ease(tween::Ease::OutBack);
  } else {
    show(&unlockButton->gameObject(), false);
  }
  (void)what;
}

void MainManager::UnlockLevels() {
  int stored = engine::PreferenceStore::GetInt(_UNLOCKED_LEVELS_PP, keys::defaults::kUnlockedLevels);
  // A stored value below 1 is raised for display only; the preference is left as it was, so the
  // warning appears again on the next call.
  int n = std::max(1, stored);
  if (stored < 1)
    engine::log::warning("MainManager: stored UnlockedLevels " + std::to_string(stored) +
                         " counts as 1");
  UnlockedLevels = n;
  refreshMode(n, LevelsLocks, levelBtns, levelToPlayGlow, UnlockNextLockedLevelButton, "classic");
  const int count = static_cast<int>(LevelsLocks.size());
  // The count is capped for the label: 70 stored with 60 locks reads "60/60".
  for (engine::Text* t : unlockedLevelsText)
    if (t) t->text = std::to_string(std::min(n, count)) + "/" + std::to_string(count);
  show(Mode2Lock, false);
  // The second mode stays locked while only the first classic level is open, and unlocks once two
  // are.
  if (n <= 1) show(Mode2Lock, true);
  checkUnlockButtons();
}

void MainManager::UnlockTimeLevels() {
  int stored =
      engine::PreferenceStore::GetInt(_UNLOCKED_TIME_LEVELS_PP, keys::defaults::kTimeUnlockedLevels);
  int n = std::max(1, stored);
  if (stored < 1)
    engine::log::warning("MainManager: stored TimeUnlockedLevels " + std::to_string(stored) +
                         " counts as 1");
  UnlockedTimeLevels = n;
  refreshMode(n, TimeLevelsLocks, timeLevelBtns, levelToPlayGlowTimerMode,
              UnlockNextTimeLockedLevelButton, "time");
  // The counters always show classic progress.
  const int count = static_cast<int>(LevelsLocks.size());
  // Uses UnlockedLevels as left by the last UnlockLevels call, not a fresh read from storage.
  for (engine::Text* t : unlockedLevelsText)
    if (t) t->text = std::to_string(std::min(UnlockedLevels, count)) + "/" + std::to_string(count);
  checkUnlockButtons();
}

// Opens the chosen mode's list at the page holding its newest open level: 23 unlocked levels open
// chapter 3. A count outside 1..60 leaves the current page, and a choice other than 1 or 2 leaves
// both lists hidden.
void MainManager::SetChapters(int choice) {
  show(ClassicLevels, false);
  show(TimeLevels, false);
  if (choice == 2) {
    show(TimeLevels, true);
    if (int c = chapterFor(UnlockedTimeLevels)) {
      currentTimeChapter = c;
      // showPage hides the next button on the last page but leaves the previous one as it was,
      // possibly still hidden from page 1. Jumping straight here therefore has to show it.
      if (c == kChapterCount) {
        show(NextTimeChapterButton, false);
        show(PreviousTimeChapterButton, true);
      }
    }
    SetTimeChapter();
  } else if (choice == 1) {
    show(ClassicLevels, true);
    if (int c = chapterFor(UnlockedLevels)) {
      currentChapter = c;
      // Same reason as in the time branch: Start has drawn page 1 with the previous button hidden,
      // and a jump to the last page would not bring it back.
      if (c == kChapterCount) {
        show(NextChapterButton, false);
        show(PreviousChapterButton, true);
      }
    }
    SetChapter();
  }
}

// chapter is a reference, so clamping also corrects the caller's counter: next on page 6 makes 7,
// which is put back to 6. That lets the step handlers change the counter without checking it.
void MainManager::showPage(int& chapter, const std::vector<engine::GameObject*>& pages,
                           engine::GameObject* previous, engine::GameObject* next) {
  chapter = std::clamp(chapter, 1, kChapterCount);
  for (engine::GameObject* p : pages) show(p, false);
  if (static_cast<std::size_t>(chapter) <= pages.size())
    show(pages[static_cast<std::size_t>(chapter - 1)], true);
  // The end pages change one button each and count on the other being shown already, which holds
  // when pages are turned one at a time through a middle page.
  if (chapter == 1) {
    show(previous, false);
  } else if (static_cast<std::size_t>(chapter) == pages.size()) {
    show(next, false);
  } else {
    show(previous, true);
    show(next, true);
  }
}

void MainManager::SetChapter() {
  showPage(currentChapter, chapters, PreviousChapterButton, NextChapterButton);
}

void MainManager::SetTimeChapter() {
  showPage(currentTimeChapter, Timechapters, PreviousTimeChapterButton, NextTimeChapterButton);
}

void MainManager::_OnChapterNext() {
  ++currentChapter;
  SetChapter();
}
void MainManager::_OnChapterPrevious() {
  --currentChapter;
  SetChapter();
}
void MainManager::_OnTimeChapterNext() {
  ++currentTimeChapter;
  SetTimeChapter();
}
void MainManager::_OnTimeChapterPrevious() {
  --currentTimeChapter;
  SetTimeChapter();
}

// Takes the level number counted from 1, as the gameplay's tables expect, and relies on _OnMode
// having stored the mode before. Locks are not checked here; refreshMode makes a locked level's
// button inactive.
void MainManager::OpenLevel(int i) {
  engine::PreferenceStore::SetInt(_CURRENT_LEVEL_PP, i);
  if (Loading_FillBar) Loading_FillBar->setFillAmount(0);
  show(LoadingPanel, true);
  if (ads()) {
    ads()->ShowLargeBanner();
    ads()->ShowSmallBanner();
  }
  startLoading(nullptr);
}

// The time mode has its own level key, so picking a level here leaves the classic choice
// untouched. Unlike OpenLevel, it hides the small banner.
void MainManager::OpenTimeLevel(int i) {
  engine::PreferenceStore::SetInt(_CURRENT_TIME_LEVEL_PP, i);
  if (Loading_FillBar) Loading_FillBar->setFillAmount(0);
  show(LoadingPanel, true);
  if (ads()) {
    ads()->HideSmallBanner();
    ads()->ShowLargeBanner();
  }
  startLoading(nullptr);
}

// The bar fills to one half in 3 seconds, and the scene change hangs on the end of that tween.
// Without a bar nothing would trigger it, so the scene is loaded directly. The argument is not
// used.
void MainManager::startLoading(engine::GameObject*) {
  if (!Loading_FillBar) {
    engine::log::warning("MainManager: no Loading_FillBar; loading at once");
    LoadScene();
    return;
  }
  engine::tw::fillAmount(*Loading_FillBar, 0.5f, kHalfBarSeconds).onComplete([this] {
    LoadScene();
  });
}

void MainManager::LoadScene() {
  // Goes to the loading scene, which in turn opens the gameplay scene.
  engine().loadScene(scenes::kLoading);
}

void MainManager::UnlockNextLockedLevel() {
  // Both modes ask with the same reward type, 4; the mode is settled at grant time, when
  // _UnlockNextLockedLevel looks at modeIndex.
  AdsManager::rewardType = 4;
  if (ads()) ads()->ShowRewardedAd();
}

void MainManager::UnlockNextTimeLockedLevel() {
  AdsManager::rewardType = 4;
  if (ads()) ads()->ShowRewardedAd();
}

void MainManager::_UnlockNextLockedLevel() {
  // Classic progress moves only when modeIndex is 1; otherwise the grant goes to the time mode's
  // own count.
  if (modeIndex != 1) {
    _UnlockNextTimeLockedLevel();
    return;
  }
  // Adds one to the stored count, so 3 becomes 4, and redraws from storage. There is no upper
  // limit here; refreshMode and the counter labels cap what they show.
  engine::PreferenceStore::SetInt(
      _UNLOCKED_LEVELS_PP,
      engine::PreferenceStore::GetInt(_UNLOCKED_LEVELS_PP, keys::defaults::kUnlockedLevels) + 1);
  UnlockLevels();
}

void MainManager::_UnlockNextTimeLockedLevel() {
  engine::PreferenceStore::SetInt(
      _UNLOCKED_TIME_LEVELS_PP,
      engine::PreferenceStore::GetInt(_UNLOCKED_TIME_LEVELS_PP,
                                      keys::defaults::kTimeUnlockedLevels) +
          1);
  UnlockTimeLevels();
}

// Stores the number of locks as the unlocked count of each mode. That makes n equal to count in
// refreshMode, which hides the remaining locks, the glow and the unlock button.
void MainManager::UnlockAllLevels() {
  engine::PreferenceStore::SetInt(_UNLOCKED_LEVELS_PP, static_cast<int>(LevelsLocks.size()));
  engine::PreferenceStore::SetInt(_UNLOCKED_TIME_LEVELS_PP,
                                  static_cast<int>(TimeLevelsLocks.size()));
  UnlockLevels();
  UnlockTimeLevels();
}

// Covers the screen for 1.5 seconds, asks for the ad, and lifts the cover 0.3 seconds later.
// Offline it ends before the cover is shown, though the large banner is hidden in both cases. It
// must be started with StartCoroutine, and whichever component starts it has to outlive the waits,
// or the cover could stay up.
engine::Routine MainManager::showInterstitial() {
  if (ads()) ads()->HideLargeBanner();
  if (!engine::Device::internetReachable()) co_return;
  show(LoadingAd_Panel, true);
  co_await engine::WaitSeconds{kCoverSeconds};
  if (ads()) ads()->ShowInterstitial();
  co_await engine::WaitSeconds{kAfterInterstitialSeconds};
  show(LoadingAd_Panel, false);
}

static engine::TypeRegistrar<MainManager> regMainManager("MainManager", [](auto& t) {
  using M = MainManager;
  // The strings are lookup names and may differ from the member, as "FirstTimeDisable" does from
  // FirstTimeDisable_. showInterstitial is registered through a function of its own because it
  // returns a routine, which has to be handed to StartCoroutine to run.
  t.staticField("_COINS_PP", &M::_COINS_PP)
      .staticField("_CURRENT_LEVEL_PP", &M::_CURRENT_LEVEL_PP)
      .staticField("_UNLOCKED_LEVELS_PP", &M::_UNLOCKED_LEVELS_PP)
      .staticField("_CURRENT_TIME_LEVEL_PP", &M::_CURRENT_TIME_LEVEL_PP)
      .staticField("_UNLOCKED_TIME_LEVELS_PP", &M::_UNLOCKED_TIME_LEVELS_PP)
      .staticField("_FIRST_TIME_PP", &M::_FIRST_TIME_PP)
      .field("LevelsLocks", &M::LevelsLocks)
      .field("levelBtns", &M::levelBtns)
      .field("TimeLevelsLocks", &M::TimeLevelsLocks)
      .field("timeLevelBtns", &M::timeLevelBtns)
      .field("coinsText", &M::coinsText)
      .field("unlockedLevelsText", &M::unlockedLevelsText)
      .field("FirstTimePanels", &M::FirstTimePanels)
      .field("chapters", &M::chapters)
      .field("Timechapters", &M::Timechapters)
      .field("MainPanel", &M::MainPanel)
      .field("GaragePanel", &M::GaragePanel)
      .field("StorePanel", &M::StorePanel)
      .field("ModesPanel", &M::ModesPanel)
      .field("LevelsPanel", &M::LevelsPanel)
      .field("SettingsPanel", &M::SettingsPanel)
      .field("QuitPanel", &M::QuitPanel)
      .field("NotEnoughCoinsPanel", &M::NotEnoughCoinsPanel)
      .field("LoadingPanel", &M::LoadingPanel)
      .field("CustomRateUsPanel", &M::CustomRateUsPanel)
      .field("CustomRateUsPanelThanks", &M::CustomRateUsPanelThanks)
      .field("NextChapterButton", &M::NextChapterButton)
      .field("PreviousChapterButton", &M::PreviousChapterButton)
      .field("NextTimeChapterButton", &M::NextTimeChapterButton)
      .field("PreviousTimeChapterButton", &M::PreviousTimeChapterButton)
      .field("FirstTimeDisable", &M::FirstTimeDisable_)
      .field("ClassicLevels", &M::ClassicLevels)
      .field("TimeLevels", &M::TimeLevels)
      .field("Mode2Lock", &M::Mode2Lock)
      .field("levelToPlayGlow", &M::levelToPlayGlow)
      .field("levelToPlayGlowTimerMode", &M::levelToPlayGlowTimerMode)
      .field("UnlockNextLockedLevelButton", &M::UnlockNextLockedLevelButton)
      .field("UnlockNextTimeLockedLevelButton", &M::UnlockNextTimeLockedLevelButton)
      .field("Loading_FillBar", &M::Loading_FillBar)
      .field("TopMaterialWind", &M::TopMaterialWind)
      .field("TopMaterialSimple", &M::TopMaterialSimple)
      .field("TukTuk_Top", &M::TukTuk_Top)
      .field("modeIndex", &M::modeIndex)
      .field("currentChapter", &M::currentChapter)
      .field("currentTimeChapter", &M::currentTimeChapter)
      .field("UnlockedLevels", &M::UnlockedLevels)
      .field("UnlockedTimeLevels", &M::UnlockedTimeLevels)
      .field("LoadingAd_Panel", &M::LoadingAd_Panel)
      .field("LoadingAd_PanelText", &M::LoadingAd_PanelText)
      .field("LoadingAd_Panel_Time", &M::LoadingAd_Panel_Time)
      .field("DeveloperAccount", &M::DeveloperAccount)
      .field("PrivacyPolicyUrl", &M::PrivacyPolicyUrl)
      .op("_OnPlay", &M::_OnPlay)
      .op("_OnGarage_Back", &M::_OnGarage_Back)
      .op("_OnProceedSelection", &M::_OnProceedSelection)
      .op("_OnMode", &M::_OnMode)
      .op("_OnMode_Back", &M::_OnMode_Back)
      .op("_OnLevels_Back", &M::_OnLevels_Back)
      .op("_OnLevelSelection", &M::_OnLevelSelection)
      .op("_OnSettings", &M::_OnSettings)
      .op("_OnSettings_Back", &M::_OnSettings_Back)
      .op("_On_Store", &M::_On_Store)
      .op("_On_Store_Back", &M::_On_Store_Back)
      .op("_OnExit", &M::_OnExit)
      .op("_OnExit_No", &M::_OnExit_No)
      .op("_OnExit_Yes", &M::_OnExit_Yes)
      .op("_OnRateUs", &M::_OnRateUs)
      .op("_OnCustomRate", &M::_OnCustomRate)
      .op("_OnCustomRateUs", &M::_OnCustomRateUs)
      .op("_On_Back_CustomRateUs", &M::_On_Back_CustomRateUs)
      .op("_On_Back_CustomRateUs_Thanks", &M::_On_Back_CustomRateUs_Thanks)
      .op("_OnNotEnoughCoins_Back", &M::_OnNotEnoughCoins_Back)
      .op("MoreGames", &M::MoreGames)
      .op("OpenPrivacyPolicy", &M::OpenPrivacyPolicy)
      .op("AdInspector", &M::AdInspector)
      .op("RefreshCoinsText", &M::RefreshCoinsText)
      .op("_GiveCoinsOnAd", &M::_GiveCoinsOnAd)
      .op("GiveCoinsOnAd", &M::GiveCoinsOnAd)
      .op("_GiveCoinsOnSpin", &M::_GiveCoinsOnSpin)
      .op("WatchVedi0Ad", &M::WatchVedi0Ad)
      .op("UnlockLevels", &M::UnlockLevels)
      .op("UnlockTimeLevels", &M::UnlockTimeLevels)
      .op("SetChapters", &M::SetChapters)
      .op("SetChapter", &M::SetChapter)
      .op("SetTimeChapter", &M::SetTimeChapter)
      .op("_OnChapterNext", &M::_OnChapterNext)
      .op("_OnChapterPrevious", &M::_OnChapterPrevious)
      .op("_OnTimeChapterNext", &M::_OnTimeChapterNext)
      .op("_OnTimeChapterPrevious", &M::_OnTimeChapterPrevious)
      .op("OpenLevel", &M::OpenLevel)
      .op("OpenTimeLevel", &M::OpenTimeLevel)
      .op("LoadScene", &M::LoadScene)
      .op("UnlockNextLockedLevel", &M::UnlockNextLockedLevel)
      .op("UnlockNextTimeLockedLevel", &M::UnlockNextTimeLockedLevel)
      .op("_UnlockNextLockedLevel", &M::_UnlockNextLockedLevel)
      .op("_UnlockNextTimeLockedLevel", &M::_UnlockNextTimeLockedLevel)
      .op("UnlockAllLevels", &M::UnlockAllLevels)
      .opFn("showInterstitial", engine::ArgKind::None,
            [](M& m, const engine::OpArg&) { m.StartCoroutine(m.showInterstitial()); });
});
