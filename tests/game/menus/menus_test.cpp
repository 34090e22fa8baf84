// The menus: the splash percentage, the level screen's refresh and chapter choice from the
// stored unlocked counts (including counts out of range), and the garage's browsing, buying
// and stored-vehicle checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/garage_manager.h"
#include "game/menus/main_manager.h"
#include "game/menus/splash_screen.h"
#include "game/services/ads_manager.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::GameObject;

// One slider fill from 0 to 1 and the label it must give. The name becomes part of the test's
// name.
struct PercentCase {
  const char* name;
  float fill;
  const char* text;
};
// GoogleTest finds this overload through the type's namespace and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.name; }

class SplashPercent : public testing::TestWithParam<PercentCase> {
};

// The eighths are exact in binary, so they give true ties: 0.125 is 12.5 and goes down to the even
// 12, 0.375 is 37.5 and goes up to the even 38. Rounding halves up would give 13 for the first.
TEST_P(SplashPercent, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(LoadingBar::percentFor(GetParam().fill), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Fills, SplashPercent,
                         testing::Values(PercentCase{"Empty", 0, "0 %"},
                                         PercentCase{"Half", 0.5f, "50 %"},
                                         PercentCase{"EighthRoundsDown", 0.125f, "12 %"},
                                         PercentCase{"ThreeEighthsRoundsUp", 0.375f, "38 %"},
                                         PercentCase{"Full", 1, "100 %"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level screen of three classic and three time levels on six pages per mode.
class LevelScreenTest : public game_testing::GameTest {
 protected:
  void SetUp() override {
    auto* canvas = make("Canvas");
    canvas->addComponent<engine::Canvas>();
    mm = canvas->addComponent<MainManager>();
    // Both modes get the same structure, pass 0 filling the classic members and pass 1 the time
    // members, so one set of expectations can serve either mode.
    for (int mode = 0; mode < 2; ++mode) {
      auto* group = canvas->createChild(mode ? "TimeLevels" : "ClassicLevels");
      auto& locks = mode ? mm->TimeLevelsLocks : mm->LevelsLocks;
      auto& btns = mode ? mm->timeLevelBtns : mm->levelBtns;
      auto& pages = mode ? mm->Timechapters : mm->chapters;
      // All six pages exist, but only the first holds levels. That lets page choice be tested with
      // counts far above the three levels in the tables.
      for (int c = 1; c <= 6; ++c) pages.push_back(group->createChild("Chapter_" + std::to_string(c)));
      for (int n = 1; n <= 3; ++n) {
        auto* b = pages[0]->createChild("Level_" + std::to_string(n));
        b->addComponent<engine::RectTransform>();
        b->addComponent<engine::Button>();
        btns.push_back(b);
        // A lock has the same position in its list as its button has in the button list, so entry
        // i of both means level i + 1.
        locks.push_back(pages[0]->createChild("Lock_" + std::to_string(n)));
      }
      auto* glow = group->createChild("Glow");
      glow->addComponent<engine::RectTransform>();
      (mode ? mm->levelToPlayGlowTimerMode : mm->levelToPlayGlow) = glow;
      auto* unlock = group->createChild("Unlock");
      (mode ? mm->UnlockNextTimeLockedLevelButton : mm->UnlockNextLockedLevelButton) =
          unlock->addComponent<engine::RectTransform>();
      (mode ? mm->NextTimeChapterButton : mm->NextChapterButton) = group->createChild("Next");
      (mode ? mm->PreviousTimeChapterButton : mm->PreviousChapterButton) = group->createChild("Prev");
      (mode ? mm->TimeLevels : mm->ClassicLevels) = group;
    }
    mm->Mode2Lock = canvas->createChild("Mode2Lock");
    auto* counter = canvas->createChild("Count")->addComponent<engine::Text>();
    mm->unlockedLevelsText = {counter};
  }
  std::string counter() const { return mm->unlockedLevelsText[0]->text; }
  MainManager* mm = nullptr;
};

// What the screen must show for one stored count. Level numbers here start at 1, which leaves 0
// free to mean that the glow or the unlock button is hidden.
struct UnlockCase {
  const char* name;
  int stored;
  int locksHidden;        // of the first three
  const char* counter;
  int glowOn;             // level whose button holds the glow; 0: glow hidden
  int unlockOn;           // level whose lock holds the unlock button; 0: hidden
  bool timeModeLocked;
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

// Joins the built screen with the case parameter, so each stored count starts on a new screen.
class LevelRefresh : public LevelScreenTest, public testing::WithParamInterface<UnlockCase> {
};

// With a stored 2, locks 1 and 2 are gone, the glow sits on button 2 as the newest open level, and
// the unlock button sits on lock 3 as the next one to open. With everything open there is no next
// level, so both disappear.
TEST_P(LevelRefresh, LocksGlowUnlockButtonAndCounterFollowTheStoredCount) {
  const UnlockCase& c = GetParam();
  engine::PreferenceStore::SetInt("UnlockedLevels", c.stored);
  // No frame runs before the checks that follow: locks, buttons, texts and parents must be right
  // as soon as the call returns.
  mm->UnlockLevels();
  for (int i = 0; i < 3; ++i) {
    bool hidden = i < c.locksHidden;
    EXPECT_EQ(!mm->LevelsLocks[i]->activeSelf(), hidden) << "lock " << i + 1;
    // A lock that is up keeps its level button from being pressed.
    EXPECT_EQ(mm->levelBtns[i]->getComponent<engine::Button>()->interactable, hidden)
        << "button " << i + 1;
  }
  EXPECT_EQ(counter(), c.counter);
  if (c.glowOn) {
    EXPECT_TRUE(mm->levelToPlayGlow->activeSelf());
    // The glow is one object moved from button to button, so its parent tells which level it
    // marks.
    EXPECT_EQ(mm->levelToPlayGlow->parent(), mm->levelBtns[c.glowOn - 1]);
  } else {
    EXPECT_FALSE(mm->levelToPlayGlow->activeSelf());
  }
  GameObject& unlock = mm->UnlockNextLockedLevelButton->gameObject();
  if (c.unlockOn) {
    EXPECT_TRUE(unlock.activeSelf());
    EXPECT_EQ(unlock.parent(), mm->LevelsLocks[c.unlockOn - 1]);
    runFor(0.6);  // the out-back tween settles on the lock
    EXPECT_NEAR(mm->UnlockNextLockedLevelButton->anchoredPosition.x, 0, 1e-4);
  } else {
    EXPECT_FALSE(unlock.activeSelf());
  }
  // Time mode opens with the second classic level: the lock is up for counts taken as 1 and gone
  // from 2 on.
  EXPECT_EQ(mm->Mode2Lock->activeSelf(), c.timeModeLocked);
  EXPECT_EQ(engine::PreferenceStore::GetInt("UnlockedLevels", 1), c.stored);  // never rewritten
}

// The counts lie inside, at and beyond the range 1 to 3. Finishing the last level can store 4,
// which must look the same as 3, and anything below 1 is shown as 1.
INSTANTIATE_TEST_SUITE_P(
    Counts, LevelRefresh,
    testing::Values(UnlockCase{"One", 1, 1, "1/3", 1, 2, true},
                    UnlockCase{"Two", 2, 2, "2/3", 2, 3, false},
                    UnlockCase{"AllLevels", 3, 3, "3/3", 0, 0, false},
                    UnlockCase{"OnePastTheLastAfterTheFinalClear", 4, 3, "3/3", 0, 0, false},
                    UnlockCase{"FarPastTheEnd", 51, 3, "3/3", 0, 0, false},
                    UnlockCase{"ZeroCountsAsOne", 0, 1, "1/3", 1, 2, true},
                    UnlockCase{"NegativeCountsAsOne", -7, 1, "1/3", 1, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One stored count, the page it must open, counted from 1, and which of the two paging buttons are
// left on that page.
struct ChapterCase {
  const char* name;
  int unlocked;
  int chapter;
  bool nextShown, previousShown;
};
void PrintTo(const ChapterCase& c, std::ostream* os) { *os << c.name; }

class ChapterChoice : public LevelScreenTest, public testing::WithParamInterface<ChapterCase> {
};

// The page follows the stored count even where it exceeds the level tables: 51 opens page 6,
// whereas cutting it to the three existing levels first would open page 1.
TEST_P(ChapterChoice, ThePageHoldingTheNewestLevelInBothModes) {
  const ChapterCase& c = GetParam();
  // The second pass runs on the screen the first one left, so the classic group, shown by then,
  // has to be hidden again for time mode.
  for (int mode : {1, 2}) {
    engine::PreferenceStore::SetInt(mode == 1 ? "UnlockedLevels" : "TimeUnlockedLevels", c.unlocked);
    mm->UnlockLevels();
    mm->UnlockTimeLevels();
    // Both next buttons are switched on beforehand, so one found hidden on page six was hidden by
    // SetChapters().
    mm->NextChapterButton->setActive(true);
    mm->NextTimeChapterButton->setActive(true);
    mm->SetChapters(mode);
    const auto& pages = mode == 1 ? mm->chapters : mm->Timechapters;
    int chapter = mode == 1 ? mm->currentChapter : mm->currentTimeChapter;
    EXPECT_EQ(chapter, c.chapter) << "mode " << mode;
    for (int p = 0; p < 6; ++p) EXPECT_EQ(pages[p]->activeSelf(), p == c.chapter - 1) << p;
    EXPECT_EQ((mode == 1 ? mm->NextChapterButton : mm->NextTimeChapterButton)->activeSelf(),
              c.nextShown);
    EXPECT_EQ((mode == 1 ? mm->PreviousChapterButton : mm->PreviousTimeChapterButton)->activeSelf(),
              c.previousShown);
    EXPECT_EQ(mm->ClassicLevels->activeSelf(), mode == 1);
    EXPECT_EQ(mm->TimeLevels->activeSelf(), mode == 2);
  }
}

// Pages change after every tenth level: 10 is the last on page 1 and 11 the first on page 2, while
// 51 and 60 are both ends of page 6.
INSTANTIATE_TEST_SUITE_P(
    Counts, ChapterChoice,
    testing::Values(ChapterCase{"Ten", 10, 1, true, false}, ChapterCase{"Eleven", 11, 2, true, true},
                    ChapterCase{"FiftyOne", 51, 6, false, true},
                    ChapterCase{"Sixty", 60, 6, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelScreenTest, PagingStopsAtBothEnds) {
  // The page number is set directly, so SetChapter() must run to bring the pages and buttons into
  // line with it.
  mm->currentChapter = 1;
  mm->SetChapter();
  // Five presses lead from page 1 to page 6. The other three press against the end and must
  // neither wrap around nor run past the list.
  for (int i = 0; i < 8; ++i) mm->_OnChapterNext();
  EXPECT_EQ(mm->currentChapter, 6);
  EXPECT_TRUE(mm->chapters[5]->activeSelf());
  for (int i = 0; i < 8; ++i) mm->_OnChapterPrevious();
  EXPECT_EQ(mm->currentChapter, 1);
  EXPECT_TRUE(mm->chapters[0]->activeSelf());
  EXPECT_FALSE(mm->PreviousChapterButton->activeSelf());
}

TEST_F(LevelScreenTest, RewardedUnlockFollowsTheModeChosenLast) {
  // A stored 0 is neither mode, so the unlock can only find its target through the _OnMode() calls
  // below.
  engine::PreferenceStore::SetInt("Mode", 0);
  mm->_OnMode(2);
  mm->_UnlockNextLockedLevel();
  // A missing count reads as 1 and the unlock raises it to 2, for the chosen mode alone. The
  // classic count must still be at its default.
  EXPECT_EQ(engine::PreferenceStore::GetInt("TimeUnlockedLevels", 1), 2);
  EXPECT_EQ(engine::PreferenceStore::GetInt("UnlockedLevels", 1), 1);
  mm->_OnMode(1);
  mm->_UnlockNextLockedLevel();
  EXPECT_EQ(engine::PreferenceStore::GetInt("UnlockedLevels", 1), 2);
  EXPECT_FALSE(mm->Mode2Lock->activeSelf());
  // Fills both modes whichever was chosen last, and stops at the number of levels, 3, not one past
  // it.
  mm->UnlockAllLevels();
  EXPECT_EQ(engine::PreferenceStore::GetInt("UnlockedLevels", 1), 3);
  EXPECT_EQ(engine::PreferenceStore::GetInt("TimeUnlockedLevels", 1), 3);
}

// A garage of five vehicles with prices for only four.
class GarageTest : public game_testing::GameTest {
 protected:
  void SetUp() override {
    mm = make("Menu")->addComponent<MainManager>();
    mm->NotEnoughCoinsPanel = make("NotEnough");
    mm->NotEnoughCoinsPanel->setActive(false);
    mm->coinsText = {make("Coins")->addComponent<engine::Text>()};
    auto* g = make("Garage");
    gm = g->addComponent<GarageManager>();
    // Every vehicle starts active here. The first frame of a test leaves one on display, which is
    // why the tests run a frame before they check anything.
    for (int n = 1; n <= 5; ++n) {
      std::string s = std::to_string(n);
      gm->Vehicles.push_back(make("TukTuk_" + s));
      gm->VehiclePanels.push_back(make("Panel_" + s));
      gm->VehicleLocks.push_back(make("Lock_" + s));
      gm->SelectVehicleButtons.push_back(make("Select_" + s));
    }
    gm->BuyByAdBtn = make("BuyByAd");
    // Vehicle n takes the price at n - 1, so the list ends with vehicle 4 and a lookup for vehicle
    // 5 would read past it.
    gm->VehiclePrices = {0, 1000, 2000, 3000};
  }
  // Returns the number of the one active vehicle, 0 for none and -1 for several. Once at -1 it
  // stays there, because -1 also counts as true in the test of the next active vehicle.
  int shownVehicle() const {
    int shown = 0;
    for (std::size_t i = 0; i < gm->Vehicles.size(); ++i)
      if (gm->Vehicles[i]->activeSelf()) shown = shown ? -1 : static_cast<int>(i) + 1;
    return shown;
  }
  MainManager* mm = nullptr;
  GarageManager* gm = nullptr;
};

TEST_F(GarageTest, BrowsingWrapsAroundBothWays) {
  runFrames(1);
  EXPECT_EQ(shownVehicle(), 1);
  // Each pair is a step and the vehicle it must lead to, continuing from the pair before: 1 back
  // wraps to 5, then 4, 5, and forward again to 1 and 2.
  std::vector<std::pair<int, int>> steps = {{-1, 5}, {-1, 4}, {1, 5}, {1, 1}, {1, 2}};
  for (auto [step, expect] : steps) {
    gm->ChangeVehicle(step);
    EXPECT_EQ(gm->currentVehicle, expect);
    EXPECT_EQ(shownVehicle(), expect);
    EXPECT_TRUE(gm->VehiclePanels[expect - 1]->activeSelf());
    // Vehicle 1 is owned from the start, so it is the one stop in this walk without the video
    // offer.
    EXPECT_EQ(gm->BuyByAdBtn->activeSelf(), expect != 1);
  }
}

// A purse, a vehicle to buy and the state afterwards. The not-enough panel is a separate field
// because a refused purchase does not always show it.
struct BuyCase {
  const char* name;
  int coins;
  int vehicle;
  bool bought;
  int coinsAfter;
  bool notEnoughShown;
};
void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class GarageBuy : public GarageTest, public testing::WithParamInterface<BuyCase> {
};

TEST_P(GarageBuy, ForCoins) {
  const BuyCase& c = GetParam();
  engine::PreferenceStore::SetInt("Coins", c.coins);
  runFrames(1);
  // Vehicle 1 is on display while another one is bought, so the lock and select button must be
  // updated for the number passed in.
  gm->BuyVehicle(c.vehicle);
  EXPECT_EQ(GarageManager::owned(c.vehicle), c.bought);
  EXPECT_EQ(engine::PreferenceStore::GetInt("Coins", 0), c.coinsAfter);
  EXPECT_EQ(mm->NotEnoughCoinsPanel->activeSelf(), c.notEnoughShown);
  EXPECT_EQ(gm->VehicleLocks[c.vehicle - 1]->activeSelf(), !c.bought);
  EXPECT_EQ(gm->SelectVehicleButtons[c.vehicle - 1]->activeSelf(), c.bought);
  if (c.bought) {
    EXPECT_EQ(mm->coinsText[0]->text, std::to_string(c.coinsAfter) + "/-");
  }
}

// Vehicle 3 costs 2000 and vehicle 2 costs 1000, so 2000 coins leave 0 and 5000 leave 4000.
// Vehicle 5 has no price: it is refused without the panel, since no number of coins would be
// enough.
INSTANTIATE_TEST_SUITE_P(
    Purchases, GarageBuy,
    testing::Values(BuyCase{"ExactlyEnoughLeavesZero", 2000, 3, true, 0, false},
                    BuyCase{"MoreThanEnough", 5000, 2, true, 4000, false},
                    BuyCase{"OneCoinShort", 999, 2, false, 999, true},
                    BuyCase{"NoPriceCannotBeBoughtForCoins", 100000, 5, false, 100000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GarageTest, NoPriceIsAWarningNotACrash) {
  runFrames(1);
  gm->BuyVehicle(5);
  EXPECT_TRUE(warned("vehicle 5 has no price"));
  // Numbers outside the list must return without touching the vehicle, lock or price lists, where
  // 0 would mean index -1.
  gm->BuyVehicle(0);
  gm->BuyVehicle(99);
  EXPECT_FALSE(GarageManager::owned(5));
}

TEST_F(GarageTest, VideoGrantUnlocksTheVehicleOnDisplayWhenItArrives) {
  runFrames(1);
  gm->ChangeVehicle(1);
  gm->ChangeVehicle(1);
  // The request is made with vehicle 3 on display, after two steps from vehicle 1.
  gm->BuyVehicleWithAd();
  EXPECT_EQ(AdsManager::rewardType, 17);
  gm->ChangeVehicle(1);  // the player browses on before the video ends
  // The grant is called by hand in place of a finished video. It looks up the vehicle on display
  // at that moment, which is 4 by now, so 3 stays locked.
  gm->_BuyVehicleWithAd();
  EXPECT_TRUE(GarageManager::owned(4));
  EXPECT_FALSE(GarageManager::owned(3));
  EXPECT_FALSE(gm->BuyByAdBtn->activeSelf());
}

struct StoredCase {
  const char* name;
  int stored;
  int shown;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class GarageStoredVehicle : public GarageTest, public testing::WithParamInterface<StoredCase> {
};

// The fallback to vehicle 1 changes only what is shown. The preference keeps its value, and the
// warning appears exactly when the two differ.
TEST_P(GarageStoredVehicle, OutsideTheListShowsVehicleOneAndKeepsTheStoredValue) {
  const StoredCase& c = GetParam();
  engine::PreferenceStore::SetInt("CurrentVehicle", c.stored);
  runFrames(1);
  EXPECT_EQ(gm->currentVehicle, c.shown);
  EXPECT_EQ(shownVehicle(), c.shown);
  EXPECT_EQ(engine::PreferenceStore::GetInt("CurrentVehicle", 1), c.stored);
  EXPECT_EQ(warned("stored CurrentVehicle"), c.shown != c.stored);
  EXPECT_TRUE(GarageManager::owned(1));
}

// Vehicle 5 is the last valid choice and 6 the first beyond the list. Zero and negatives would
// otherwise turn into negative indexes.
INSTANTIATE_TEST_SUITE_P(Stored, GarageStoredVehicle,
                         testing::Values(StoredCase{"Third", 3, 3}, StoredCase{"Last", 5, 5},
                                         StoredCase{"Zero", 0, 1}, StoredCase{"PastTheList", 6, 1},
                                         StoredCase{"Negative", -2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
