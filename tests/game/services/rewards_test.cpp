/*
 * Checks what players are paid and what is recorded about it: store videos and their counters,
 * coin grants near the 32-bit limit, missing grant targets, promotion links, the daily-reward
 * calendar and the launch analytics. A finished video is imitated by setting
 * AdsManager::rewardType and calling rewards::grant, which hands over to whichever component is in
 * the scene; results are read back from the preferences, the popup and the buttons. The scenes are
 * built by hand and need one frame for their start-up before a grant is made. The link, calendar
 * and version rules are plain functions tested without a scene.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "game/core/keys.h"
#include "game/core/reward_types.h"
#include "game/menus/main_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/promotion.h"
#include "game/services/reward_dispatch.h"
#include "game/services/reward_index.h"
#include "game/services/store_rewarded_controller.h"
#include "game/services/version_code.h"
#include "platform/analytics/analytics.h"
#include "platform/daily_rewards/daily_rewards.h"
#include "platform/prize_wheel/prize_wheel.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::PreferenceStore;

// The store with its popup, counters and unlock buttons, in a scene without the menu's
// managers (coins then go straight into "Coins").
class StoreTest : public game_testing::GameTest {
 protected:
  // Builds only the objects the store and the checker refer to. The popup starts inactive, so
  // finding it active later proves that a grant opened it.
  StoreTest() {
    auto text = [&](const char* n) { return make(n)->addComponent<engine::Text>(); };
    auto button = [&](const char* n) {
      auto* o = make(n);
      o->addComponent<engine::Button>();
      return o;
    };
    levels = button("Levels");
    inventory = button("Inventory");
    game = button("Game");
    popup = make("Popup");
    popup->setActive(false);
    store = make("Store")->addComponent<StoreRewardedController>();
    store->RewardedPopup = popup;
    store->RewardedPopupText = text("PopupText");
    store->RewardedPopupButtonText = text("PopupCaption");
    store->watchAgainBtn = make("WatchAgain");
    store->OKbtn = make("OK");
    store->Gold1TimesWatchedText = text("G1");
    store->UnlockAllLevelsText = text("L");
    store->UnlockAllInventoryText = text("I");
    store->UnlockAllGameText = text("G");
    store->UnlockAllLevelsButton = levels->getComponent<engine::Button>();
    store->UnlockAllInventoryButton = inventory->getComponent<engine::Button>();
    store->UnlockAllGameButton = game->getComponent<engine::Button>();
    // The checker gets the same three button objects as the store. Both set the same interactable
    // flags, so the order in which they run decides what the player sees.
    checker = make("Checker")->addComponent<UnlockButtonsChecker>();
    checker->unlockallLevelByAd = levels;
    checker->unlockallTruckByAd = inventory;
    checker->unlockFullGameByAd = game;
  }
  // rewardType is static, so a value left by a grant would otherwise carry over into the next
  // test.
  ~StoreTest() override { AdsManager::rewardType = 0; }
  bool on(engine::GameObject* o) { return o->getComponent<engine::Button>()->interactable; }
  std::string popupText() { return store->RewardedPopupText->text; }

  engine::GameObject *levels, *inventory, *game, *popup;
  StoreRewardedController* store;
  UnlockButtonsChecker* checker;
};

// counterAfter is the stored number of videos after the last one, and key is empty for an offer
// that keeps no counter. coins is the whole balance, since the player starts with none.
struct VideoCase {
  std::string name;
  friend void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
  int type;
  int videos;
  std::string key;
  int counterAfter;
  std::string lastPopup;
  int coins;
};

class StoreVideos : public StoreTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(StoreVideos, CountAndPayOnTheLastVideo) {
  const VideoCase& c = GetParam();
  runFrames(1);
  for (int i = 0; i < c.videos; ++i) {
    // The static type and the argument are both set afresh for each video, so no round depends on
    // what the previous grant left in rewardType.
    AdsManager::rewardType = c.type;
    EXPECT_TRUE(rewards::grant(c.type));
  }
  if (!c.key.empty()) {
    EXPECT_EQ(PreferenceStore::GetInt(c.key), c.counterAfter);
  }
  EXPECT_EQ(popupText(), c.lastPopup);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(PreferenceStore::GetInt(keys::kCoins), c.coins);
}

// The popup shows the videos still needed: pack 6000 takes 2, so one video leaves 2 - 1 = 1; pack
// 25000 takes 4, so three leave 1; the full game takes 8, so one leaves 7. A coin pack's counter
// goes back to 0 when it pays, so it can be earned again, while the unlock-all-levels counter
// stays at 5 once the levels are unlocked.
INSTANTIATE_TEST_SUITE_P(
    Offers, StoreVideos,
    ::testing::Values(
        VideoCase{"Coins2000", reward::kGet2000Coins, 1, "", 0, "2000 DOLLARS REWARD RECIEVED", 2000},
        VideoCase{"Pack6000FirstVideo", reward::kGold1, 1, keys::kGold1TimesWatched, 1,
                  "ONLY <color=#ffa800>1</color> WATCH VIDEO GET 6000 DOLLARS", 0},
        VideoCase{"Pack6000SecondVideoPays", reward::kGold1, 2, keys::kGold1TimesWatched, 0,
                  "6000 DOLLARS REWARD RECIEVED", 6000},
        VideoCase{"Pack25000ThreeOfFour", reward::kGold3, 3, keys::kGold3TimesWatched, 3,
                  "ONLY <color=#ffa800>1</color> WATCH VIDEO GET 25000 DOLLARS", 0},
        VideoCase{"FourTypeNineVideosOnlyCount", reward::kUnlockAllLevels, 4,
                  keys::kUnlockAllLevelsTimesWatched, 4,
                  "ONLY <color=#ffa800>1</color> WATCH VIDEO UNLOCK ALL LEVELS", 0},
        VideoCase{"FiveTypeNineVideosUnlock", reward::kUnlockAllLevels, 5,
                  keys::kUnlockAllLevelsTimesWatched, 5, "ALL LEVELS UNLOCKED", 0},
        VideoCase{"FullGameFirstVideo", reward::kUnlockAllGame, 1, keys::kUnlockAllGameTimesWatched,
                  1, "ONLY <color=#ffa800>7</color> WATCH VIDEO GET UNLOCK FULL GAME", 0}),
    [](const auto& i) { return i.param.name; });

// The counter texts and the button states are set during start-up, so they are read only after the
// first frame.
TEST_F(StoreTest, FreshInstallShowsZeroCountersAndEnabledOffers) {
  runFrames(1);
  EXPECT_EQ(store->Gold1TimesWatchedText->text, "0/2");
  EXPECT_EQ(store->UnlockAllGameText->text, "0/8");
  EXPECT_TRUE(on(levels));
  EXPECT_TRUE(on(inventory));
  EXPECT_TRUE(on(game));
}

// The chosen start-up order: the counters' rule first, then the ownership check, so a player
// who reached 59 levels in both modes by play sees the unlock-all-levels offer disabled.
TEST_F(StoreTest, StartUpEndsWithTheOwnershipCheck) {
  // The two modes keep their unlocked levels under separate keys, and both are filled here so that
  // nothing is left for the levels offer to unlock. No video has been counted, so the video
  // counter alone would leave the button enabled.
  PreferenceStore::SetInt(keys::kUnlockedLevels, 59);
  PreferenceStore::SetInt(keys::kTimeUnlockedLevels, 59);
  runFrames(1);
  EXPECT_FALSE(on(levels));
  EXPECT_TRUE(on(game)) << "vehicles are not all owned";
  // A later SetButtons (after a video) does not enable it again.
  rewards::grant(reward::kUnlockAllInventory);
  EXPECT_FALSE(on(levels));
}

// Ownership is stored per vehicle, and locks 1 to 5 are set here as if each had been obtained in
// play. Start-up then writes 6 to the video counter, one more than the 5 videos the offer needs,
// so the text reads "6/5" and the offer counts as finished without a video having been watched.
TEST_F(StoreTest, OwningEveryVehicleStoresSixAndDisablesTheVehiclesOffer) {
  for (int i = 1; i <= 5; ++i) PreferenceStore::SetInt(keys::vehicleLockKey(i), 1);
  runFrames(1);
  EXPECT_EQ(PreferenceStore::GetInt(keys::kUnlockAllInventoryTimesWatched), 6);
  EXPECT_EQ(PreferenceStore::GetInt(keys::kUnlockAllVehicle), 1);
  EXPECT_EQ(store->UnlockAllInventoryText->text, "6/5");
  EXPECT_FALSE(on(inventory));
}

// One reward type asked for in a scene without its target. The warning names the component that
// was missed, and is empty for types that are turned down silently.
struct TargetCase {
  std::string name;
  friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }
  int type;
  bool granted;
  std::string warning;  // "" for none
};

// Every way coins are granted, near the 32-bit limit: through the main menu (a video's 5000,
// the daily reward and the wheel, which pay through it, and the store's packs) and straight
// into the store when no menu is there. The balance is held at the limit, never wrapped.
struct GrantCase {
  std::string name;
  friend void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }
  bool withMenu;
  int stored;
  // The way the coins are granted, as a function without arguments, so the same test body covers
  // videos, store packs, the daily reward and the wheel. stored is the balance before the call and
  // expected the balance after it.
  std::function<void()> grant;
  int expected;
};

class CoinGrants : public StoreTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(CoinGrants, HoldAtTheLimitInsteadOfWrapping) {
  const GrantCase& c = GetParam();
  runFrames(1);
  // Added after the first frame: its start-up needs the whole menu, the grant only itself.
  if (c.withMenu) make("MainMenu")->addComponent<MainManager>();
  // Written after the menu has been added, so the starting balance is exactly this value whatever
  // adding it did.
  PreferenceStore::SetInt(keys::kCoins, c.stored);
  c.grant();
  EXPECT_EQ(PreferenceStore::GetInt(keys::kCoins), c.expected);
  // The warning is expected only when something was cut off. INT_MAX - 6000 plus 6000 lands
  // exactly on the limit and must stay silent, while INT_MAX - 5999 plus 6000 is one too many and
  // must warn. A new row that reaches the limit exactly from another balance would need its own
  // exception here.
  EXPECT_EQ(warned("coin balance held at 2147483647"), c.expected == INT_MAX &&
                                                           c.stored != INT_MAX - 6000);
}

void videoCoins() {
  AdsManager::rewardType = reward::kGet2000Coins;
  rewards::grant(reward::kGet2000Coins);
}
// The pack pays on its second video, so one call has to grant twice; the first only raises the
// counter.
void pack6000() {
  for (int video = 0; video < 2; ++video) {
    AdsManager::rewardType = reward::kGold1;
    rewards::grant(reward::kGold1);
  }
}
void menuVideo() {
  rewards::giveCoinsOnAd(5000);
}
// payCoins() returns the function that does the paying. Calling it directly tests the payment
// without the calendar, which would decide the amount and whether a claim is due.
void dailyReward() {
  daily_rewards::DailyRewards::payCoins()(5000);
}
// As with the daily reward, only the payment function is used, so no spin and no random prize is
// involved.
void wheel() {
  prize_wheel::PrizeWheel::payCoins()(5000);
}

// 2147480000 + 5000 is 1353 past the limit, and INT_MAX - 4999 + 5000 is past it by one, the
// smallest overflow. A balance already at INT_MAX stays there and still warns. The rows without
// the menu take the other path, where the coins go straight into the stored balance.
INSTANTIATE_TEST_SUITE_P(
    Limit, CoinGrants,
    ::testing::Values(GrantCase{"MenuVideoBelowTheLimitAddsExactly", true, 100, menuVideo, 5100},
                      GrantCase{"MenuVideoPastTheLimit", true, 2147480000, menuVideo, INT_MAX},
                      GrantCase{"DailyRewardPastTheLimit", true, INT_MAX - 1, dailyReward, INT_MAX},
                      GrantCase{"WheelPastTheLimit", true, INT_MAX - 4999, wheel, INT_MAX},
                      GrantCase{"WheelAtTheLimit", true, INT_MAX, wheel, INT_MAX},
                      GrantCase{"StorePackPastTheLimit", true, INT_MAX - 5999, pack6000, INT_MAX},
                      GrantCase{"StorePackExactlyToTheLimit", true, INT_MAX - 6000, pack6000,
                                INT_MAX},
                      GrantCase{"StoreCoinsWithoutTheMenu", false, INT_MAX - 1, videoCoins,
                                INT_MAX},
                      GrantCase{"WheelWithoutTheMenu", false, INT_MAX - 1, wheel, INT_MAX}),
    [](const auto& i) { return i.param.name; });

// Derives from the bare game fixture instead of StoreTest, because a store in the scene would be a
// valid target for some of the types.
class RewardTargets : public game_testing::GameTest,
                      public ::testing::WithParamInterface<TargetCase> {};

// A scene with none of the grant targets (the gameplay scene after WatchVedi0Ad, say): every
// type is skipped, with a warning naming what is missing; nothing is dereferenced.
TEST_P(RewardTargets, MissingTargetsAreSkippedWithAWarning) {
  EXPECT_EQ(rewards::grant(GetParam().type), GetParam().granted);
  if (GetParam().warning.empty()) {
    // A type that asks for nothing or lies outside the table must leave the log completely empty,
    // since no target was looked for.
    EXPECT_TRUE(log_.lines().empty());
  } else {
    EXPECT_TRUE(warned(GetParam().warning));
  }
}

// Type 0 means no reward was requested and 18 is past the table; both are refused without a
// warning. The other rows are valid types whose target is absent, so they return false as well but
// name what they looked for.
INSTANTIATE_TEST_SUITE_P(
    Types, RewardTargets,
    ::testing::Values(TargetCase{"NoneRequested", 0, false, ""},
                      TargetCase{"OutOfTable", 18, false, ""},
                      TargetCase{"VehicleWithoutGarage", 1, false, "no GarageManager._UnlockVehicle"},
                      TargetCase{"BonusWithoutLevel", 3, false, "no LevelManager._Get2XReward"},
                      TargetCase{"NextLevelWithoutMenu", 4, false, "no MainManager._UnlockNextLockedLevel"},
                      TargetCase{"StoreWithoutStore", 9, false, "no StoreRewardedController"},
                      TargetCase{"TimeLevelType14", 14, false, "no MainManager._UnlockNextTimeLockedLevel"},
                      TargetCase{"WheelWithoutWheel", 15, false, "no prize wheel"},
                      TargetCase{"DailyWithoutPanel", 16, false, "no daily-rewards panel"},
                      TargetCase{"GarageVideoWithoutGarage", 17, false, "no GarageManager._BuyVehicleWithAd"}),
    [](const auto& i) { return i.param.name; });

TEST_F(StoreTest, RewarderAdsHasNoRowsPastFourteen) {
  runFrames(1);
  auto* r = make("Rewarder")->addComponent<RewarderAds>();
  // AdFinished goes by the component's own option and not by the static type: the 2000 coins
  // arrive at once, where the pack in rewardType would only have counted its first video.
  r->option = reward::kGet2000Coins;
  AdsManager::rewardType = reward::kGold1;  // not looked at
  r->AdFinished();
  EXPECT_EQ(PreferenceStore::GetInt(keys::kCoins), 2000);
  // The panel is present, so the unchanged day offset below cannot be put down to a missing
  // target; this component simply does nothing for that option.
  auto* panel = make("Daily")->addComponent<daily_rewards::DailyRewards>();
  (void)panel;
  r->option = reward::kAdvanceDailyReward;
  r->AdFinished();
  EXPECT_EQ(PreferenceStore::GetInt("DailyRewardDayOffset", 0), 0);
}

struct LinkCase {
  std::string name;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
  std::string id;
  std::string link;
};

class PromotionLink : public ::testing::TestWithParam<LinkCase> {};

// Gives a foreign id and the game's own package name to linkFor and compares the complete result,
// so both the escaping and the order of the query keys are fixed.
TEST_P(PromotionLink, KeepsTheQueryKeys) {
  EXPECT_EQ(UTMCrossPromotionManager::linkFor("https://play.google.com", GetParam().id,
                                              "com.tuktuktown.game"),
            GetParam().link);
}

// The id is percent-encoded so that it stays a single value. Left as it is, "&" would start a
// second referrer key and "#" would cut off the rest of the query as a fragment; they become %26
// and %23, and a blank becomes %20. The "=" after utm_source is written %3D for the same reason:
// it belongs to the referrer's value.
INSTANTIATE_TEST_SUITE_P(
    Ids, PromotionLink,
    ::testing::Values(
        LinkCase{"OrdinaryPackageId", "com.maker.game",
                 "https://play.google.com/store/apps/details?id=com.maker.game&referrer=utm_source%3Dcom.tuktuktown.game"},
        LinkCase{"Ampersand", "a&referrer=x",
                 "https://play.google.com/store/apps/details?id=a%26referrer%3Dx&referrer=utm_source%3Dcom.tuktuktown.game"},
        LinkCase{"Hash", "app#frag",
                 "https://play.google.com/store/apps/details?id=app%23frag&referrer=utm_source%3Dcom.tuktuktown.game"},
        LinkCase{"Question", "q?id=evil",
                 "https://play.google.com/store/apps/details?id=q%3Fid%3Devil&referrer=utm_source%3Dcom.tuktuktown.game"},
        LinkCase{"Blank", "two words",
                 "https://play.google.com/store/apps/details?id=two%20words&referrer=utm_source%3Dcom.tuktuktown.game"}),
    [](const auto& i) { return i.param.name; });

TEST_F(StoreTest, OpenLinkUTMOpensTheStorePageOfTheOtherApp) {
  // In headless mode the opened address can be read back from recordedUrls.
  engine::Device::setHeadless(true);
  auto* p = make("Promo")->addComponent<UTMCrossPromotionManager>();
  p->OpenLinkUTM("com.maker.game");
  // Stops the test here if nothing was recorded, as reading element 0 of an empty list would be
  // undefined.
  ASSERT_EQ(engine::Device::recordedUrls().size(), 1u);
  EXPECT_EQ(engine::Device::recordedUrls()[0],
            "https://play.google.com/store/apps/details?id=com.maker.game&referrer=utm_source%3D" +
                engine::Device::packageIdentifier());
}

// steps is a small script played in order against one calendar state. paid holds one entry for
// each claim, 0 where it was refused; an advance adds no entry.
struct DayCase {
  std::string name;
  friend void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> steps;  // "claim@D" (device day D), "advance@D"
  std::vector<int> paid;           // per claim
};

class DailyCalendar : public ::testing::TestWithParam<DayCase> {};

TEST_P(DailyCalendar, PaysOncePerCalendarDay) {
  // A fresh state for each case, carried through all of its steps, since a claim's result depends
  // on the claims and advances before it.
  daily_rewards::State s;
  std::vector<int> paid;
  for (const auto& step : GetParam().steps) {
    auto at = step.find('@');
    int day = std::stoi(step.substr(at + 1));
    // Tests for the prefix "claim"; a step with any other word before the "@" is run as an
    // advance, so a misspelt claim would not be reported as such.
    if (step.rfind("claim", 0) == 0)
      paid.push_back(daily_rewards::Calendar::claim(s, day, daily_rewards::kDefaultAmounts));
    else
      daily_rewards::Calendar::advance(s, day);
  }
  EXPECT_EQ(paid, GetParam().paid);
}

// A day on or before the last claimed one pays nothing, so after a claim on day 100 turning the
// clock to 99 and back gives 0 twice, and day 101 pays the second amount, 200. An advance opens
// one further claim whatever the clock says: it pays 200 on day 100 again, or even on day 90.
// After the seventh amount, 2000, the cycle starts over at 100.
INSTANTIATE_TEST_SUITE_P(
    Days, DailyCalendar,
    ::testing::Values(
        DayCase{"OncePerDay", {"claim@100", "claim@100", "claim@101"}, {100, 0, 200}},
        DayCase{"ClockSetBackwards", {"claim@100", "claim@99", "claim@100", "claim@101"}, {100, 0, 0, 200}},
        DayCase{"AdvanceOpensTheNextDay", {"claim@100", "advance@100", "claim@100", "claim@100"}, {100, 200, 0}},
        DayCase{"AdvanceThenClockBack", {"claim@100", "advance@100", "claim@90"}, {100, 200}},
        DayCase{"SevenDaysCycle", {"claim@1", "claim@2", "claim@3", "claim@4", "claim@5", "claim@6", "claim@7", "claim@8"},
                {100, 200, 300, 500, 800, 1200, 2000, 100}}),
    [](const auto& i) { return i.param.name; });

struct CodeCase {
  std::string name;
  friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }
  std::string version;
  std::string suffix;
};

class VersionSuffix : public ::testing::TestWithParam<CodeCase> {};

// Runs the two steps together, text to number and number to suffix, because the suffix becomes
// part of the analytics event names.
TEST_P(VersionSuffix, IsTheVersionTimesTenInGeneralFormat) {
  EXPECT_EQ(VersionCode::suffix(VersionCode::codeOf(GetParam().version)), GetParam().suffix);
}

// "1.05" times ten keeps its fraction as "10.5", while "2.0" gives "20" without trailing zeros.
// "1.3-beta" is not read as 1.3: text that is not wholly a number gives "0".
INSTANTIATE_TEST_SUITE_P(Versions, VersionSuffix,
                         ::testing::Values(CodeCase{"OnePointThree", "1.3", "13"},
                                           CodeCase{"OnePointZeroFive", "1.05", "10.5"},
                                           CodeCase{"Two", "2.0", "20"},
                                           CodeCase{"NotANumber", "1.3-beta", "0"}),
                         [](const auto& i) { return i.param.name; });

class FunnelTest : public game_testing::GameTest {
 protected:
  // The journal belongs to a process-wide object, so it is emptied here; names() compares
  // everything in it, and an event from an earlier test would break the match.
  FunnelTest() {
    analytics::Analytics::get().reset();
    analytics::Analytics::get().open("");
  }
  ~FunnelTest() override { analytics::Analytics::get().reset(); }
  // Shortens each journal entry to its event name, with the second element of its "names" list
  // after a slash if there is one. An entry with fewer than two elements gives the name alone.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : analytics::Analytics::get().journal()) {
      auto j = nlohmann::json::parse(e.summary);
      std::string n = j["name"];
      if (j.contains("names") && j["names"].size() > 1) n += "/" + j["names"][1].get<std::string>();
      out.push_back(n);
    }
    return out;
  }
};

// The launch event comes from the component's start-up in the first frame, before Play is called,
// and carries the play count, here 1. V13 is the suffix that version 1.3 produces. The complete
// list is compared, so an extra event or another order fails: the second Play must add nothing.
TEST_F(FunnelTest, FirstLaunchCountsOneAndOneShotEventsGoOnce) {
  auto* f = make("Funnel")->addComponent<VersionCode>();
  runFrames(1);
  f->Play();
  f->Play();  // the garage opened twice
  f->ClassicLevelEnd(7);
  EXPECT_EQ(PreferenceStore::GetInt(keys::kPlayCount), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Splash_V13/count_1", "Gerage_V13",
                                                "GameEnd_V13/Level_7"}));
}

}  // namespace
