// Takings against the target, clearing and failing, the bonus, the skip and the next level.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/core/keys.h"
#include "game/services/ads_manager.h"
#include "platform/engine/device.h"
#include "platform/engine/prefs.h"
#include "tests/game/level/level_fixture.h"

namespace {

using engine::PreferenceStore;

// Adds a quick way into a running level. Tests that replace engine_ within a loop start over with
// new objects, but the preference store lives on, so they write again the stored values they
// depend on.
class LevelOutcomeTest : public game_testing::LevelTest {
 protected:
  // A level that has started and lifted its cover, at `level` of classic mode.
  void start(int level = 1, std::vector<int> targets = {100, 180, 260}) {
    // Stored before build() so that the manager finds it when it starts.
    PreferenceStore::SetInt("CurrentLevel", level);
    build(std::move(targets));
    // Just long enough for the opening cover to be gone before a test acts.
    runFor(2.1);
  }
};

TEST_F(LevelOutcomeTest, PaymentAdvancesTextAndBarAndTellsWhetherTheTargetIsMet) {
  struct Case {
    int target, before, fare;
    bool met;
    float fill;
    const char* text;
  };
  // Reaching the target exactly counts as met: 440 + 60 gives 500/500. Going over it fills the bar
  // to 1.0 and no further, while the text still shows the true sum, 450 + 60 = 510.
  for (Case c : {Case{500, 450, 60, true, 1.0f, "TARGET: 510/500"},
                 Case{500, 440, 60, true, 1.0f, "TARGET: 500/500"},
                 Case{500, 100, 150, false, 0.5f, "TARGET: 250/500"},
                 Case{500, 0, 0, false, 0.0f, "TARGET: 0/500"}}) {
    SCOPED_TRACE(c.text);
    // Each case needs its own target, which is fixed when the manager is built, so the whole scene
    // is made anew.
    engine_ = std::make_unique<engine::Engine>();
    start(1, {c.target});
    lm->TodaysPayments = c.before;
    EXPECT_EQ(lm->RecivePaymentAndCheckTarget(c.fare), c.met);
    EXPECT_EQ(lm->LevelTargetText->text, c.text);
    // The bar fills over one second, so it is read just after that.
    runFor(1.05);
    EXPECT_NEAR(lm->LevelTargetFillBar->fillAmount(), c.fill, 1e-4);
  }
}

// A target of 0 or below is met by anything: the bar is full, never NaN or infinite.
TEST_F(LevelOutcomeTest, TargetOfZeroOrLessGivesAFullBar) {
  // A plain division would give 0/0, not a number, for the first target and an empty bar for the
  // negative ones, so a full bar needs these targets to be handled apart.
  for (int target : {0, -1, INT_MIN}) {
    SCOPED_TRACE(target);
    engine_ = std::make_unique<engine::Engine>();
    start(1, {target});
    EXPECT_TRUE(lm->RecivePaymentAndCheckTarget(0));
    runFor(1.05);
    float fill = lm->LevelTargetFillBar->fillAmount();
    EXPECT_TRUE(std::isfinite(fill));
    EXPECT_FLOAT_EQ(fill, 1.0f);
  }
}

TEST_F(LevelOutcomeTest, TakingsNeverWrapRound) {
  start();
  // Adding 100 would pass the largest int by 95. The sum has to stop at the limit, and it must
  // still count as meeting the target of 100 instead of turning negative.
  lm->TodaysPayments = INT_MAX - 5;
  EXPECT_TRUE(lm->RecivePaymentAndCheckTarget(100));
  EXPECT_EQ(lm->TodaysPayments, INT_MAX);
}

TEST_F(LevelOutcomeTest, PaymentEffectsEndWhenTheBarHasFilled) {
  start();
  lm->FareRecieved->setActive(true);
  lm->RecivePaymentAndCheckTarget(30);
  // Still within the one second fill, so the fare panel has to be up. The later check comes at 1.6
  // s, just after the 1.5 s that fill and shrink take together.
  runFor(0.9);
  EXPECT_TRUE(lm->FareRecieved->activeSelf());
  runFor(0.7);  // 1 s fill, then 0.5 s shrink
  EXPECT_FALSE(lm->FareRecieved->activeSelf());
  EXPECT_NEAR(lm->FareRecieved->transform().localScale().x, 0, 1e-4);
}

TEST_F(LevelOutcomeTest, CoinsSaturateAtTheIntMaximum) {
  struct Case {
    int stored, added, expected;
    bool warns;
  };
  // The warning is tied to coins being lost, not to reaching the limit: INT_MAX - 10 plus 10 lands
  // exactly on the maximum and stays silent, while adding 100 is cut off and warns.
  for (Case c : {Case{100, 510, 610, false}, Case{INT_MAX - 10, 100, INT_MAX, true},
                 Case{INT_MAX, INT_MAX, INT_MAX, true}, Case{INT_MAX - 10, 10, INT_MAX, false}}) {
    SCOPED_TRACE(c.stored);
    // Without this, the warning of an earlier case would still be found in a later one.
    log_.clear();
    PreferenceStore::SetInt("Coins", c.stored);
    // One manager serves all the cases. The balance is rewritten in the store before each call, so
    // GiveCoins has to work from the stored value and not from one it remembers.
    if (!lm) start();
    lm->GiveCoins(c.added);
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), c.expected);
    EXPECT_EQ(warned("coin balance"), c.warns);
  }
}

// Level 2 is also the newest unlocked one, so clearing it opens level 3, and the takings of 510
// join the 40 coins already stored to make 550. All this happens at once; only the clear panel
// waits.
TEST_F(LevelOutcomeTest, ClearPaysTheTakingsUnlocksAndShowsTheClearPanelThreeSecondsLater) {
  PreferenceStore::SetInt("UnlockedLevels", 2);
  PreferenceStore::SetInt("Coins", 40);
  start(2);
  lm->TodaysPayments = 510;
  lm->LevelClear();
  EXPECT_TRUE(lm->CongratulationsPanel->activeSelf());
  EXPECT_FALSE(lm->DrivingCanvas->activeSelf());
  EXPECT_FALSE(lm->canFail);
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 550);
  EXPECT_EQ(PreferenceStore::GetInt("UnlockedLevels"), 3);
  // Comes down from the fixture's 2000, which leaves next to nothing of the world for the camera
  // to draw.
  EXPECT_FLOAT_EQ(lm->vehicleCam->farClipPlane, 1);
  // Together with the 0.2 s below, this brackets the three second delay: no panel at 2.9 s, the
  // panel at 3.1 s.
  runFor(2.9);
  EXPECT_FALSE(lm->LevelClearPanel->activeSelf());
  runFor(0.2);
  EXPECT_TRUE(lm->LevelClearPanel->activeSelf());
  EXPECT_FALSE(lm->GameplayPanel->activeSelf());
  // The panel shows what this level earned, not the new balance of 550.
  EXPECT_EQ(lm->LC_RewardText->text, "510");
  EXPECT_FALSE(player->activeSelf());
}

// Only clearing the newest unlocked level unlocks the next one, in each mode's own key.
TEST_F(LevelOutcomeTest, UnlockingFollowsTheNewestLevelOfTheMode) {
  struct Case {
    int mode, level, unlocked, expected;
    const char* key;
  };
  // With level 3 of 3 cleared the count goes to 4, but replaying level 2 leaves it at 3. The last
  // two cases repeat this for mode 2 under its own key.
  for (Case c : {Case{1, 3, 3, 4, "UnlockedLevels"}, Case{1, 2, 3, 3, "UnlockedLevels"},
                 Case{2, 1, 1, 2, "TimeUnlockedLevels"}, Case{2, 1, 2, 2, "TimeUnlockedLevels"}}) {
    SCOPED_TRACE(std::string(c.key) + " level " + std::to_string(c.level));
    engine_ = std::make_unique<engine::Engine>();
    // Mode, level and unlock count are written out here because start() stores only the classic
    // level.
    PreferenceStore::SetInt("Mode", c.mode);
    PreferenceStore::SetInt(c.mode == 1 ? "CurrentLevel" : "CurrentTimeLevel", c.level);
    PreferenceStore::SetInt(c.key, c.unlocked);
    build();
    runFor(2.1);
    lm->LevelClear();
    EXPECT_EQ(PreferenceStore::GetInt(c.key), c.expected);
  }
}

TEST_F(LevelOutcomeTest, FirstTimePanelsShowAtTheFirstClearEverOnly) {
  start();
  lm->LevelClear();
  for (engine::GameObject* p : lm->FirstTimePanels) EXPECT_TRUE(p->activeSelf());
  // The fallback of 1 differs from the expected 0, so this passes only if the flag was really
  // written. On the next line the fallback of 7 comes back because nothing was stored under that
  // key.
  EXPECT_EQ(PreferenceStore::GetInt("FirstTimeGameplay", 1), 0);
  EXPECT_EQ(PreferenceStore::GetInt("FirstTime", 7), 7);  // the menu's flag is another key
  lm->LevelClear();
  for (engine::GameObject* p : lm->FirstTimePanels) EXPECT_FALSE(p->activeSelf());
}

// Failing turns canClear off and clearing turns canFail off, so whichever comes first shuts the
// other out. Both orders are tried, the second on a new engine.
TEST_F(LevelOutcomeTest, OnlyTheFirstOfClearAndFailTakesEffect) {
  start();
  lm->TodaysPayments = 120;
  lm->LevelFailed();
  EXPECT_TRUE(lm->LevelFailPanel->activeSelf());
  EXPECT_FALSE(lm->GameplayPanel->activeSelf());
  EXPECT_FALSE(lm->VehicleAudioRoot->activeSelf());
  EXPECT_FALSE(lm->canClear);
  lm->LevelClear();
  EXPECT_FALSE(lm->CongratulationsPanel->activeSelf());
  // The 120 taken before the failure are not paid out.
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 0);
  EXPECT_EQ(PreferenceStore::GetInt("UnlockedLevels", 1), 1);
  // The first-time step runs even so.
  EXPECT_TRUE(lm->FirstTimePanels[0]->activeSelf());
  // Waits past the three second delay, in case the refused clear had still queued its panel.
  runFor(3.5);
  EXPECT_FALSE(lm->LevelClearPanel->activeSelf());

  engine_ = std::make_unique<engine::Engine>();
  start();
  lm->LevelClear();
  lm->LevelFailed();
  EXPECT_FALSE(lm->LevelFailPanel->activeSelf());
  // Still true, which shows the refused failure changed nothing.
  EXPECT_TRUE(lm->canClear);
}

TEST_F(LevelOutcomeTest, BonusPaysRewardValueTimesTwoHundredOnTop) {
  struct Case {
    bool withIndex;
    int rewardValue, coins;
    const char* shown;
  };
  // 510 + 3 x 200 = 1110 and 510 + 2 x 200 = 910. With no RewardIndex in the scene the bonus is 0
  // and the takings stay at 510.
  for (Case c :
       {Case{true, 3, 1110, "1110"}, Case{true, 2, 910, "910"}, Case{false, 0, 510, "510"}}) {
    SCOPED_TRACE(c.shown);
    // A new engine also drops the RewardIndex of the case before, which the last case relies on.
    engine_ = std::make_unique<engine::Engine>();
    PreferenceStore::SetInt("Coins", 0);
    start();
    if (c.withIndex) make("RewardIndex")->addComponent<RewardIndex>()->RewardValue = c.rewardValue;
    lm->TodaysPayments = 510;
    lm->LevelClear();
    // The bonus comes in two steps: this call notes the kind of reward and disables the button,
    // and _Get2XReward pays once the video has been watched.
    lm->Get2XReward();
    EXPECT_EQ(AdsManager::rewardType, 3);
    EXPECT_FALSE(lm->DoubleLevelbutton->interactable);
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 510);  // nothing until the video is watched
    lm->_Get2XReward();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), c.coins);
    EXPECT_EQ(lm->LC_RewardText->text, c.shown);
    EXPECT_EQ(lm->doubleRewardPanelText->text, std::string("+") + c.shown);
    EXPECT_FALSE(lm->rewardPanel->activeSelf());
    EXPECT_TRUE(lm->DoubleRewardReceivedPanel->activeSelf());
  }
}

TEST_F(LevelOutcomeTest, SkipUnlocksStoresTheNextLevelAndReloadsFourSecondsLater) {
  PreferenceStore::SetInt("Mode", 2);
  PreferenceStore::SetInt("CurrentTimeLevel", 2);
  PreferenceStore::SetInt("TimeUnlockedLevels", 2);
  // This load goes through the recording source as well, so it is loads[0] and the reload after
  // the skip is loads[1].
  ASSERT_TRUE(engine_->loadSceneNow(3));  // the skip reloads whatever scene is active
  build();
  runFor(2.1);
  lm->LevelFailed();
  lm->SkipLevel();
  EXPECT_EQ(AdsManager::rewardType, 13);
  EXPECT_EQ(PreferenceStore::GetInt("CurrentTimeLevel"), 2);  // only the video moves on
  double pressed = engine_->time().realtimeSinceStartup();
  // Stands in for the end of the video. Only now do the level and the unlock count go from 2 to 3,
  // under the keys of mode 2, while the classic level and the coins stay as they were.
  lm->_SkipLevel();
  EXPECT_EQ(PreferenceStore::GetInt("CurrentTimeLevel"), 3);
  EXPECT_EQ(PreferenceStore::GetInt("TimeUnlockedLevels"), 3);
  EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel", 1), 1);
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 0);
  EXPECT_TRUE(lm->LoadingPanel->activeSelf());
  runFor(4.1);
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].first, 3);
  EXPECT_NEAR(loads[1].second - pressed, 4.0, 0.05);
}

// Moving on to levels 7, 9, 11... shows an interstitial on the way; other levels do not.
TEST_F(LevelOutcomeTest, NextLevelStoresItAndShowsAnInterstitialOnOddLevelsFromSeven) {
  struct Case {
    int from;
    bool ad;
  };
  // What counts is the level moved to: 6 leads to 7 and 8 leads to 9, which show the ad; 7 leads
  // to 8, which is even; 2 leads to 3, which is odd but below seven.
  for (Case c : {Case{6, true}, Case{7, false}, Case{2, false}, Case{8, true}}) {
    SCOPED_TRACE(c.from);
    engine_ = std::make_unique<engine::Engine>();
    loads.clear();
    // The new engine does not have the source installed by the fixture, so the recording one is
    // set again.
    engine_->setSceneSource([this](int index, engine::Engine& e, std::string*) {
      loads.push_back({index, e.time().realtimeSinceStartup()});
      return true;
    });
    // Forced on so that the result does not depend on the network of the machine running the test.
    engine::Device::overrideInternet(true);
    // Ten levels, so that even the move from 8 to 9 has a level to go to.
    start(c.from, std::vector<int>(10, 100));
    lm->LoadingAd_Panel->setActive(false);
    lm->LevelClear();
    // Lets the clear panel appear first, since the check after NextLevel expects it to be closed
    // again.
    runFor(3.2);
    double pressed = engine_->time().realtimeSinceStartup();
    lm->NextLevel();
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), c.from + 1);
    EXPECT_EQ(lm->CurrentLevel, c.from + 1);
    EXPECT_FALSE(lm->LevelClearPanel->activeSelf());
    EXPECT_TRUE(lm->LoadingPanel->activeSelf());
    runFor(3.1);
    EXPECT_EQ(lm->LoadingAd_Panel->activeSelf(), c.ad);
    // Brings the wait to 9.1 s, just past the load due nine seconds after the press. The timing is
    // the same with and without an ad.
    runFor(6.0);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].first, 3);
    EXPECT_NEAR(loads[0].second - pressed, 9.0, 0.05);
  }
}

}  // namespace
