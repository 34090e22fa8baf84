// How the daily-rewards and prize-wheel packages reach the game: they pay coins through the
// main menu and ask for their rewarded videos through the ad manager.
#include "game/core/keys.h"
#include "game/core/reward_types.h"
#include "game/services/ads_manager.h"
#include "game/services/reward_dispatch.h"
#include "platform/daily_rewards/daily_rewards.h"
#include "platform/engine/prefs.h"
#include "platform/prize_wheel/prize_wheel.h"

namespace {

void requestVideo(int type) {
  AdsManager::rewardType = type;
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd();
}

struct Glue {
  Glue() {
    daily_rewards::DailyRewards::payCoins() = [](int amount) { rewards::giveCoinsOnSpin(amount); };
    daily_rewards::DailyRewards::requestAdvanceVideo() = [] {
      requestVideo(reward::kAdvanceDailyReward);
    };
    prize_wheel::PrizeWheel::payCoins() = [](int amount) { rewards::giveCoinsOnSpin(amount); };
    prize_wheel::PrizeWheel::coinBalance() = [] {
      return engine::PreferenceStore::GetInt(keys::kCoins, keys::defaults::kCoins);
    };
    prize_wheel::PrizeWheel::requestSpinVideo() = [] { requestVideo(reward::kSpinWheel); };
  }
} glue;

}  // namespace
