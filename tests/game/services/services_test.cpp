/*
 * Checks how long the service singletons live and how scripts reach them by name. A component
 * stores itself in its class's static pointer when it is created, and on destruction it may clear
 * that pointer only if it still points to itself. Removal is completed by a frame, so the tests
 * run one before they look at the pointers.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/reward_types.h"
#include "game/services/ads_manager.h"
#include "game/services/reward_index.h"
#include "game/services/version_code.h"
#include "platform/engine/registry.h"
#include "tests/game/game_fixture.h"

namespace {

class ServicesTest : public game_testing::GameTest {
 protected:
  ~ServicesTest() override { AdsManager::rewardType = 0; }

  // Each load of scene 0 builds one ad manager, as the splash scene does.
  void installSplashSource() {
    // The callback captures the fixture in order to count loads, so the fixture has to outlive the
    // engine's use of it.
    engine_->setSceneSource([this](int, engine::Engine& e, std::string*) {
      e.createObject("AdsManager")->addComponent<AdsManager>();
      ++loads;
      return true;
    });
  }
  // Shows that the second load really built another manager, without which the survival test would
  // prove nothing.
  int loads = 0;
};

TEST_F(ServicesTest, AdManagerSurvivesSceneLoadsAndASecondCopyDestroysItself) {
  installSplashSource();
  ASSERT_TRUE(engine_->loadSceneNow(0));
  AdsManager* first = AdsManager::Instance;
  ASSERT_NE(first, nullptr);
  // Persistence is what carries the first manager through the next scene load.
  EXPECT_TRUE(first->gameObject().persistent());

  ASSERT_TRUE(engine_->loadSceneNow(0));  // the splash again
  // The second copy has asked for its own destruction; this frame carries it out.
  runFrames(1);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(AdsManager::Instance, first);
  EXPECT_EQ(engine_->findObjectsOfType<AdsManager>(true).size(), 1u);
}

TEST_F(ServicesTest, ManagersClearTheirStaticOnlyWhenItNamesThem) {
  auto* ads = make("Ads")->addComponent<AdsManager>();
  auto* funnelA = make("FunnelA")->addComponent<VersionCode>();
  auto* funnelB = make("FunnelB")->addComponent<VersionCode>();
  auto* bonus = make("Bonus")->addComponent<RewardIndex>();
  EXPECT_EQ(AdsManager::Instance, ads);
  // VersionCode hands its pointer to the newest instance, unlike AdsManager, which keeps the
  // first.
  EXPECT_EQ(VersionCode::instance, funnelB);  // the last one created
  EXPECT_EQ(RewardIndex::instance, bonus);
  EXPECT_EQ(bonus->RewardValue, 0);

  // The pointer names funnelB at this point. Clearing it without a comparison would cut off a
  // component that is still alive.
  engine_->destroy(&funnelA->gameObject());
  runFrames(1);
  EXPECT_EQ(VersionCode::instance, funnelB);
  engine_->destroy(&funnelB->gameObject());
  engine_->destroy(&ads->gameObject());
  engine_->destroy(&bonus->gameObject());
  runFrames(1);
  EXPECT_EQ(VersionCode::instance, nullptr);
  EXPECT_EQ(AdsManager::Instance, nullptr);
  EXPECT_EQ(RewardIndex::instance, nullptr);
}

TEST_F(ServicesTest, EveryOperationCanBeBoundByName) {
  auto* ads = make("Ads")->addComponent<AdsManager>();
  auto* funnel = make("Funnel")->addComponent<VersionCode>();
  struct Call {
    engine::Component* target;
    const char* op;
    engine::OpArg arg;
  };
  // Empty braces mean no argument, while the level operations take a level number. An operation
  // renamed in C++ but not in its registration fails here.
  const Call calls[] = {
      {ads, "ShowSmallBanner", {}},  {ads, "HideSmallBanner", {}},
      {ads, "ShowLargeBanner", {}},  {ads, "HideLargeBanner", {}},
      {ads, "ShowInterstitial", {}}, {ads, "ShowRewardedAd", {}},
      {funnel, "GamePlayStart", {}}, {funnel, "ClassicLevelStart", 3},
      {funnel, "TimeLevelStart", 2}, {funnel, "ClassicLevelEnd", 3},
      {funnel, "TimeLevelEnd", 2},   {funnel, "Pause", {}},
      {funnel, "Home", {}},          {funnel, "Restart", {}},
      {funnel, "rateUs", {}},
  };
  for (const Call& c : calls) {
    std::string error;
    // Checks that the name is found and the argument accepted, not what the operation does.
    EXPECT_TRUE(engine::callOp(*c.target, c.op, c.arg, &error)) << c.op << ": " << error;
  }
}

TEST_F(ServicesTest, RewardTypeIsAStaticFieldScriptsCanSet) {
  auto* ads = make("Ads")->addComponent<AdsManager>();
  const engine::FieldInfo* f = ads->type()->field("rewardType");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isStatic);
  AdsManager::rewardType = reward::kSkipLevel;
  // Despite its name, write reads the field here. The value was set through C++ just before, so
  // getting 13 back shows that scripts and code share one variable.
  EXPECT_EQ(f->write(ads), 13);
}

}  // namespace
