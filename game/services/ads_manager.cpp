#include "game/services/ads_manager.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/device.h"
#include "platform/engine/prefs.h"
#include "game/core/keys.h"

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

namespace {
// The splash screen's bar group (LoadingBar.instance's `loadingBar`), found by type name so
// that the services do not depend on the menus.
engine::GameObject* splashBarGroup(engine::Engine& e) {
  engine::Component* bar = e.findComponentByTypeName("LoadingBar", true);
  if (!bar || !bar->type()) return nullptr;
  const engine::FieldInfo* f = bar->type()->field("loadingBar");
  return f ? f->target(bar, -1).object : nullptr;
}
void showBarGroup(engine::Engine& e, bool shown) {
  if (engine::GameObject* g = splashBarGroup(e)) g->setActive(shown);
}
}  // namespace

void AdsManager::initializeAd_showConsent() {
  if (engine::PreferenceStore::GetInt(keys::kConsent) != 0) {
    initializeAd();
    return;
  }
  Invoke("showConsent", 0);
}

void AdsManager::showConsent() {
  if (consentForm) consentForm->setActive(true);
  showBarGroup(engine(), false);
  engine().time().setTimeScale(0);
}

void AdsManager::consentTrue() {
  engine().time().setTimeScale(1);
  engine::PreferenceStore::SetInt(keys::kConsent, 1);
  engine::log::info("AdsManager: consent given");
  if (consentForm) consentForm->setActive(false);
  showBarGroup(engine(), true);
  initializeAd();
}

void AdsManager::consentFalse() {
  engine().time().setTimeScale(1);
  engine::log::info("AdsManager: consent declined");
  if (consentForm) consentForm->setActive(false);
  showBarGroup(engine(), true);
  initializeAd();
}

void AdsManager::privacyPolicy() {
  engine::Device::openUrl(privacy_Policy);
}

void AdsManager::initializeAd() {
  if (!engine::Device::internetReachable()) {
    engine::log::info("AdsManager: no internet; ads are not initialised in this launch");
    return;
  }
  engine::log::debug("AdsManager: initializeAd");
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
      .field("consentForm", &AdsManager::consentForm)
      .field("privacy_Policy", &AdsManager::privacy_Policy)
      .op("initializeAd_showConsent", &AdsManager::initializeAd_showConsent)
      .op("showConsent", &AdsManager::showConsent)
      .op("consentTrue", &AdsManager::consentTrue)
      .op("consentFalse", &AdsManager::consentFalse)
      .op("privacyPolicy", &AdsManager::privacyPolicy)
      .op("initializeAd", &AdsManager::initializeAd)
      .op("ShowSmallBanner", &AdsManager::ShowSmallBanner)
      .op("HideSmallBanner", &AdsManager::HideSmallBanner)
      .op("ShowLargeBanner", &AdsManager::ShowLargeBanner)
      .op("HideLargeBanner", &AdsManager::HideLargeBanner)
      .op("ShowInterstitial", &AdsManager::ShowInterstitial)
      .op("ShowRewardedAd", &AdsManager::ShowRewardedAd);
});
