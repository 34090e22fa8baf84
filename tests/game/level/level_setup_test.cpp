// Level start-up, the loading cover, the clock and the pause / home / restart controls.
#include <gtest/gtest.h>

#include "game/core/keys.h"
#include "platform/engine/device.h"
#include "platform/engine/prefs.h"
#include "tests/game/level/level_fixture.h"

namespace {

using engine::PreferenceStore;

// Adds nothing to the shared fixture. A test stores its preferences and may still change the
// tables between build() and the first runFrames(), because the level is set up during that first
// frame.
class LevelSetupTest : public game_testing::LevelTest {};

// No preference is stored before build(), so every value checked here comes from the defaults for
// missing keys.
TEST_F(LevelSetupTest, FreshInstallBuildsClassicLevelOneAtItsSpawnPoint) {
  build();
  runFrames(1);
  EXPECT_EQ(lm->CurrentLevel, 1);
  EXPECT_EQ(lm->CurrentLevelText->text, "LVL: 1");
  EXPECT_EQ(lm->LevelTargetText->text, "TARGET: 0/100");
  EXPECT_EQ(shownLevel(), 1);
  for (engine::Text* t : lm->currentLevels) EXPECT_EQ(t->text, "1");
  // The spawn point stands at x 10, while a player that was never placed stays at x 0, as the
  // unknown-mode test shows.
  EXPECT_FLOAT_EQ(player->transform().position().x, 10);
  EXPECT_NEAR(player->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_TRUE(lm->canClear);
  EXPECT_TRUE(lm->canFail);
  // Only the start-up test of this flag exists; it is written once.
  EXPECT_EQ(PreferenceStore::GetInt(keys::kFirstTime_Gameplay, 7), 0);
  // Level 1 of three has a level after it, so the next buttons stay up.
  for (engine::GameObject* b : lm->NextButtons) EXPECT_TRUE(b->activeSelf());
}

// Each mode reads its own current level and keeps its own tables.
TEST_F(LevelSetupTest, TimeModeReadsItsOwnLevelAndTables) {
  PreferenceStore::SetInt("Mode", 2);
  // The classic level differs from the time level on purpose: reading the wrong key would give
  // level 3 instead of 2.
  PreferenceStore::SetInt("CurrentLevel", 3);
  PreferenceStore::SetInt("CurrentTimeLevel", 2);
  build();
  // Move the tables into the mode slots, as the shipped scene holds them.
  lm->TimeLevels = lm->Levels;
  lm->TimeLevelsSpawnPoints = lm->LevelsSpawnPoints;
  lm->TimeLevelsRidesParent = lm->LevelsRidesParent;
  // These targets differ from the classic ones. Level 2 takes entry 1 of the list, which gives the
  // 170 expected below.
  lm->TimeLevelsFareTarget = {90, 170, 250};
  // One object fills all three classic tables. It must end up hidden, since its mode is not the
  // one being played.
  engine::GameObject* classic = make("ClassicLevel");
  lm->ClassicLevels = {classic};
  lm->ClassicLevelsSpawnPoints = {classic};
  lm->ClassicLevelsRidesParent = {classic};
  lm->ClassicLevelsFareTarget = {100};
  // With the general tables emptied after the copy, level 2 and its target can only come from the
  // time mode's tables.
  lm->Levels.clear();
  lm->LevelsFareTarget.clear();
  runFrames(1);
  EXPECT_EQ(lm->CurrentLevel, 2);
  EXPECT_EQ(lm->LevelTargetText->text, "TARGET: 0/170");
  EXPECT_EQ(shownLevel(), 2);
  EXPECT_FALSE(classic->activeSelf());
}

// A mode that is neither of the two leaves texts, level objects and player exactly as the scene
// holds them.
TEST_F(LevelSetupTest, UnknownModeBuildsNothing) {
  PreferenceStore::SetInt("Mode", 3);
  build();
  // Written after build() and before the first frame, so finding it unchanged shows that the
  // set-up never wrote a level label.
  lm->CurrentLevelText->text = "as in the scene";
  runFrames(1);
  EXPECT_EQ(lm->CurrentLevelText->text, "as in the scene");
  EXPECT_EQ(lm->LevelTargetText->text, "");
  EXPECT_EQ(shownLevel(), -1);  // all three still shown as the scene holds them
  EXPECT_FLOAT_EQ(player->transform().position().x, 0);
}

// A stored level outside the tables (a skip on the last level, an edited save) plays the
// nearest level that exists, with a warning, instead of reading past the tables.
TEST_F(LevelSetupTest, StoredLevelOutsideTheTablesPlaysTheNearestLevel) {
  struct Case {
    int stored;
    int played;
  };
  // Levels run from 1 to 3, so 0 and 4 are the first values outside on each side. The integer
  // limits would expose arithmetic that overflows before the value is brought into range.
  for (Case c : {Case{0, 1}, Case{-5, 1}, Case{4, 3}, Case{INT_MAX, 3}, Case{INT_MIN, 1}}) {
    SCOPED_TRACE(c.stored);
    engine_ = std::make_unique<engine::Engine>();
    // The log is emptied for each case, so that a warning from the case before cannot satisfy the
    // check below.
    log_.clear();
    PreferenceStore::SetInt("CurrentLevel", c.stored);
    build();
    runFrames(1);
    EXPECT_EQ(lm->CurrentLevel, c.played);
    EXPECT_EQ(shownLevel(), c.played);
    EXPECT_EQ(lm->CurrentLevelText->text, "LVL: " + std::to_string(c.played));
    EXPECT_EQ(lm->LevelTargetText->text,
              "TARGET: 0/" + std::to_string(lm->LevelsFareTarget[c.played - 1]));
    EXPECT_TRUE(warned("outside 1..3"));
    // The buttons follow the level played, not the stored one: a stored 4 plays level 3 and hides
    // them, a stored 0 plays level 1 and keeps them.
    EXPECT_EQ(lm->NextButtons[0]->activeSelf(), c.played != 3);
  }
}

// A stored 3 is the last valid level, so the buttons go without the warning that a stored 4
// brings.
TEST_F(LevelSetupTest, LastLevelHidesEveryNextButton) {
  PreferenceStore::SetInt("CurrentLevel", 3);
  build();
  runFrames(1);
  for (engine::GameObject* b : lm->NextButtons) EXPECT_FALSE(b->activeSelf());
  EXPECT_FALSE(warned("outside"));
}

TEST_F(LevelSetupTest, MemoryDecidesFrameRatePropsAndShadows) {
  struct Case {
    int mb;
    int fps;
    bool props;
    engine::QualitySettings::Shadows shadows;
  };
  using S = engine::QualitySettings::Shadows;
  // The limit lies between 4096 and 4097 MB: exactly 4096 still gets 30 frames per second, no
  // props and no shadows.
  for (Case c : {Case{4096, 30, false, S::Off}, Case{4097, 60, true, S::HardOnly},
                 Case{1024, 30, false, S::Off}}) {
    SCOPED_TRACE(c.mb);
    engine_ = std::make_unique<engine::Engine>();
    // The memory size has to be set before the level starts, because the quality choice is already
    // made when the first frame ends.
    engine::Device::overrideMemory(c.mb);
    build();
    runFrames(1);
    EXPECT_EQ(engine_->time().targetFrameRate(), c.fps);
    EXPECT_EQ(lm->Props->activeSelf(), c.props);
    EXPECT_EQ(engine_->quality().shadows, c.shadows);
  }
}

// The cover at 0 s, the pause panel gone and the tutorial decided at 1.5 s, the cover lifted
// at 2 s, all on real time.
TEST_F(LevelSetupTest, LoadingCoverLiftsOnRealTime) {
  build();
  runFrames(1);
  EXPECT_TRUE(lm->InLoadingPanel->activeSelf());
  EXPECT_TRUE(lm->PausePanel->activeSelf());
  EXPECT_FALSE(lm->LevelClearPanel->activeSelf());
  EXPECT_FALSE(lm->LevelFailPanel->activeSelf());
  engine_->time().setTimeScale(0);  // real-time delays go on regardless
  // The waits straddle each moment: 1.45 s is just short of 1.5 s, 1.55 s is just past it, and
  // 2.05 s is just past 2 s.
  runFor(1.45);
  EXPECT_TRUE(lm->PausePanel->activeSelf());
  runFor(0.1);
  EXPECT_FALSE(lm->PausePanel->activeSelf());
  EXPECT_TRUE(lm->TutorialInfoPanel->activeSelf());
  EXPECT_TRUE(lm->InLoadingPanel->activeSelf());
  runFor(0.5);
  EXPECT_FALSE(lm->InLoadingPanel->activeSelf());
}

TEST_F(LevelSetupTest, TutorialShowsOnlyUntilTheFirstClear) {
  // A stored 0 suppresses the tutorial, while a missing key, as in the test before, shows it. The
  // 2.1 s wait passes the moment when the panel would have appeared.
  PreferenceStore::SetInt("FirstTimeGameplay", 0);
  build();
  runFor(2.1);
  EXPECT_FALSE(lm->TutorialInfoPanel->activeSelf());
}

TEST_F(LevelSetupTest, ClosingTheTutorialPlaysEffectSeven) {
  build();
  soundManager();
  runFor(1.6);
  ASSERT_TRUE(lm->TutorialInfoPanel->activeSelf());
  // Cleared once the panel is up, so the history compared below holds only what closing it played.
  engine::clearAudioHistory();
  lm->DisableTutorialInfoPanel();
  EXPECT_FALSE(lm->TutorialInfoPanel->activeSelf());
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"effect7"});
}

TEST_F(LevelSetupTest, ClockShowsWholeSecondsAndStandsStillInPause) {
  build();
  runFrames(1);
  // The clock starts at 59.96 s and one frame of 0.02 s brings it to about 59.98 s. It still reads
  // 59 because the seconds are cut off, not rounded.
  lm->timeTookFloat = 59.98f - 0.02f;
  runFrames(1, 0.02);
  EXPECT_EQ(lm->timeTook->text, "59 s");
  lm->Pause();
  float before = lm->timeTookFloat;
  runFor(5);
  // Paused time still creeps at a millionth of its speed: 5 s add about 0.000005 s, well inside
  // the tolerance. The 0.1 s after Resume() then carries the clock past 60.
  EXPECT_NEAR(lm->timeTookFloat, before, 1e-3);
  EXPECT_EQ(lm->timeTook->text, "59 s");
  lm->Resume();
  runFor(0.1);
  EXPECT_EQ(lm->timeTook->text, "60 s");
}

TEST_F(LevelSetupTest, PauseCoversTheWorldAndResumeBringsItBack) {
  build();
  // The loading sequence must finish first, because it hides the pause panel at 1.5 s and would
  // close the one that Pause() opens.
  runFor(2.1);
  lm->Pause();
  EXPECT_FLOAT_EQ(engine_->time().timeScale(), 0.000001f);
  EXPECT_TRUE(lm->PausePanel->activeSelf());
  EXPECT_FLOAT_EQ(lm->vehicleCam->farClipPlane, 1);
  EXPECT_FALSE(lm->SoundAndMusic->activeSelf());
  EXPECT_FALSE(lm->VehicleAudioRoot->activeSelf());
  lm->Resume();
  EXPECT_FLOAT_EQ(engine_->time().timeScale(), 1);
  EXPECT_FALSE(lm->PausePanel->activeSelf());
  EXPECT_FLOAT_EQ(lm->vehicleCam->farClipPlane, 2000);
  EXPECT_TRUE(lm->SoundAndMusic->activeSelf());
  EXPECT_TRUE(lm->VehicleAudioRoot->activeSelf());
}

// The vehicle audio object is optional: Pause(), Resume() and Home() must each get past a null
// one. Reaching the end is the whole check.
TEST_F(LevelSetupTest, PauseAndResumeWithoutVehicleAudioSkipIt) {
  build();
  lm->VehicleAudioRoot = nullptr;
  runFor(2.1);
  lm->Pause();
  lm->Resume();
  lm->Home();
  SUCCEED();
}

// Online, the "LOADING AD" cover shows at once, the interstitial comes 1.5 s later although
// the game is paused, and the cover goes 0.125 s after that. Offline nothing is covered.
TEST_F(LevelSetupTest, PauseShowsTheAdCoverOnRealTimeWhenOnline) {
  engine::Device::overrideInternet(true);
  build();
  runFor(2.1);
  lm->Pause();
  runFrames(1);
  EXPECT_TRUE(lm->LoadingAd_Panel->activeSelf());
  EXPECT_EQ(lm->LoadingAd_PanelText->text, "LOADING AD");
  // The total is now a little over 1.55 s, between the ad at 1.5 s and the end of the cover at
  // 1.625 s. The next 0.15 s passes that end.
  runFor(1.55);
  EXPECT_TRUE(lm->LoadingAd_Panel->activeSelf());
  runFor(0.15);
  EXPECT_FALSE(lm->LoadingAd_Panel->activeSelf());
}

TEST_F(LevelSetupTest, PauseOfflineShowsNoAdCover) {
  engine::Device::overrideInternet(false);
  build();
  // Hidden by hand first, so that finding it hidden after the pause does not depend on how the
  // fixture built it.
  lm->LoadingAd_Panel->setActive(false);
  runFor(2.1);
  lm->Pause();
  runFor(2);
  EXPECT_FALSE(lm->LoadingAd_Panel->activeSelf());
  EXPECT_EQ(lm->LoadingAd_PanelText->text, "");
}

TEST_F(LevelSetupTest, HomeAndRestartLoadTheirSceneNineSecondsLater) {
  struct Case {
    bool home;
    int scene;
    float timeScaleAfter;
  };
  for (Case c : {Case{true, 1, 1.0f}, Case{false, 3, 0.000001f}}) {
    SCOPED_TRACE(c.scene);
    engine_ = std::make_unique<engine::Engine>();
    loads.clear();
    // Records the index and real time of each load instead of building a scene. It belongs to one
    // engine, so it must be set again after each replacement.
    engine_->setSceneSource([this](int index, engine::Engine& e, std::string*) {
      loads.push_back({index, e.time().realtimeSinceStartup()});
      return true;
    });
    build();
    runFor(2.1);
    lm->Pause();
    double pressed = engine_->time().realtimeSinceStartup();
    if (c.home) {
      lm->Home();
    } else {
      lm->Restart();
    }
    // Home brings the time back at once; restart leaves it to the reloaded scene.
    EXPECT_FLOAT_EQ(engine_->time().timeScale(), c.timeScaleAfter);
    EXPECT_TRUE(lm->LoadingPanel->activeSelf());
    EXPECT_FALSE(lm->VehicleAudioRoot->activeSelf());
    // The load is due at 9 s: nothing may have come by 8.9 s, and exactly one by 9.1 s. In the
    // restart case time is still almost stopped, so the delay has to count real time.
    runFor(8.9);
    EXPECT_TRUE(loads.empty());
    runFor(0.2);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].first, c.scene);
    EXPECT_NEAR(loads[0].second - pressed, 9.0, 0.05);
  }
}

TEST_F(LevelSetupTest, BlackFadeHidesItselfAfterTwoPointSixSeconds) {
  build();
  runFor(2.1);
  lm->BlackFade_In_and_Out();
  EXPECT_TRUE(lm->BlackFade->gameObject().activeSelf());
  // The fade is opaque near 0.65 s. At 2.5 s the image is still active, and at 2.7 s it has been
  // switched off with its alpha back at 0.
  runFor(0.65);
  EXPECT_NEAR(lm->BlackFade->color.a, 1, 0.05);
  runFor(1.85);
  EXPECT_TRUE(lm->BlackFade->gameObject().activeSelf());
  runFor(0.2);
  EXPECT_FALSE(lm->BlackFade->gameObject().activeSelf());
  EXPECT_NEAR(lm->BlackFade->color.a, 0, 1e-4);
}

TEST_F(LevelSetupTest, RateUsOpensTheStorePageOfThisApp) {
  engine::Device::setHeadless(true);
  // The identifier must come back as the id in the opened address, which shows that the address is
  // put together at run time.
  engine::Device::setPackageIdentifier("com.example.tuktuk");
  build();
  runFrames(1);
  lm->_OnCustomRate();
  ASSERT_EQ(engine::Device::recordedUrls().size(), 1u);
  EXPECT_EQ(engine::Device::recordedUrls()[0],
            "https://play.google.com/store/apps/details?id=com.example.tuktuk");
}

}  // namespace
