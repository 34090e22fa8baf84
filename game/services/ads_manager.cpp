#include "game/services/ads_manager.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

void AdsManager::Awake() {
  if (Instance && Instance != this && !Instance->destroyed()) {
    // The splash scene was entered again: the manager from the first visit keeps running.
    engine().destroy(&gameObject());
    return;
  }
  Instance = this;
  gameObject().setPersistent(true);
}

void AdsManager::OnDestroy() {
  engine::releaseInstance(Instance, this);
}

void AdsManager::ShowSmallBanner() {
  engine::log::debug("AdsManager: ShowSmallBanner");
}
void AdsManager::HideSmallBanner() {
  engine::log::debug("AdsManager: HideSmallBanner");
}
void AdsManager::ShowLargeBanner() {
  engine::log::debug("AdsManager: ShowLargeBanner");
}
void AdsManager::HideLargeBanner() {
  engine::log::debug("AdsManager: HideLargeBanner");
}
void AdsManager::ShowInterstitial() {
  engine::log::debug("AdsManager: ShowInterstitial");
}
void AdsManager::ShowRewardedAd() {
  engine::log::debug("AdsManager: ShowRewardedAd (reward type " + std::to_string(rewardType) + ")");
}

static engine::TypeRegistrar<AdsManager> regAdsManager("AdsManager", [](auto& t) {
  t.staticField("rewardType", &AdsManager::rewardType)
      .op("ShowSmallBanner", &AdsManager::ShowSmallBanner)
      .op("HideSmallBanner", &AdsManager::HideSmallBanner)
      .op("ShowLargeBanner", &AdsManager::ShowLargeBanner)
      .op("HideLargeBanner", &AdsManager::HideLargeBanner)
      .op("ShowInterstitial", &AdsManager::ShowInterstitial)
      .op("ShowRewardedAd", &AdsManager::ShowRewardedAd);
});
