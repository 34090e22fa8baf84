/*
 * Runs the video-paid offers of the store and the check that switches off offers the player no
 * longer needs. A button press goes through request, which records the type and asks for a video;
 * the matching underscore operation runs later as the grant, advances a counter in PreferenceStore
 * and opens the popup. StoreRewardedController sets buttons on or off from those counters, while
 * UnlockButtonsChecker looks at what is owned and only switches off. That makes the order matter:
 * the check has to follow SetButtons, or an owned offer could be enabled again.
 */
#include "game/services/store_rewarded_controller.h"

#include <cstdint>

#include "game/core/reward_types.h"
#include "game/services/ads_manager.h"
#include "game/services/reward_dispatch.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"

using engine::PreferenceStore;
using S = StoreRewardedController;

namespace {
// Widgets are optional: a scene that leaves a text or object unassigned loses that display but not
// the grant behind it.
void setText(engine::Text* t, const std::string& s) {
  if (t) t->text = s;
}
void show(engine::GameObject* o, bool on) {
  if (o) o->setActive(on);
}
int count(const std::string& key) {
  return PreferenceStore::GetInt(key, keys::defaults::kTimesWatched);
}
// The checker registers itself when first enabled, so before that, or after it is destroyed, this
// does nothing.
void checkUnlockButtons() {
  if (UnlockButtonsChecker::instance && !UnlockButtonsChecker::instance->destroyed())
    UnlockButtonsChecker::instance->CheckUnlockButtons();
}
}  // namespace

StoreRewardedController::StoreRewardedController() {
  setHooks(0);
}

void S::Awake() {
  instance = this;
}
void S::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void S::Start() {
  SetTextTimesWatched();
  SetButtons();
  // Disabling by what the player owns comes last, so the offers agree with the counters; the
  // check may store 6 in the vehicles counter, so the counters are shown again after it.
  checkUnlockButtons();
  SetTextTimesWatched();
}

// Both numbers are set before the video is requested, because the grant reads rewardType
// afterwards. lastOffer is kept separately since rewardType is shared with other requesters, such
// as the prize wheel, and may have changed by the time the player asks to watch again.
void S::request(int type) {
  lastOffer = type;
  AdsManager::rewardType = type;
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd();
}

void S::Get2000Coins() {
  request(reward::kGet2000Coins);
}
void S::Gold1() {
  request(reward::kGold1);
}
void S::Gold2() {
  request(reward::kGold2);
}
void S::Gold3() {
  request(reward::kGold3);
}
void S::UnlockAllLevels() {
  request(reward::kUnlockAllLevels);
}
void S::UnlockAllInventory() {
  request(reward::kUnlockAllInventory);
}
void S::UnlockAllGame() {
  request(reward::kUnlockAllGame);
}

void S::popup(const std::string& text, const std::string& caption) {
  setText(RewardedPopupText, text);
  setText(RewardedPopupButtonText, caption);
  // Hide, then show: the popup's own effects start over.
  if (RewardedPopup) {
    RewardedPopup->setActive(false);
    RewardedPopup->setActive(true);
  }
}

// The amount appears in the payment and again inside the text, so both must be changed together.
void S::_Get2000Coins() {
  rewards::giveCoinsOnAd(2000);
  popup("2000 DOLLARS REWARD RECIEVED", "CLAIM");
}

// Counts the video just watched, then either pays or reports how many are left. For the second
// pack (3 videos, 15000 coins), a stored count of 1 becomes 2 and the popup says 1 more is needed;
// a stored 2 becomes 3, which pays and puts the counter back to 0.
void S::goldPack(const std::string& key, int needed, int coins) {
  int c = count(key) + 1;
  const std::string amount = std::to_string(coins);
  // Compares with >= so that a stored count already past the target still pays and resets.
  if (c >= needed) {
    PreferenceStore::SetInt(key, 0);
    rewards::giveCoinsOnAd(coins);
    popup(amount + " DOLLARS REWARD RECIEVED", "CLAIM");
    // The two buttons are alternatives: a finished pack offers OK, an unfinished one offers
    // another video.
    show(watchAgainBtn, false);
    show(OKbtn, true);
  } else {
    PreferenceStore::SetInt(key, c);
    popup("ONLY <color=#ffa800>" + std::to_string(needed - c) + "</color> WATCH VIDEO GET " +
              amount + " DOLLARS",
          "OK");
    show(watchAgainBtn, true);
    show(OKbtn, false);
  }
  // Comes after the counter is stored, because the texts are read back from PreferenceStore.
  SetTextTimesWatched();
}

// The video counts passed by these three wrappers are repeated as "/2", "/3" and "/4" in
// SetTextTimesWatched.
void S::_Gold1() {
  goldPack(Gold1TimeWatched, 2, 6000);
}
void S::_Gold2() {
  goldPack(Gold2TimeWatched, 3, 15000);
}
void S::_Gold3() {
  goldPack(Gold3TimeWatched, 4, 25000);
}

// The index selects the messages and the unlock calls together: 0 for levels, 1 for vehicles, 2
// for both. It must stay within 0 to 2, as it indexes the arrays unchecked. Unlike a gold pack,
// the counter is stored before the branch and not reset, so the full game offer with 7 stored
// moves to 8 and unlocks, and a further grant would store 9 and run the unlock again.
void S::unlockOffer(const std::string& key, int needed, int which) {
  int c = count(key) + 1;
  PreferenceStore::SetInt(key, c);
  static const char* kDone[] = {"ALL LEVELS UNLOCKED", "ALL INVENTORY UNLOCKED",
                                "FULL GAME UNLOCKED"};
  // Each text begins with the closing tag for the colour opened just before the remaining count in
  // the popup call below.
  static const char* kMore[] = {"</color> WATCH VIDEO UNLOCK ALL LEVELS",
                                "</color> WATCH VIDEO UNLOCK ALL TUK TUKS",
                                "</color> WATCH VIDEO GET UNLOCK FULL GAME"};
  if (c >= needed) {
    const std::string why = std::string("store: ") + kDone[which];
    if (which == 0) {
      rewards::callOn("MainManager", "UnlockAllLevels", {}, why);
    } else if (which == 1) {
      rewards::callOn("GarageManager", "UnlockAllVehicles", {}, why);
    } else {
      // The full game is granted as two separate operations on two managers; neither call depends
      // on the result of the other.
      rewards::callOn("GarageManager", "UnlockAllVehicles", {}, why);
      rewards::callOn("MainManager", "UnlockAllLevels", {}, why);
    }
    popup(kDone[which], "CLAIM");
    show(watchAgainBtn, false);
    show(OKbtn, true);
    // Runs before the texts and buttons are refreshed because it may raise the inventory counter
    // to 6, which both of them read.
    checkUnlockButtons();
  } else {
    popup("ONLY <color=#ffa800>" + std::to_string(needed - c) + kMore[which], "OK");
    show(watchAgainBtn, true);
    show(OKbtn, false);
  }
  SetTextTimesWatched();
  SetButtons();
  // Needed a second time: SetButtons works from counters alone and may just have enabled an offer
  // whose goods are owned.
  checkUnlockButtons();
}

void S::_UnlockAllLevels() {
  unlockOffer(UnlockAllLevelsTimesWatched, 5, 0);
}
void S::_UnlockAllInventory() {
  unlockOffer(UnlockAllInventoryTimesWatched, 5, 1);
}
void S::_UnlockAllGame() {
  unlockOffer(UnlockAllGameTimesWatched, 8, 2);
}

// The totals after the slash are fixed text and have to match the video counts passed to goldPack
// and unlockOffer.
void S::SetTextTimesWatched() {
  setText(Gold1TimesWatchedText, std::to_string(count(Gold1TimeWatched)) + "/2");
  setText(Gold2TimesWatchedText, std::to_string(count(Gold2TimeWatched)) + "/3");
  setText(Gold3TimesWatchedText, std::to_string(count(Gold3TimeWatched)) + "/4");
  setText(UnlockAllLevelsText, std::to_string(count(UnlockAllLevelsTimesWatched)) + "/5");
  setText(UnlockAllInventoryText, std::to_string(count(UnlockAllInventoryTimesWatched)) + "/5");
  setText(UnlockAllGameText, std::to_string(count(UnlockAllGameTimesWatched)) + "/8");
}

void S::SetButtons() {
  int L = count(UnlockAllLevelsTimesWatched);
  int I = count(UnlockAllInventoryTimesWatched);
  int G = count(UnlockAllGameTimesWatched);
  if (UnlockAllLevelsButton) UnlockAllLevelsButton->interactable = L <= 4 && G <= 7;
  if (UnlockAllInventoryButton) UnlockAllInventoryButton->interactable = I <= 4 && G <= 7;
  if (UnlockAllGameButton) UnlockAllGameButton->interactable = G <= 7 && !(I >= 5 && L >= 5);
}

void S::ClosePopup() {
  show(RewardedPopup, false);
}

void S::WatchAgain() {
  ClosePopup();
  // The range test rejects the initial 0, when no offer has been requested yet, and other types
  // written through the reflected field. It relies on the store's reward types being consecutive
  // numbers.
  if (lastOffer >= reward::kGet2000Coins && lastOffer <= reward::kUnlockAllGame) request(lastOffer);
}

// Exposes both halves of each offer by name: the plain operation asks for a video, the underscore
// one performs the grant at once.
void S::reflect(engine::TypeBuilder<S>& t) {
  t.staticField("Gold1TimeWatched", &S::Gold1TimeWatched)
      .staticField("Gold2TimeWatched", &S::Gold2TimeWatched)
      .staticField("Gold3TimeWatched", &S::Gold3TimeWatched)
      .staticField("UnlockAllLevelsTimesWatched", &S::UnlockAllLevelsTimesWatched)
      .staticField("UnlockAllInventoryTimesWatched", &S::UnlockAllInventoryTimesWatched)
      .staticField("UnlockAllGameTimesWatched", &S::UnlockAllGameTimesWatched)
      .field("RewardedPopup", &S::RewardedPopup)
      .field("RewardedPopupText", &S::RewardedPopupText)
      .field("RewardedPopupButtonText", &S::RewardedPopupButtonText)
      .field("watchAgainBtn", &S::watchAgainBtn)
      .field("OKbtn", &S::OKbtn)
      .field("Gold1TimesWatchedText", &S::Gold1TimesWatchedText)
      .field("Gold2TimesWatchedText", &S::Gold2TimesWatchedText)
      .field("Gold3TimesWatchedText", &S::Gold3TimesWatchedText)
      .field("UnlockAllLevelsText", &S::UnlockAllLevelsText)
      .field("UnlockAllInventoryText", &S::UnlockAllInventoryText)
      .field("UnlockAllGameText", &S::UnlockAllGameText)
      .field("UnlockAllLevelsButton", &S::UnlockAllLevelsButton)
      .field("UnlockAllInventoryButton", &S::UnlockAllInventoryButton)
      .field("UnlockAllGameButton", &S::UnlockAllGameButton)
      .field("lastOffer", &S::lastOffer)
      .op("Get2000Coins", &S::Get2000Coins)
      .op("Gold1", &S::Gold1)
      .op("Gold2", &S::Gold2)
      .op("Gold3", &S::Gold3)
      .op("UnlockAllLevels", &S::UnlockAllLevels)
      .op("UnlockAllInventory", &S::UnlockAllInventory)
      .op("UnlockAllGame", &S::UnlockAllGame)
      .op("_Get2000Coins", &S::_Get2000Coins)
      .op("_Gold1", &S::_Gold1)
      .op("_Gold2", &S::_Gold2)
      .op("_Gold3", &S::_Gold3)
      .op("_UnlockAllLevels", &S::_UnlockAllLevels)
      .op("_UnlockAllInventory", &S::_UnlockAllInventory)
      .op("_UnlockAllGame", &S::_UnlockAllGame)
      .op("SetTextTimesWatched", &S::SetTextTimesWatched)
      .op("SetButtons", &S::SetButtons)
      .op("ClosePopup", &S::ClosePopup)
      .op("WatchAgain", &S::WatchAgain);
}

static engine::TypeRegistrar<S> regStoreRewardedController("StoreRewardedController", &S::reflect);

// --- UnlockButtonsChecker --------------------------------------------------------------------

UnlockButtonsChecker::UnlockButtonsChecker() {
  setHooks(0);
}

// The flag belongs to the object, so hiding and showing it again does not repeat the check; later
// checks come from the store through instance.
void UnlockButtonsChecker::OnEnable() {
  if (checkedOnce_) return;
  checkedOnce_ = true;
  instance = this;
  CheckUnlockButtons();
}

void UnlockButtonsChecker::OnDestroy() {
  engine::releaseInstance(instance, this);
}

// Finds the garage by type name and reads its list through reflection, so this class needs no
// GarageManager header. The list is converted to JSON just to count it. A missing field, a value
// that is not an array or an empty array falls back to vehicleCount, as does a missing garage.
int UnlockButtonsChecker::vehicles() const {
  engine::Engine* e = engine::Engine::current();
  engine::Component* g = e ? e->findComponentByTypeName("GarageManager", true) : nullptr;
  if (g && !g->destroyed() && g->type()) {
    if (const engine::FieldInfo* f = g->type()->field("Vehicles")) {
      nlohmann::json j = f->write(g);
      if (j.is_array() && !j.empty()) return static_cast<int>(j.size());
    }
  }
  return vehicleCount;
}

namespace {
// Makes the button unresponsive but leaves the object active, so the offer remains visible. A null
// object or one without a Button is ignored.
void disable(engine::GameObject* o) {
  if (!o) return;
  if (auto* b = o->getComponent<engine::Button>()) b->interactable = false;
}
}  // namespace

// Recounts ownership from stored keys on each call and only ever disables; enabling is left to
// SetButtons.
void UnlockButtonsChecker::CheckUnlockButtons() {
  const int V = vehicles();
  truckInteger = 0;
  // Vehicle keys are numbered from 1 up to and including V, and a stored 1 counts as owned.
  for (int i = 1; i <= V; ++i)
    if (PreferenceStore::GetInt(keys::vehicleLockKey(i)) == 1) ++truckInteger;
  if (truckInteger >= V) {
    // 6 lies past the 5 videos the inventory offer needs, so SetButtons also keeps that offer off
    // from now on. With 5 vehicles, this takes all five keys set to 1; four leave the counter
    // alone.
    PreferenceStore::SetInt(keys::kUnlockAllInventoryTimesWatched, 6);
    PreferenceStore::SetInt(keys::kUnlockAllVehicle, 1);
    disable(unlockallTruckByAd);
  }
  // The stored flag closes the vehicle offer by itself, even when the count above fell short.
  if (PreferenceStore::GetInt(keys::kUnlockAllVehicle) == 1) disable(unlockallTruckByAd);
  // Both level counters have to reach at least 59; one alone leaves the levels offer open.
  bool allLevels = PreferenceStore::GetInt(keys::kUnlockedLevels) > 58 &&
                   PreferenceStore::GetInt(keys::kTimeUnlockedLevels) > 58;
  if (allLevels) disable(unlockallLevelByAd);
  // Relies on the fresh count rather than the stored flag, so the full game offer stays open here
  // until each vehicle key is set.
  if (allLevels && truckInteger >= V) disable(unlockFullGameByAd);
}

void UnlockButtonsChecker::reflect(engine::TypeBuilder<UnlockButtonsChecker>& t) {
  using U = UnlockButtonsChecker;
  t.field("unlockallTruckByAd", &U::unlockallTruckByAd)
      .field("unlockallLevelByAd", &U::unlockallLevelByAd)
      .field("unlockFullGameByAd", &U::unlockFullGameByAd)
      .field("truckInteger", &U::truckInteger)
      .field("vehicleCount", &U::vehicleCount)
      .op("CheckUnlockButtons", &U::CheckUnlockButtons);
}

static engine::TypeRegistrar<UnlockButtonsChecker> regUnlockButtonsChecker(
    "UnlockButtonsChecker", &UnlockButtonsChecker::reflect);
