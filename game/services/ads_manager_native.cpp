/*
 * Loads and shows the second network's ads for one component. inilializeNativeAds starts the SDK
 * after a wait; its callback requests the formats the remote switches pick, and later calls show
 * or hide what has arrived. Full-screen ads share one cycle: the load callback attaches the
 * handlers and stores the ad, then a show call uses it and queues the next load by method name.
 * The static isOtherAd ties them together: interstitial and rewarded shows raise it, their close
 * or failure lowers it, and ShowAppOpenAd holds back while it is up. Callbacks check a life token
 * before touching the component.
 */
#include "game/services/ads_manager_native.h"

#include "game/services/ads_manager.h"
#include "game/services/remote_config_manager.h"
#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/object.h"

using adsim::Format;
using adsim::SecondNetwork;
using engine::Device;

namespace {
bool online() {
  return Device::internetReachable();
}
SecondNetwork& net() {
  return SecondNetwork::get();
}
}  // namespace

AdsManagerNative::AdsManagerNative() {
  setHooks(0);
}

void AdsManagerNative::Awake() {
  if (!Instance) {
    Instance = this;
    gameObject().setPersistent(true);
  }
  // Overwrites the unit ids set in the scene, in every copy and not just the one Instance names.
  // Both banner sizes share one test unit.
  if (isTestAds) {
    native_BannerID = SecondNetwork::kTestBannerUnit;
    native_LargeBannerID = SecondNetwork::kTestBannerUnit;
    native_InterID = SecondNetwork::kTestInterstitialUnit;
    native_AppOpenID = SecondNetwork::kTestAppOpenUnit;
    native_RewardedID = SecondNetwork::kTestRewardedUnit;
  }
}

void AdsManagerNative::OnDestroy() {
  engine::releaseInstance(Instance, this);
  // The flag is static and would outlive the manager, blocking app-open ads in the next one. It is
  // reset only when no instance is left, so a spare copy going away does not disturb an ad that is
  // showing.
  if (!Instance) isOtherAd = false;
}

void AdsManagerNative::inilializeNativeAds() {
  StartCoroutine(initAd());
}

engine::Routine AdsManagerNative::initAd() {
  co_await engine::WaitRealtime{2};
  // Taken while the component is alive; the SDK may answer after it is destroyed, and then the raw
  // this must not be used.
  std::weak_ptr<void> alive = lifeToken();
  net().Initialize([this, alive] {
    if (alive.expired()) return;
    // The switches are read here, once, when the SDK is ready. A remote fetch that finishes later
    // does not change what this callback requested. An empty maxRect counts as "0", but an empty
    // openAd loads nothing, since only "2" selects this network.
    std::string maxRect = remote::maxRect();
    if (maxRect == "0" || maxRect.empty()) RequestLargeBanner();
    if (remote::openAd() == "2") LoadAppOpenAd();
  });
}

// --- Banners ---------------------------------------------------------------------------------

void AdsManagerNative::RequestBanner() {
  if (!online()) return;
  smallBannerView = std::make_unique<SecondNetwork::BannerView>(
      native_BannerID, 728, 90, adsim::BannerPosition::TopRight, Format::Banner);
  smallBannerView->LoadAd();
  // Hidden straight after the load starts, so the banner stays off screen until
  // ShowSmallBanner_Native. Without an earlier online RequestBanner there is no view, and show and
  // hide do nothing.
  smallBannerView->Hide();
  smallBannerView->OnBannerAdLoadFailed += [](const adsim::AdError& e) {
    engine::log::info("ads: second network banner failed to load: " + e.Message);
  };
}

void AdsManagerNative::RequestLargeBanner() {
  if (!online()) return;
  largeBannerView = std::make_unique<SecondNetwork::BannerView>(
      native_LargeBannerID, 300, 250, adsim::BannerPosition::BottomRight, Format::MRec);
  largeBannerView->LoadAd();
  largeBannerView->Hide();
  largeBannerView->OnBannerAdLoadFailed += [](const adsim::AdError& e) {
    engine::log::info("ads: second network medium rectangle failed to load: " + e.Message);
  };
}

void AdsManagerNative::ShowSmallBanner_Native() {
  if (online() && smallBannerView) smallBannerView->Show();
}
void AdsManagerNative::HideSmallBanner_Native() {
  // Unlike showing, hiding has no online check, so a banner can still be taken down after the
  // connection drops.
  if (smallBannerView) smallBannerView->Hide();
}
void AdsManagerNative::ShowLargeBanner_Native() {
  if (online() && largeBannerView) largeBannerView->Show();
}
void AdsManagerNative::HideLargeBanner_Native() {
  if (largeBannerView) largeBannerView->Hide();
}

// --- Interstitial ------------------------------------------------------------------------------

void AdsManagerNative::LoadInterstitialAd() {
  if (!online()) return;
  // The old ad is given up before the new one is requested. Until the callback stores a
  // replacement, or for good if the load fails, interstitial is null and ShowInterstitial1 has
  // nothing to show.
  if (interstitial) interstitial->Destroy();
  interstitial.reset();
  std::weak_ptr<void> alive = lifeToken();
  net().Load(Format::Interstitial, native_InterID,
             [this, alive](SecondNetwork::AdPtr ad, const adsim::AdError* err) {
               if (alive.expired()) return;
               if (!ad) {
                 engine::log::info("ads: second network interstitial failed to load: " +
                                   (err ? err->Message : std::string("no ad")));
                 return;
               }
               // Handlers go on before the ad is stored, so ShowInterstitial1 cannot show one
               // whose closing would leave isOtherAd raised.
               RegisterEventHandlers(ad);
               interstitial = ad;
             });
}

void AdsManagerNative::ShowInterstitial1() {
  if (!online()) return;
  if (interstitial) {
    // Raised before Show because the close and failure handlers lower it; set afterwards, it would
    // stay true if Show reported a failure from inside the call.
    isOtherAd = true;
    interstitial->Show();
  }
  // Queued even when no ad was held, so a request that found nothing still starts a load for the
  // next one. Offline, the early return skips this too.
  Invoke("LoadInterstitialAd", 0.2f);
}

// --- App-open --------------------------------------------------------------------------------

void AdsManagerNative::loadAppOpen(bool showWhenLoaded) {
  // The current appOpen is kept while loading and replaced only on success, so a failed load
  // leaves the previous ad in place.
  if (!online()) return;
  std::weak_ptr<void> alive = lifeToken();
  net().Load(Format::AppOpen, native_AppOpenID,
             [this, alive, showWhenLoaded](SecondNetwork::AdPtr ad, const adsim::AdError* err) {
               if (alive.expired()) return;
               if (!ad) {
                 engine::log::info("ads: second network app-open ad failed to load: " +
                                   (err ? err->Message : std::string("no ad")));
                 return;
               }
               RegisterEventHandlers(ad);
               appOpen = ad;
               if (showWhenLoaded) ad->Show();
             });
}

void AdsManagerNative::LoadAppOpenAd() {
  loadAppOpen(false);
}
void AdsManagerNative::LoadShowAppOpenAd() {
  loadAppOpen(true);
}

void AdsManagerNative::ShowAppOpenAd() {
  // An ad that may not be shown now is skipped, not postponed; the reload one second later is
  // queued either way.
  if (appOpen && appOpen->CanShowAd() && !isOtherAd) appOpen->Show();
  Invoke("LoadAppOpenAd", 1);
}

// --- Rewarded --------------------------------------------------------------------------------

void AdsManagerNative::LoadRewardedAd() {
  if (!online()) return;
  if (rewardedAd) rewardedAd->Destroy();
  rewardedAd.reset();
  std::weak_ptr<void> alive = lifeToken();
  net().Load(Format::Rewarded, native_RewardedID,
             [this, alive](SecondNetwork::AdPtr ad, const adsim::AdError* err) {
               if (alive.expired()) return;
               if (!ad) {
                 engine::log::info("ads: second network rewarded video failed to load: " +
                                   (err ? err->Message : std::string("no ad")));
                 return;
               }
               RegisterEventHandlers(ad);
               rewardedAd = ad;
             });
}

void AdsManagerNative::ShowRewardedAd1() {
  if (!online()) return;
  if (rewardedAd) {
    isOtherAd = true;
    // The network's own reward name and amount are ignored: AdsManager decides what to grant from
    // its rewardType. It can be absent in scenes started without the splash, hence the check.
    rewardedAd->Show([](const std::string&, double) {
      if (AdsManager::Instance) AdsManager::Instance->userEarnedReward();
    });
  }
  Invoke("LoadRewardedAd", 0.1f);
}

// Called once for each loaded full-screen ad. The format is copied into the handlers, so they need
// not hold the ad itself.
void AdsManagerNative::RegisterEventHandlers(const SecondNetwork::AdPtr& ad) {
  Format f = ad->format();
  ad->OnAdPaid += [f](const adsim::AdValue& v) {
    engine::log::debug(std::string("ads: second network ") + adsim::formatKey(f) + " paid " +
                       std::to_string(v.ValueMicros) + " micros");
  };
  std::weak_ptr<void> alive = lifeToken();
  ad->OnAdFullScreenContentClosed += [this, alive, f] {
    // App-open shows never raise isOtherAd, so their closing must not lower it; that could release
    // the flag while an interstitial or rewarded video still owns it.
    if (f == Format::AppOpen) {
      engine::log::debug("ads: second network app-open ad closed");
      return;
    }
    isOtherAd = false;
    // isOtherAd is static and can be written after the component is gone, but reloading needs the
    // live object, so only this step checks the token.
    if (f == Format::Rewarded && !alive.expired()) LoadRewardedAd();
  };
  ad->OnAdFullScreenContentFailed += [f](const adsim::AdError& e) {
    // An ad that fails to show may never report a close, so the flag is lowered here as well;
    // otherwise app-open ads would stay blocked.
    if (f != Format::AppOpen) isOtherAd = false;
    engine::log::info(std::string("ads: second network ") + adsim::formatKey(f) +
                      " failed to show: " + e.Message);
  };
}

void AdsManagerNative::reflect(engine::TypeBuilder<AdsManagerNative>& t) {
  using N = AdsManagerNative;
  // The names given to Invoke above (LoadInterstitialAd, LoadAppOpenAd, LoadRewardedAd) also
  // appear here as ops; keep the strings in step when renaming.
  t.staticField("isOtherAd", &N::isOtherAd)
      .field("isTestAds", &N::isTestAds)
      .field("native_AppID", &N::native_AppID)
      .field("native_BannerID", &N::native_BannerID)
      .field("native_LargeBannerID", &N::native_LargeBannerID)
      .field("native_InterID", &N::native_InterID)
      .field("native_AppOpenID", &N::native_AppOpenID)
      .field("native_RewardedID", &N::native_RewardedID)
      .op("inilializeNativeAds", &N::inilializeNativeAds)
      .op("ShowLargeBanner_Native", &N::ShowLargeBanner_Native)
      .op("HideLargeBanner_Native", &N::HideLargeBanner_Native)
      .op("ShowAppOpenAd", &N::ShowAppOpenAd)
      .op("RequestBanner", &N::RequestBanner)
      .op("ShowSmallBanner_Native", &N::ShowSmallBanner_Native)
      .op("HideSmallBanner_Native", &N::HideSmallBanner_Native)
      .op("RequestLargeBanner", &N::RequestLargeBanner)
      .op("LoadInterstitialAd", &N::LoadInterstitialAd)
      .op("ShowInterstitial1", &N::ShowInterstitial1)
      .op("LoadAppOpenAd", &N::LoadAppOpenAd)
      .op("LoadShowAppOpenAd", &N::LoadShowAppOpenAd)
      .op("LoadRewardedAd", &N::LoadRewardedAd)
      .op("ShowRewardedAd1", &N::ShowRewardedAd1);
}

static engine::TypeRegistrar<AdsManagerNative> regAdsManagerNative("AdsManagerNative",
                                                                   &AdsManagerNative::reflect);
