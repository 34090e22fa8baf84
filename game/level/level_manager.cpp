/*
 * Runs one level of the gameplay scene, from choosing its tables to leaving for the next scene.
 * Start copies the stored mode's tables into the active ones, then SetLevel reads the stored level
 * number, shows that level and moves the vehicle to its spawn point. Payments add up in
 * TodaysPayments against the level's target; LevelClear or LevelFailed then settles the outcome,
 * and each shuts out the other. Progress passes to the next scene load through the preference
 * store, so the level to play has to be written before a reload. Scene changes and ads run as
 * coroutines on real time, which keeps them going while the game is paused.
 */
#include "game/level/level_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "game/core/coins.h"
#include "game/core/modes.h"
#include "game/core/reward_types.h"
#include "game/core/scenes.h"
#include "game/menus/sound_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/reward_index.h"
#include "game/services/version_code.h"
#include "game/ui/count_up_text.h"
#include "game/world/left_right.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

using engine::PreferenceStore;

namespace {

// Accepts null, so a scene that leaves a reference unset loses just that panel or object.
void show(engine::GameObject* obj, bool shown) {
  if (obj) obj->setActive(shown);
}

// Shows a total on the level-clear panel: counted up from `from` when the label carries a
// CountUpText (the count runs on game time, a second), else written at once.
void countTo(engine::Text* t, int from, int to) {
  // With a counter, the label is set to `from` straight away, so it does not keep its old text;
  // the counter is given the end value and takes it from there.
  if (!t) return;
  if (auto* count = t->gameObject().getComponent<CountUpText>()) {
    count->targetText = t;
    count->startValue = static_cast<float>(from);
    count->endValue = static_cast<float>(to);
    count->StartCount();
    t->text = std::to_string(from);
    return;
  }
  t->text = std::to_string(to);
}

// A missing label is skipped, as in show().
void setText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}

// The ad manager and the funnel live in the splash scene; a gameplay scene started on its own
// (tests, QA scripts) has neither, and then the calls are simply skipped.
void ads(void (AdsManager::*op)()) {
  if (AdsManager::Instance) (AdsManager::Instance->*op)();
}

// The two overloads are told apart by the member function's signature: this one takes events
// without a level, the next one those that report a level number.
void funnel(void (VersionCode::*op)()) {
  if (VersionCode::instance) (VersionCode::instance->*op)();
}

void funnel(void (VersionCode::*op)(int), int level) {
  if (VersionCode::instance) (VersionCode::instance->*op)(level);
}

// Level numbers start at 1 and table indices at 0. In a table of three, level 3 reads index 2,
// while levels 0 and 4 give `fallback`. The test for level < 1 comes first, so a negative number
// is never cast to an unsigned index.
template <class T>
T entry(const std::vector<T>& table, int level, T fallback) {
  if (level < 1 || static_cast<std::size_t>(level) > table.size()) return fallback;
  return table[static_cast<std::size_t>(level - 1)];
}

// Takes a 64-bit value so that the caller can multiply without overflow first and narrow
// afterwards.
int clampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Close to zero but not zero: a real second advances game time by a microsecond. Whatever must
// still happen during a pause has to wait on real time, as the coroutines below do.
constexpr float kPausedTimeScale = 0.000001f;
constexpr float kDrivingFarClip = 2000;
// Used while a pause or outcome panel is up: with the far plane this near, the camera has next to
// nothing of the town to draw. Resume puts kDrivingFarClip back.
constexpr float kCoveredFarClip = 1;

}  // namespace

// Asks for the fixed-step hook, which FixedUpdate needs to advance the level timer.
LevelManager::LevelManager() {
  setHooks(kFixed);
}

namespace {

// The vehicle package's hook for the vehicle's audio root: it goes to VehicleAudioRoot, so that
// pause, home and fail can silence it.
void storeVehicleAudioRoot(vehicle::VehicleController&, engine::GameObject* audioRoot) {
  // The hook is static and can be called with no level alive, hence the check.
  if (LevelManager::instance) LevelManager::instance->VehicleAudioRoot = audioRoot;
  // The sound switch silences the vehicle too. Its sources join the sound manager's list one by
  // one (the root itself is the pause's to hide and show, so resuming cannot undo "SOUND OFF");
  // made after the settings were restored, they follow the stored switch at once.
  SoundManager* sm = SoundManager::instance;
  // The root has been stored by now, so without a sound manager pausing still silences the
  // vehicle; only the link to the sound switch is left out.
  if (!sm || !audioRoot) return;
  bool on = PreferenceStore::GetInt(SoundManager::_SOUND_PP, 1) != 0;
  for (const auto& owned : audioRoot->children()) {
    engine::GameObject* child = owned.get();
    // The search keeps a child from being listed twice if the hook is called again for the same
    // root.
    if (std::find(sm->allaudioSources.begin(), sm->allaudioSources.end(), child) ==
        sm->allaudioSources.end())
      sm->allaudioSources.push_back(child);
    // Two switches act on the vehicle's sound: the children follow the sound setting, the root
    // follows setVehicleAudio. It is heard only when both are on.
    child->setActive(on);
  }
}

}  // namespace

// The instance is published before the hook is installed, because storeVehicleAudioRoot finds the
// level through it.
void LevelManager::Awake() {
  instance = this;
  // Before any vehicle starts, so its audio root lands in VehicleAudioRoot. Assigned here rather
  // than from a static initialiser: the hook is a static of another translation unit and may not
  // be constructed yet at that point.
  vehicle::VehicleController::onAudioCreated = &storeVehicleAudioRoot;
}

void LevelManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

int LevelManager::storedMode() {
  return PreferenceStore::GetInt(keys::kMode, keys::defaults::kMode);
}

// A scene may have fare targets but no level objects; the targets then decide how many levels
// there are.
int LevelManager::levelCount() const {
  if (!Levels.empty()) return static_cast<int>(Levels.size());
  return static_cast<int>(LevelsFareTarget.size());
}

// Returns 0 for a level without an entry, which RecivePaymentAndCheckTarget treats as a target
// already met.
int LevelManager::currentTarget() const {
  return entry(LevelsFareTarget, CurrentLevel, 0);
}

// Has to run before SetLevel, which reads just the active tables. An unknown mode leaves them as
// they are.
void LevelManager::selectModeTables() {
  int mode = storedMode();
  const bool time = mode == modes::kTime;
  if (mode != modes::kClassic && !time) return;
  auto& levels = time ? TimeLevels : ClassicLevels;
  // A scene without per-mode tables (a test scene) sets the active tables itself.
  if (levels.empty() && (time ? TimeLevelsFareTarget : ClassicLevelsFareTarget).empty()) return;
  // The other mode's content never shows in this scene load.
  for (engine::GameObject* obj : time ? ClassicLevels : TimeLevels) show(obj, false);
  // These are copies of the lists, pointing at the same scene objects; a later change to a
  // per-mode list does not reach the active one.
  Levels = levels;
  LevelsSpawnPoints = time ? TimeLevelsSpawnPoints : ClassicLevelsSpawnPoints;
  LevelsRidesParent = time ? TimeLevelsRidesParent : ClassicLevelsRidesParent;
  LevelsFareTarget = time ? TimeLevelsFareTarget : ClassicLevelsFareTarget;
}

// The order matters: panels and outcome flags are reset first, then the tables are chosen, then
// SetLevel uses them. The delayed calls finish the opening.
void LevelManager::Start() {
  auto& quality = engine().quality();
  quality.shadows = engine::QualitySettings::Shadows::Off;
  // A device reporting exactly 4096 MB takes the lower branch: 30 frames per second, no props and
  // no shadows.
  if (engine::Device::systemMemoryMB() > 4096) {
    engine().time().setTargetFrameRate(60);
    show(Props, true);
    quality.shadows = engine::QualitySettings::Shadows::HardOnly;
  } else {
    engine().time().setTargetFrameRate(30);
    show(Props, false);
    quality.shadows = engine::QualitySettings::Shadows::Off;
  }
  // Restart leaves the time scale alone, so a level restarted from the pause panel gets its normal
  // speed back here.
  engine().time().setTimeScale(1);

  show(LevelClearPanel, false);
  show(LevelFailPanel, false);
  show(Canvas, true);
  show(PausePanel, true);
  show(GameplayPanel, true);
  show(DrivingCanvas, true);
  show(InLoadingPanel, true);

  // Both outcomes start open. LevelClear closes canFail and LevelFailed closes canClear, so a
  // level that has ended one way cannot then end the other way.
  canClear = true;
  canFail = true;

  int mode = storedMode();
  if (mode == modes::kClassic || mode == modes::kTime) {
    selectModeTables();
    SetLevel();
  } else {
    engine::log::warning("LevelManager: \"Mode\" is " + std::to_string(mode) +
                         " (expected 1 or 2); no level is built");
  }

  if (PreferenceStore::GetInt(keys::kFirstTime_Gameplay, keys::defaults::kFirstTime_Gameplay) == 1)
    PreferenceStore::SetInt(keys::kFirstTime_Gameplay, 0);

  // DisablePausePanel runs at 1.5 s and again inside StartGame at 2 s; both times it sets the same
  // panels from the same stored flag.
  engine::tw::delayedCall(*this, 1.5f, [this] { DisablePausePanel(); });
  engine::tw::delayedCall(*this, 2.0f, [this] { StartGame(); });
  ads(&AdsManager::HideLargeBanner);
}

// Expects the active tables to be filled. They are indexed by CurrentLevel, so the number is
// brought into range before anything is looked up.
void LevelManager::SetLevel() {
  funnel(&VersionCode::GamePlayStart);
  const int mode = storedMode();
  const bool time = mode == modes::kTime;
  CurrentLevel = PreferenceStore::GetInt(
      time ? _CURRENT_TIME_LEVEL_PP : _CURRENT_LEVEL_PP,
      time ? keys::defaults::kCurrentTimeLevel : keys::defaults::kCurrentLevel);
  // A skip on the last level (or an edited save) can leave a number with no table entry; the
  // nearest level that exists is played instead.
  const int count = levelCount();
  // With 8 levels, a stored 9 plays level 8 and a stored 0 plays level 1. With no tables at all
  // (count 0) there is no range to hold to and the number stays as read.
  if (count > 0 && (CurrentLevel < 1 || CurrentLevel > count)) {
    int nearest = std::clamp(CurrentLevel, 1, count);
    engine::log::warning("LevelManager: stored " + std::string(time ? "time" : "classic") +
                         " level " + std::to_string(CurrentLevel) + " is outside 1.." +
                         std::to_string(count) + "; playing level " + std::to_string(nearest));
    // Only the field is corrected; the store keeps its number, so the same correction is made at
    // the next load.
    CurrentLevel = nearest;
  }
  if (time) {
    funnel(&VersionCode::TimeLevelStart, CurrentLevel);
  } else {
    funnel(&VersionCode::ClassicLevelStart, CurrentLevel);
  }

  setText(CurrentLevelText, "LVL: " + std::to_string(CurrentLevel));
  setText(LevelTargetText,
          "TARGET: " + std::to_string(TodaysPayments) + "/" + std::to_string(currentTarget()));

  if (!Levels.empty()) {
    // Hiding every level before showing one leaves a single level visible, whichever were active
    // in the scene file.
    for (engine::GameObject* level : Levels) show(level, false);
    show(entry<engine::GameObject*>(Levels, CurrentLevel, nullptr), true);
  }
  // The last level has no next one to offer. In a scene with fare targets but no level objects the
  // size is 0, which a level held to at least 1 never equals, so the buttons stay.
  if (CurrentLevel == static_cast<int>(Levels.size()))
    for (engine::GameObject* b : NextButtons) show(b, false);
  for (engine::Text* t : currentLevels) setText(t, std::to_string(CurrentLevel));

  engine::GameObject* spawn = entry<engine::GameObject*>(LevelsSpawnPoints, CurrentLevel, nullptr);
  // Without a spawn point the vehicle stays where the scene put it.
  if (Player_Transform && spawn) {
    Player_Transform->transform().setPosition(spawn->transform().position());
    Player_Transform->transform().setRotation(spawn->transform().rotation());
  }
  // Comes after the move, so a vehicle that was hidden until now first appears at the spawn pose.
  show(Player_Transform, true);
}

// Also decides on the tutorial panel. The flag stays 1 until LevelClear resets it, so the panel
// comes back at each level start until a level has been cleared.
void LevelManager::DisablePausePanel() {
  show(PausePanel, false);
  bool firstTime = PreferenceStore::GetInt(_FIRST_TIME_PP, keys::defaults::kFirstTimeGameplay) == 1;
  show(TutorialInfoPanel, firstTime);
}

void LevelManager::StartGame() {
  DisablePausePanel();
  show(InLoadingPanel, false);
  ads(&AdsManager::ShowSmallBanner);
  ads(&AdsManager::HideLargeBanner);
}

// Hides the panel for this run only; the stored first-time flag is not touched.
void LevelManager::DisableTutorialInfoPanel() {
  show(TutorialInfoPanel, false);
  if (SoundManager::instance) SoundManager::instance->PlayAudio(7);
}

void LevelManager::EnableGameplayPanel() {
  show(GameplayPanel, true);
  show(DrivingCanvas, true);
}

void LevelManager::FixedUpdate() {
  // Adds up fixed steps rather than frames. The cast drops the fraction, so 59.9 shows as "59 s".
  timeTookFloat += engine().time().fixedDeltaTime();
  setText(timeTook, std::to_string(static_cast<int>(timeTookFloat)) + " s");
}

// --- Black fade ----------------------------------------------------------------------------

void LevelManager::BlackFade_In_and_Out() {
  // The image fades to clear in 0.1 s, to black in 0.5 s and holds for 1 s; then BlackFade_Out
  // takes another second, about 2.6 s in all. The object is activated first because it is left
  // inactive after each run.
  if (!BlackFade) return;
  show(&BlackFade->gameObject(), true);
  engine::tw::sequence(BlackFade->gameObject())
      .append(engine::tw::fade(*BlackFade, 0, 0.1f))
      .append(engine::tw::fade(*BlackFade, 1, 0.5f))
      .appendInterval(1)
      .appendCallback([this] { BlackFade_Out(); });
}

void LevelManager::BlackFade_Out() {
  if (!BlackFade) return;
  // The object is switched off on completion, not right after the call, or the fade would be cut
  // short.
  engine::tw::fade(*BlackFade, 0, 1).onComplete([this] { DisableBlackFAdeImage(); });
}

void LevelManager::DisableBlackFAdeImage() {
  if (BlackFade) show(&BlackFade->gameObject(), false);
}

// --- Pause, resume, home, restart ------------------------------------------------------------

void LevelManager::setVehicleAudio(bool shown) {
  // Touches the root only, so bringing the vehicle's audio back cannot override a sound setting
  // that is off.
  show(VehicleAudioRoot, shown);
}

void LevelManager::Pause() {
  // The ad coroutine started below waits on real time, so it runs to its end even at this scale.
  engine().time().setTimeScale(kPausedTimeScale);
  show(PausePanel, true);
  if (vehicleCam) vehicleCam->farClipPlane = kCoveredFarClip;
  show(SoundAndMusic, false);
  funnel(&VersionCode::Pause);
  StartCoroutine(showInterstitialAd());
  setVehicleAudio(false);
}

// Reverses what Pause set: time scale, far plane, panels and the vehicle's audio root.
void LevelManager::Resume() {
  engine().time().setTimeScale(1);
  if (vehicleCam) vehicleCam->farClipPlane = kDrivingFarClip;
  show(PausePanel, false);
  show(SoundAndMusic, true);
  setVehicleAudio(true);
  ads(&AdsManager::HideLargeBanner);
  ads(&AdsManager::ShowSmallBanner);
}

void LevelManager::Home() {
  // Restored before leaving, so the main menu does not inherit the pause's time scale.
  engine().time().setTimeScale(1);
  show(TapToHomePanel, false);
  show(LoadingPanel, true);
  setVehicleAudio(false);
  funnel(&VersionCode::Home);
  StartCoroutine(loadScene(scenes::kMainMenu));
}

// The time scale may still be the pause's; loadScene waits on real time, and the new scene's Start
// sets the scale to 1.
void LevelManager::Restart() {
  show(TapToRestartPanel, false);
  show(LoadingPanel, true);
  funnel(&VersionCode::Restart);
  StartCoroutine(loadScene(scenes::kGameplay));
  setVehicleAudio(false);
}

void LevelManager::_OnCustomRate() {
  funnel(&VersionCode::rateUs);
  engine::Device::openUrl("https://play.google.com/store/apps/details?id=" +
                          engine::Device::packageIdentifier());
}

// The scene changes after 9 real seconds: 3 before the ad is started and 6 after. The ad coroutine
// is started, not awaited, and its own waits come to about 1.6 s, so they fit within the second
// wait.
engine::Routine LevelManager::loadScene(int index) {
  show(pauseBtn, false);
  show(PausePanel, false);
  show(LevelFailPanel, false);
  show(LevelClearPanel, false);
  ads(&AdsManager::ShowLargeBanner);
  ads(&AdsManager::ShowSmallBanner);
  co_await engine::WaitRealtime{3};
  StartCoroutine(showInterstitialAd());
  ads(&AdsManager::ShowSmallBanner);
  co_await engine::WaitRealtime{6};
  engine().loadScene(index);
}

engine::Routine LevelManager::showInterstitialAd() {
  ads(&AdsManager::HideSmallBanner);
  ads(&AdsManager::HideLargeBanner);
  // Without a connection the routine ends here: both banners are already hidden and the loading
  // panel never appears.
  if (!engine::Device::internetReachable()) co_return;
  setText(LoadingAd_PanelText, "LOADING AD");
  show(LoadingAd_Panel, true);
  co_await engine::WaitRealtime{1.5};
  ads(&AdsManager::ShowInterstitial);
  co_await engine::WaitRealtime{0.125};
  show(LoadingAd_Panel, false);
  // Only the large banner is asked for again; a caller that wants the small one has to call
  // ShowSmallBanner itself, as several do.
  ads(&AdsManager::ShowLargeBanner);
}

// --- Takings -------------------------------------------------------------------------------

bool LevelManager::RecivePaymentAndCheckTarget(int a) {
  if (DollarLeftRightMove) DollarLeftRightMove->setEnabled(true);
  // Held at the int limit, so a huge total cannot wrap to a negative number and fall below the
  // target.
  TodaysPayments = coins::saturatingAdd(TodaysPayments, a);
  const int target = currentTarget();
  setText(LevelTargetText,
          "TARGET: " + std::to_string(TodaysPayments) + "/" + std::to_string(target));
  // A target of 0 or less is met by any takings: the bar is full rather than NaN or infinite.
  float fill =
      target > 0 ? static_cast<float>(static_cast<double>(TodaysPayments) * 100.0 / target / 100.0)
                 : 1.0f;
  // Takings of 450 against a target of 500 give 0.9; 600 would give 1.2 and is held at 1. The
  // ratio is worked out in double, since takings times 100 could overflow an int.
  fill = engine::clamp01(fill);
  if (LevelTargetFillBar) {
    // The dollar animation stops when the bar has filled, a second later; without a bar it stops
    // at once.
    engine::tw::fillAmount(*LevelTargetFillBar, fill, 1).onComplete([this] {
      DisbaleDollarAnimation();
    });
  } else {
    DisbaleDollarAnimation();
  }
  return TodaysPayments >= target;
}

void LevelManager::DisbaleDollarAnimation() {
  if (DollarLeftRightMove) DollarLeftRightMove->setEnabled(false);
  if (!FareRecieved) return;
  // Shrinks for half a second and hides the object only afterwards. The scale is left at zero, so
  // code that shows the object again has to set it first.
  engine::tw::scale(*FareRecieved, {0, 0, 0}, 0.5f).onComplete([this] {
    DisableFareDecidedText();
  });
}

// Hides FareRecieved; FareDecided is not touched, whatever the name suggests.
void LevelManager::DisableFareDecidedText() {
  show(FareRecieved, false);
}

// --- Outcome -------------------------------------------------------------------------------

void LevelManager::LevelClear() {
  // The first clear resets the flag, which also ends the tutorial panel at later starts.
  // FirstTimePanels show for that clear and are hidden at later ones.
  if (PreferenceStore::GetInt(_FIRST_TIME_PP, keys::defaults::kFirstTimeGameplay) == 1) {
    PreferenceStore::SetInt(_FIRST_TIME_PP, 0);
    for (engine::GameObject* p : FirstTimePanels) show(p, true);
  } else {
    for (engine::GameObject* p : FirstTimePanels) show(p, false);
  }
  // After a fail nothing below runs: no unlock and no coins.
  if (!canClear) return;
  show(CongratulationsPanel, true);
  show(DrivingCanvas, false);
  canFail = false;
  // Must see CurrentLevel before NextLevel raises it, or the comparison with the unlocked count
  // would be off by one.
  UnlockNextLevel();
  if (storedMode() == modes::kClassic) {
    funnel(&VersionCode::ClassicLevelEnd, CurrentLevel);
  } else {
    funnel(&VersionCode::TimeLevelEnd, CurrentLevel);
  }
  // Paid here, before the clear panel's delay, so the coins are stored even if the player leaves
  // before the panel appears.
  GiveCoins(TodaysPayments);
  if (vehicleCam) vehicleCam->farClipPlane = kCoveredFarClip;
  StartCoroutine(ShoWClearPanel());
}

engine::Routine LevelManager::ShoWClearPanel() {
  // CongratulationsPanel has three real seconds before the result panel replaces the gameplay one.
  co_await engine::WaitRealtime{3};
  // Display only: LevelClear has already stored these coins.
  countTo(LC_RewardText, 0, TodaysPayments);
  show(GameplayPanel, false);
  show(LevelClearPanel, true);
  StartCoroutine(showInterstitialAd());
  show(Player_Transform, false);
}

// The day's takings are not paid out on a fail, and the stored level stays as it is, so Restart
// plays the same level again.
void LevelManager::LevelFailed() {
  if (!canFail) return;
  show(LevelFailPanel, true);
  show(GameplayPanel, false);
  if (vehicleCam) vehicleCam->farClipPlane = kCoveredFarClip;
  show(DrivingCanvas, false);
  canClear = false;
  setVehicleAudio(false);
  StartCoroutine(showInterstitialAd());
  ads(&AdsManager::ShowSmallBanner);
}

// Goes through coins::grant, which holds the balance within the int range and logs under this
// class's name when it has to.
void LevelManager::GiveCoins(int amount) {
  coins::grant(_COINS_PP, amount, "LevelManager");
}

void LevelManager::UnlockNextLevel() {
  int mode = storedMode();
  const std::string* key = nullptr;
  int def = 1;
  if (mode == modes::kClassic) {
    key = &_UNLOCKED_LEVELS_PP;
    def = keys::defaults::kUnlockedLevels;
  } else if (mode == modes::kTime) {
    key = &_UNLOCKED_TIME_LEVELS_PP;
    def = keys::defaults::kTimeUnlockedLevels;
  } else {
    return;
  }
  // Only the newest unlocked level opens another. With 5 unlocked, finishing level 5 stores 6,
  // while replaying level 3 changes nothing. A second call for the same level has no effect
  // either, as the count has moved on.
  if (CurrentLevel == PreferenceStore::GetInt(*key, def))
    PreferenceStore::SetInt(*key, CurrentLevel + 1);
}

// SetLevel reads this number after the next load. No upper bound is applied here; SetLevel brings
// the number into range. An unknown mode stores nothing.
void LevelManager::storeLevelToPlay(int level) {
  int mode = storedMode();
  if (mode == modes::kClassic) {
    PreferenceStore::SetInt(_CURRENT_LEVEL_PP, level);
  } else if (mode == modes::kTime) {
    PreferenceStore::SetInt(_CURRENT_TIME_LEVEL_PP, level);
  }
}

// --- Bonus and skip -----------------------------------------------------------------------

void LevelManager::Get2XReward() {
  // Set before the request, because the reward notification looks at this number to decide what to
  // grant.
  AdsManager::rewardType = reward::kDoubleReward;
  ads(&AdsManager::ShowRewardedAd);
  // Disabled as soon as the video is requested, so the button cannot ask for a second bonus on the
  // same clear.
  if (DoubleLevelbutton) DoubleLevelbutton->interactable = false;
}

// The granting half of Get2XReward. With takings of 450 and a RewardValue of 3 the bonus is 600:
// the label counts from 450 to 1050 and the panel reads "+1050", but only 600 coins are added,
// since LevelClear has paid the 450.
void LevelManager::_Get2XReward() {
  show(rewardPanel, false);
  show(DoubleRewardReceivedPanel, true);
  // Without a RewardIndex the bonus is 0 and the total equals the takings.
  int rewardValue = RewardIndex::instance ? RewardIndex::instance->RewardValue : 0;
  // Multiplied in 64 bits and then narrowed, so a large value stops at the int limit instead of
  // wrapping.
  const int bonus = clampToInt(static_cast<std::int64_t>(rewardValue) * 200);
  int total = coins::saturatingAdd(TodaysPayments, bonus);
  countTo(LC_RewardText, TodaysPayments, total);
  setText(doubleRewardPanelText, "+" + std::to_string(total));
  GiveCoins(bonus);
}

void LevelManager::SkipLevel() {
  // As in Get2XReward, the type has to be in place before the video is asked for; _SkipLevel is
  // the half that grants it.
  AdsManager::rewardType = reward::kSkipLevel;
  ads(&AdsManager::ShowRewardedAd);
}

void LevelManager::_SkipLevel() {
  // Unlocks from the unchanged CurrentLevel, then stores the number after it. The field itself is
  // not raised, because the reload builds a new level from the store.
  UnlockNextLevel();
  storeLevelToPlay(CurrentLevel + 1);
  StartCoroutine(LoadNextLevel());
}

engine::Routine LevelManager::LoadNextLevel() {
  ads(&AdsManager::ShowLargeBanner);
  ads(&AdsManager::ShowSmallBanner);
  show(LoadingPanel, true);
  setVehicleAudio(false);
  co_await engine::WaitRealtime{4};
  // Reloads the scene already running. The level changes only because _SkipLevel stored the new
  // number before starting this routine.
  engine().loadScene(engine().activeSceneIndex());
}

// --- Next level -----------------------------------------------------------------------------

void LevelManager::NextLevel() {
  show(LevelClearPanel, false);
  int mode = storedMode();
  if (mode == modes::kClassic || mode == modes::kTime) {
    // Raises the field as well as the store, because loadSceneOnNext decides on the ad from
    // CurrentLevel.
    CurrentLevel += 1;
    storeLevelToPlay(CurrentLevel);
  }
  show(LoadingPanel, true);
  StartCoroutine(loadSceneOnNext());
}

// Follows the same 3 and 6 second real-time waits as loadScene, but starts the ad only for some
// levels.
engine::Routine LevelManager::loadSceneOnNext() {
  ads(&AdsManager::ShowSmallBanner);
  co_await engine::WaitRealtime{3};
  // Every other level from 7 on gets an interstitial on the way in.
  if (CurrentLevel >= 7 && CurrentLevel % 2 == 1) {
    StartCoroutine(showInterstitialAd());
    ads(&AdsManager::ShowSmallBanner);
  }
  show(pauseBtn, false);
  show(PausePanel, false);
  show(LevelFailPanel, false);
  show(LevelClearPanel, false);
  co_await engine::WaitRealtime{6};
  engine().loadScene(scenes::kGameplay);
}

// --- Registry -------------------------------------------------------------------------------

void LevelManager::reflect(engine::TypeBuilder<LevelManager>& t) {
  using L = LevelManager;
  // Registers fields and operations under text names, so renaming a member here does not change
  // its registered name. Coroutines are wrapped in opFn because they need StartCoroutine to run;
  // loadScene's wrapper reads an int, which has to agree with ArgKind::Int.
  t.staticField("_COINS_PP", &L::_COINS_PP)
      .staticField("_CURRENT_LEVEL_PP", &L::_CURRENT_LEVEL_PP)
      .staticField("_UNLOCKED_LEVELS_PP", &L::_UNLOCKED_LEVELS_PP)
      .staticField("_CURRENT_TIME_LEVEL_PP", &L::_CURRENT_TIME_LEVEL_PP)
      .staticField("_UNLOCKED_TIME_LEVELS_PP", &L::_UNLOCKED_TIME_LEVELS_PP)
      .staticField("_FIRST_TIME_PP", &L::_FIRST_TIME_PP)
      .field("Levels", &L::Levels)
      .field("LevelsSpawnPoints", &L::LevelsSpawnPoints)
      .field("LevelsRidesParent", &L::LevelsRidesParent)
      .field("LevelsFareTarget", &L::LevelsFareTarget)
      .field("ClassicLevels", &L::ClassicLevels)
      .field("ClassicLevelsSpawnPoints", &L::ClassicLevelsSpawnPoints)
      .field("ClassicLevelsRidesParent", &L::ClassicLevelsRidesParent)
      .field("ClassicLevelsFareTarget", &L::ClassicLevelsFareTarget)
      .field("TimeLevels", &L::TimeLevels)
      .field("TimeLevelsSpawnPoints", &L::TimeLevelsSpawnPoints)
      .field("TimeLevelsRidesParent", &L::TimeLevelsRidesParent)
      .field("TimeLevelsFareTarget", &L::TimeLevelsFareTarget)
      .field("FirstTimePanels", &L::FirstTimePanels)
      .field("NextButtons", &L::NextButtons)
      .field("currentLevels", &L::currentLevels)
      .field("TapToRestartPanel", &L::TapToRestartPanel)
      .field("TapToHomePanel", &L::TapToHomePanel)
      .field("DoubleRewardReceivedPanel", &L::DoubleRewardReceivedPanel)
      .field("CongratulationsPanel", &L::CongratulationsPanel)
      .field("LevelClearPanel", &L::LevelClearPanel)
      .field("GameplayPanel", &L::GameplayPanel)
      .field("LevelFailPanel", &L::LevelFailPanel)
      .field("LoadingPanel", &L::LoadingPanel)
      .field("PausePanel", &L::PausePanel)
      .field("InLoadingPanel", &L::InLoadingPanel)
      .field("rewardPanel", &L::rewardPanel)
      .field("DrivingCanvas", &L::DrivingCanvas)
      .field("Canvas", &L::Canvas)
      .field("SoundAndMusic", &L::SoundAndMusic)
      .field("ControllerButtons", &L::ControllerButtons)
      .field("Props", &L::Props)
      .field("FareDecided", &L::FareDecided)
      .field("FareRecieved", &L::FareRecieved)
      .field("VehicleAudioRoot", &L::VehicleAudioRoot)
      .field("TutorialInfoPanel", &L::TutorialInfoPanel)
      .field("timeTook", &L::timeTook)
      .field("LC_RewardText", &L::LC_RewardText)
      .field("doubleRewardPanelText", &L::doubleRewardPanelText)
      .field("LevelTargetText", &L::LevelTargetText)
      .field("CurrentLevelText", &L::CurrentLevelText)
      .field("DoubleLevelbutton", &L::DoubleLevelbutton)
      .field("Player_Transform", &L::Player_Transform)
      .field("pauseBtn", &L::pauseBtn)
      .field("LevelTargetFillBar", &L::LevelTargetFillBar)
      .field("BlackFade", &L::BlackFade)
      .field("PlayerController", &L::PlayerController)
      .field("DollarLeftRightMove", &L::DollarLeftRightMove)
      .field("vehicleCam", &L::vehicleCam)
      .field("LoadingAd_Panel", &L::LoadingAd_Panel)
      .field("LoadingAd_PanelText", &L::LoadingAd_PanelText)
      .field("CurrentLevel", &L::CurrentLevel)
      .field("timeTookFloat", &L::timeTookFloat)
      .field("TodaysPayments", &L::TodaysPayments)
      .field("canClear", &L::canClear)
      .field("canFail", &L::canFail)
      .op("SetLevel", &L::SetLevel)
      .op("DisablePausePanel", &L::DisablePausePanel)
      .op("StartGame", &L::StartGame)
      .op("DisableTutorialInfoPanel", &L::DisableTutorialInfoPanel)
      .op("EnableGameplayPanel", &L::EnableGameplayPanel)
      .op("BlackFade_In_and_Out", &L::BlackFade_In_and_Out)
      .op("BlackFade_Out", &L::BlackFade_Out)
      .op("DisableBlackFAdeImage", &L::DisableBlackFAdeImage)
      .op("Pause", &L::Pause)
      .op("Resume", &L::Resume)
      .op("Home", &L::Home)
      .op("Restart", &L::Restart)
      .op("_OnCustomRate", &L::_OnCustomRate)
      .opFn("loadScene", engine::ArgKind::Int,
            [](L& l, const engine::OpArg& a) { l.StartCoroutine(l.loadScene(std::get<int>(a))); })
      .opFn("showInterstitialAd", engine::ArgKind::None,
            [](L& l, const engine::OpArg&) { l.StartCoroutine(l.showInterstitialAd()); })
      .op("RecivePaymentAndCheckTarget", &L::RecivePaymentAndCheckTarget)
      .op("DisbaleDollarAnimation", &L::DisbaleDollarAnimation)
      .op("DisableFareDecidedText", &L::DisableFareDecidedText)
      .op("LevelClear", &L::LevelClear)
      .opFn("ShoWClearPanel", engine::ArgKind::None,
            [](L& l, const engine::OpArg&) { l.StartCoroutine(l.ShoWClearPanel()); })
      .op("LevelFailed", &L::LevelFailed)
      .op("GiveCoins", &L::GiveCoins)
      .op("Get2XReward", &L::Get2XReward)
      .op("_Get2XReward", &L::_Get2XReward)
      .op("SkipLevel", &L::SkipLevel)
      .op("_SkipLevel", &L::_SkipLevel)
      .op("UnlockNextLevel", &L::UnlockNextLevel)
      .op("NextLevel", &L::NextLevel)
      .opFn("loadSceneOnNext", engine::ArgKind::None,
            [](L& l, const engine::OpArg&) { l.StartCoroutine(l.loadSceneOnNext()); })
      .opFn("LoadNextLevel", engine::ArgKind::None,
            [](L& l, const engine::OpArg&) { l.StartCoroutine(l.LoadNextLevel()); });
}

// A static object, so the type is registered during program start-up, before a scene can ask for
// "LevelManager".
static engine::TypeRegistrar<LevelManager> regLevelManager("LevelManager", &LevelManager::reflect);
