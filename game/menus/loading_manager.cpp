/*
 * Start launches a single coroutine that carries the whole scene, and its last step is this
 * class's one way on to the gameplay. Offline, the cover and the interstitial are skipped and the
 * routine goes straight to the banners and the final wait.
 */
#include "game/menus/loading_manager.h"

#include "game/core/scenes.h"
#include "game/services/ads_manager.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace {
constexpr float kBeforeInterstitialSeconds = 0.7f;
constexpr float kAfterInterstitialSeconds = 0.3f;
constexpr float kLoadingSeconds = 4;
}  // namespace

LoadingManager::LoadingManager() {
  setHooks(0);
}

void LoadingManager::Awake() {
  instance = this;
}

void LoadingManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void LoadingManager::Start() {
  StartCoroutine(ShowintAd());
}

engine::Routine LoadingManager::ShowintAd() {
  AdsManager* ads = AdsManager::Instance;
  if (ads) {
    ads->HideLargeBanner();
    ads->HideLargeBanner();
  }
  if (engine::Device::internetReachable()) {
    if (LoadingAd_Panel) LoadingAd_Panel->setActive(true);
    co_await engine::WaitRealtime{kBeforeInterstitialSeconds};
    // The manager is fetched again after the wait, because the pointer read before a suspension
    // may no longer be current.
    if ((ads = AdsManager::Instance)) ads->ShowInterstitial();
    co_await engine::WaitRealtime{kAfterInterstitialSeconds};
    if (LoadingAd_Panel) LoadingAd_Panel->setActive(false);
  }
  if ((ads = AdsManager::Instance)) {
    ads->ShowLargeBanner();
    ads->ShowSmallBanner();
  }
  // Counted in game time, unlike the realtime waits above, so a time scale of 0 would hold the
  // scene here.
  co_await engine::WaitSeconds{kLoadingSeconds};
  engine().loadScene(scenes::kGameplay);
}

static engine::TypeRegistrar<LoadingManager> regLoadingManager("LoadingManager", [](auto& t) {
  using L = LoadingManager;
  t.field("Loading_FillBar", &L::Loading_FillBar)
      .field("waitTime", &L::waitTime)
      .field("LoadingAd_Panel", &L::LoadingAd_Panel)
      .field("LoadingAd_PanelText", &L::LoadingAd_PanelText)
      .field("LoadingAd_Panel_Time", &L::LoadingAd_Panel_Time);
});
