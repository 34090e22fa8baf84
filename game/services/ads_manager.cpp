/*
 * Drives the ad formats from consent to display. initializeAd_showConsent leads, at once or
 * through the consent form, to initializeAd, and the SDK's initialised event then sets up each
 * format by attaching handlers and requesting a first ad. Full-screen formats load their next ad
 * when one closes, so a Show call normally finds one ready. showTime spaces interstitials,
 * isAppOpenShow holds off repeated app-open requests, and AdsManagerNative::isOtherAd marks a
 * full-screen ad of this manager. The remote values are read at each use, so a format can change
 * network during a run.
 */
#include "game/services/ads_manager.h"

#include <string>

#include "game/core/keys.h"
#include "game/services/ads_manager_native.h"
#include "game/services/remote_config_manager.h"
#include "game/services/remote_values.h"
#include "platform/ads/mediation.h"
#include "platform/ads/ui_surface.h"
#include "platform/analytics/analytics.h"
#include "platform/base/log.h"
#include "platform/engine/app_focus.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"

using adsim::MediationSdk;
using engine::Device;
using engine::PreferenceStore;

namespace {
MediationSdk& sdk() {
  return MediationSdk::get();
}
bool online() {
  return Device::internetReachable();
}
// The splash screen's bar group (LoadingBar's `loadingBar`), found by type name so that the
// services do not depend on the menus; `loadingBarGroup` set on the manager wins.
engine::GameObject* splashBarGroup(engine::Engine& e, engine::GameObject* configured) {
  // Callers pass the group through live() first, so a group destroyed with its scene arrives as
  // null and the search by type name takes over.
  if (configured) return configured;
  engine::Component* bar = e.findComponentByTypeName("LoadingBar", true);
  if (!bar || !bar->type()) return nullptr;
  const engine::FieldInfo* f = bar->type()->field("loadingBar");
  // A LoadingBar type without a field of this name gives null, and showBarGroup then does nothing.
  return f ? f->target(bar, -1).object : nullptr;
}
void showBarGroup(engine::Engine& e, engine::GameObject* configured, bool shown) {
  if (engine::GameObject* g = splashBarGroup(e, configured)) g->setActive(shown);
}
// "1" or no value picks the mediation SDK. ShowAppOpen makes the same test, so the two must change
// together: this one decides whether an ad is loaded, that one whether it is shown.
bool mediationAppOpen() {
  std::string v = remote::openAd();
  return v == "1" || v.empty();
}
}  // namespace

AdsManager::AdsManager() {
  setHooks(kUpdate);
}

// Tells whether a raw pointer still refers to a living object by holding a weak token taken when
// the pointer was first seen. A changed pointer is dereferenced to get its token, so after each
// assignment this must run while the new object is still alive, which is why Awake calls it and
// drops the result.
engine::GameObject* AdsManager::live(engine::GameObject* o, Watched& w) {
  if (!o) return nullptr;
  if (o != w.object) {  // set since the last look
    w.object = o;
    w.alive = o->lifeToken();
  }
  return w.alive.expired() ? nullptr : o;
}

void AdsManager::Awake() {
  if (Instance && Instance != this && !Instance->destroyed()) {
    // The splash scene was entered again: the manager from the first visit keeps running, with
    // this visit's consent form and bar group (the first visit's went with its scene).
    Instance->consentForm = consentForm;
    Instance->loadingBarGroup = loadingBarGroup;
    // Takes the tokens of the new objects now. Left to the next use, the first look could come
    // after this scene is gone and read a destroyed object.
    live(consentForm, Instance->consentFormSeen_);
    live(loadingBarGroup, Instance->barGroupSeen_);
    // Destroys the whole game object, not only this component. Instance still points to the first
    // manager, so OnDestroy of this copy returns early and leaves the shared SDK state alone.
    engine().destroy(&gameObject());
    return;
  }
  Instance = this;
  live(consentForm, consentFormSeen_);
  live(loadingBarGroup, barGroupSeen_);
  // Keeps the object across scene changes; the consent form and bar group get no such treatment,
  // hence the tokens above.
  gameObject().setPersistent(true);
  // The simulated networks draw their ads as UI of their own above the game's.
  adsim::Simulation::get().setSurface(std::make_unique<adsim::UiSurface>(engine()));
  // The callback captures this, so OnDestroy has to unsubscribe it before the manager goes.
  focusToken_ = engine::AppFocus::subscribe([this] { ShowAppOpen(); });
}

void AdsManager::Start() {
  // Overrides whatever alpha the scene file set, so the banner background created later in
  // InitializeBannerAds is fully transparent.
  alpha.a = 0;
}

void AdsManager::OnDestroy() {
  if (Instance != this) return;
  engine::AppFocus::unsubscribe(focusToken_);
  engine::releaseInstance(Instance, this);
  // The app is ending (or a test's engine): the simulated SDKs go with their manager.
  MediationSdk::get().reset();
  adsim::SecondNetwork::get().reset();
  adsim::Simulation::get().setSurface(nullptr);
}

void AdsManager::Update() {
  // Not clamped: 0.01 left and a frame of 0.016 gives -0.006, which is why ShowInterstitial tests
  // for above 0 and not for equality.
  if (showTime > 0) showTime -= engine().time().deltaTime();
  adsim::Simulation& sim = adsim::Simulation::get();
  // Passed on every frame, so a change of window size or orientation reaches the simulated ads.
  sim.setScreen(static_cast<float>(Device::screenWidth()), static_cast<float>(Device::screenHeight()),
                Device::screenDpi());
  // Uses real time, so the ads keep running while showConsent holds the time scale at 0.
  sim.tick(engine().time().realtimeSinceStartup());
}

// --- Consent ---------------------------------------------------------------------------------

void AdsManager::initializeAd_showConsent() {
  // Only consentTrue stores this key. After a refusal it stays 0 and the form comes up again the
  // next time this is called.
  if (PreferenceStore::GetInt(keys::kConsent) != 0) {
    initializeAd();
  } else {
    Invoke("showConsent", 0);
  }
}

void AdsManager::showConsent() {
  if (engine::GameObject* form = live(consentForm, consentFormSeen_)) form->setActive(true);
  showBarGroup(engine(), live(loadingBarGroup, barGroupSeen_), false);
  // Stops game time until an answer; consentTrue and consentFalse both set it back to 1.
  engine().time().setTimeScale(0);
}

void AdsManager::consentTrue() {
  engine().time().setTimeScale(1);
  PreferenceStore::SetInt(keys::kConsent, 1);
  // The choice is handed over before initializeAd, so the SDK knows it when it starts.
  sdk().SetHasUserConsent(true);
  if (engine::GameObject* form = live(consentForm, consentFormSeen_)) form->setActive(false);
  showBarGroup(engine(), live(loadingBarGroup, barGroupSeen_), true);
  initializeAd();
}

// A refusal still initialises the ads, with the consent flag false, and is not written to the
// preferences.
void AdsManager::consentFalse() {
  engine().time().setTimeScale(1);
  sdk().SetHasUserConsent(false);
  if (engine::GameObject* form = live(consentForm, consentFormSeen_)) form->setActive(false);
  showBarGroup(engine(), live(loadingBarGroup, barGroupSeen_), true);
  initializeAd();
}

void AdsManager::privacyPolicy() {
  Device::openUrl(privacy_Policy);
}

// --- Start-up --------------------------------------------------------------------------------

void AdsManager::initializeAd() {
  // Returns before anything is scheduled, so offline there is no delayed app-open request either.
  if (!online()) {
    engine::log::info("AdsManager: no internet; ads are not initialised in this launch");
    return;
  }
  sdk().SetSdkKey(MediationSdkKey);
  // initializeAd can run more than once. A second subscription would run OnSdkInitialized twice
  // for one event and double every format's handlers, so that each impression would be reported
  // twice.
  if (!sdkSubscribed_) {
    sdkSubscribed_ = true;
    sdk().OnSdkInitializedEvent += [this] { OnSdkInitialized(); };
  }
  // Comes after the subscription so that the initialised event cannot be missed.
  sdk().InitializeSdk();
  if (AdsManagerNative::Instance) AdsManagerNative::Instance->inilializeNativeAds();
  // A delayed first app-open request, leaving time for the load started in OnSdkInitialized; later
  // ones come from focus changes and outside callers.
  Invoke("ShowAppOpen", 11);
}

void AdsManager::OnSdkInitialized() {
  engine::log::info("ads: mediation SDK initialised");
  InitializeInterstitialAds();
  InitializeBannerAds();
  if (remote::maxRect() == "1") InitializeMRecAds();
  if (mediationAppOpen()) InitializeAppOpenAds();
  InitializeRewardedAds();
}

// --- Small banner ----------------------------------------------------------------------------

void AdsManager::InitializeBannerAds() {
  if (!online()) return;
  auto& e = sdk().Banner;
  // Handlers are attached before CreateBanner so that the outcome of the first load is seen. The
  // other formats keep the same order.
  e.OnAdLoadedEvent += [this](auto& u, auto& i) { OnBannerAdLoadedEvent(u, i); };
  e.OnAdLoadFailedEvent += [this](auto& u, auto& err) { OnBannerAdFailedEvent(u, err); };
  e.OnAdClickedEvent += [this](auto& u, auto& i) { OnBannerAdClickedEvent(u, i); };
  e.OnAdRevenuePaidEvent += [this](auto& u, auto& i) { OnAdRevenuePaidEvent(u, i); };
  sdk().CreateBanner(BannerAdUnitId, adsim::BannerPosition::TopCenter);
  sdk().SetBannerBackgroundColor(BannerAdUnitId, alpha.r, alpha.g, alpha.b, alpha.a);
}

void AdsManager::OnBannerAdLoadedEvent(const std::string&, const adsim::AdInfo&) {
  // The flag runs against its name: false means the banner may be shown, true that the last load
  // failed. It starts false, so a show request made before the first result is passed on, and a
  // later successful load lifts the block.
  isBannerAdLoaded = false;
}
void AdsManager::OnBannerAdFailedEvent(const std::string&, const adsim::ErrorInfo& error) {
  isBannerAdLoaded = true;
  engine::log::info("ads: banner failed to load, code " + std::to_string(error.Code));
}
void AdsManager::OnBannerAdClickedEvent(const std::string&, const adsim::AdInfo&) {
  engine::log::info("ads: banner clicked");
}

void AdsManager::ShowSmallBanner() {
  if (online() && !isBannerAdLoaded) sdk().ShowBanner(BannerAdUnitId);
}

void AdsManager::HideSmallBanner() {
  // No connection check here, so a banner already on screen can be taken down after the network
  // drops.
  sdk().HideBanner(BannerAdUnitId);
}

// --- Medium rectangle ----------------------------------------------------------------------

void AdsManager::InitializeMRecAds() {
  if (!online()) return;
  auto& e = sdk().MRec;
  e.OnAdLoadedEvent += [this](auto& u, auto& i) { OnMRecAdLoadedEvent(u, i); };
  e.OnAdLoadFailedEvent += [this](auto& u, auto& err) { OnMRecAdFailedEvent(u, err); };
  e.OnAdClickedEvent += [this](auto& u, auto& i) { OnMRecAdClickedEvent(u, i); };
  e.OnAdRevenuePaidEvent += [this](auto& u, auto& i) { OnAdRevenuePaidEvent(u, i); };
  sdk().CreateMRec(MRecAdUnitId, adsim::BannerPosition::BottomRight);
}

void AdsManager::OnMRecAdLoadedEvent(const std::string&, const adsim::AdInfo&) {
  // Same inverted sense as isBannerAdLoaded: false allows ShowLargeBanner, true blocks it.
  isMRecAdLoaded = false;
}
void AdsManager::OnMRecAdFailedEvent(const std::string&, const adsim::ErrorInfo& error) {
  isMRecAdLoaded = true;
  engine::log::info("ads: medium rectangle failed to load, code " + std::to_string(error.Code));
}
void AdsManager::OnMRecAdClickedEvent(const std::string&, const adsim::AdInfo&) {
  engine::log::info("ads: medium rectangle clicked");
}

void AdsManager::ShowLargeBanner() {
  if (!online()) return;
  // Anything but "1", including no value, goes to the second network, which does not consult
  // isMRecAdLoaded.
  if (remote::maxRect() != "1") {
    if (AdsManagerNative::Instance) AdsManagerNative::Instance->ShowLargeBanner_Native();
    return;
  }
  if (!isMRecAdLoaded) sdk().ShowMRec(MRecAdUnitId);
}

void AdsManager::HideLargeBanner() {
  if (remote::maxRect() == "1") {
    sdk().HideMRec(MRecAdUnitId);
  } else if (AdsManagerNative::Instance && AdsManagerNative::Instance->largeBannerView) {
    // The view is checked as well as the manager, since a hide may come before any large banner
    // has been made.
    AdsManagerNative::Instance->largeBannerView->Hide();
  }
}

// --- Interstitial ----------------------------------------------------------------------------

void AdsManager::InitializeInterstitialAds() {
  if (!online()) return;
  auto& e = sdk().Interstitial;
  e.OnAdLoadedEvent += [this](auto& u, auto& i) { OnInterstitialLoadedEvent(u, i); };
  e.OnAdHiddenEvent += [this](auto& u, auto& i) { OnInterstitialDismissedEvent(u, i); };
  e.OnAdRevenuePaidEvent += [this](auto& u, auto& i) { OnAdRevenuePaidEvent(u, i); };
  e.OnAdDisplayedEvent += [this](auto& u, auto& i) { OnInterstitialDisplayEvent(u, i); };
  LoadInterstitial();
}

void AdsManager::LoadInterstitial() {
  sdk().LoadInterstitial(InterstitialAdUnitId);
}

void AdsManager::OnInterstitialLoadedEvent(const std::string&, const adsim::AdInfo&) {
  engine::log::debug("ads: interstitial loaded");
}
void AdsManager::OnInterstitialDisplayEvent(const std::string&, const adsim::AdInfo&) {
  engine::log::debug("ads: interstitial displayed");
}

void AdsManager::ShowInterstitial() {
  if (!online()) return;
  std::string warning;
  // Read again on each request, even one the gap then refuses, so a changed remote delay applies
  // from the next interstitial without a restart.
  adDelay = remote::parseAdDelay(remote::adDelay(), &warning);
  if (!warning.empty()) engine::log::warning("ads: " + warning);
  if (showTime > 0) return;
  // showTime is left alone when no ad is ready, so the next request can show one as soon as it has
  // loaded.
  if (!sdk().IsInterstitialReady(InterstitialAdUnitId)) {
    LoadInterstitial();
    return;
  }
  // Starts the gap at display. With a delay of 30, showTime becomes 30 and requests are dropped
  // until Update has counted it down or setDelay has cleared it.
  showTime = adDelay;
  sdk().ShowInterstitial(InterstitialAdUnitId);
  // Stays true while the ad is up; the dismissed handler schedules falseOtherAd to lower it a
  // little after the close.
  AdsManagerNative::isOtherAd = true;
}

void AdsManager::OnInterstitialDismissedEvent(const std::string&, const adsim::AdInfo&) {
  LoadInterstitial();
  StartCoroutine(setDelay());
  Invoke("falseOtherAd", 5);
}

// Ends the gap by real time, adDelay seconds after the ad closes. Update counts by frame time,
// which stands still while the game is paused, so without this a paused game would never get past
// the gap.
engine::Routine AdsManager::setDelay() {
  co_await engine::WaitRealtime{adDelay};
  showTime = 0;
}

// --- App-open --------------------------------------------------------------------------------

void AdsManager::InitializeAppOpenAds() {
  if (!online()) return;
  auto& e = sdk().AppOpen;
  e.OnAdHiddenEvent += [this](auto& u, auto& i) { OnAppOpenDismissedEvent(u, i); };
  e.OnAdRevenuePaidEvent += [this](auto& u, auto& i) { OnAdRevenuePaidEvent(u, i); };
  LoadAppOpenAd();
}

void AdsManager::LoadAppOpenAd() {
  sdk().LoadAppOpenAd(AppOpenAdUnitId);
}

void AdsManager::OnAppOpenDismissedEvent(const std::string&, const adsim::AdInfo&) {
  LoadAppOpenAd();
}

// Called by the focus subscription, by the timer from initializeAd and from outside, so requests
// can come close together. isAppOpenShow lets the first through and falseShowAppOpen reopens the
// way after a delay of 1, whether or not an ad was ready. A remote value other than "1", "2" or
// none turns app-open ads off.
void AdsManager::ShowAppOpen() {
  std::string v = remote::openAd();
  if (v == "1" || v.empty()) {
    if (isAppOpenShow) return;
    isAppOpenShow = true;
    if (sdk().IsAppOpenAdReady(AppOpenAdUnitId)) {
      sdk().ShowAppOpenAd(AppOpenAdUnitId);
    } else {
      LoadAppOpenAd();
    }
  } else if (v == "2") {
    if (!isAppOpenShow) {
      isAppOpenShow = true;
      if (AdsManagerNative::Instance) AdsManagerNative::Instance->ShowAppOpenAd();
    }
  } else {
    return;
  }
  Invoke("falseShowAppOpen", 1);
}

void AdsManager::falseShowAppOpen() {
  isAppOpenShow = false;
}

void AdsManager::falseOtherAd() {
  AdsManagerNative::isOtherAd = false;
}

// --- Rewarded --------------------------------------------------------------------------------

void AdsManager::InitializeRewardedAds() {
  if (!online()) return;
  auto& e = sdk().Rewarded;
  e.OnAdLoadedEvent += [this](auto& u, auto& i) { OnRewardedAdLoadedEvent(u, i); };
  // The reward reported by the network is dropped; the grant is chosen by the static rewardType,
  // which the requester sets before ShowRewardedAd.
  e.OnAdReceivedRewardEvent += [this](auto& u, auto&, auto& i) {
    OnRewardedAdReceivedRewardEvent(u, i);
  };
  e.OnAdRevenuePaidEvent += [this](auto& u, auto& i) { OnAdRevenuePaidEvent(u, i); };
  e.OnAdHiddenEvent += [this](auto& u, auto& i) { OnRewardedAdDismissedEvent(u, i); };
  LoadRewardedAd();
}

void AdsManager::LoadRewardedAd() {
  if (online()) sdk().LoadRewardedAd(RewardedAdUnitId);
}

void AdsManager::OnRewardedAdLoadedEvent(const std::string&, const adsim::AdInfo&) {
  engine::log::debug("ads: rewarded video loaded");
}

void AdsManager::ShowRewardedAd() {
  // Readiness alone decides, so a video loaded earlier can be requested without a connection; only
  // the load in the other branch needs one.
  if (sdk().IsRewardedAdReady(RewardedAdUnitId)) {
    sdk().ShowRewardedAd(RewardedAdUnitId);
    AdsManagerNative::isOtherAd = true;
  } else {
    LoadRewardedAd();
  }
}

void AdsManager::OnRewardedAdReceivedRewardEvent(const std::string&, const adsim::AdInfo&) {
  // The grant hangs on the reward event and not on the close, so a video dismissed without that
  // event gives nothing.
  userEarnedReward();
}

void AdsManager::OnRewardedAdDismissedEvent(const std::string&, const adsim::AdInfo&) {
  LoadRewardedAd();
  Invoke("falseOtherAd", 5);
}

// --- Revenue, debugger -----------------------------------------------------------------------

void AdsManager::OnAdRevenuePaidEvent(const std::string&, const adsim::AdInfo& info) {
  analytics::Analytics::get().LogEvent(
      "ad_impression", {{"ad_platform", std::string(kAdPlatform)},
                        {"ad_source", info.NetworkName},
                        {"ad_unit_name", info.AdUnitIdentifier},
                        {"ad_format", info.AdFormat},
                        {"value", info.Revenue},
                        {"currency", std::string("USD")}});
}

void AdsManager::testDebugger() {
  sdk().ShowMediationDebugger();
}

// The strings are the names scene files and other code use, so renaming one breaks its users. The
// targets of the Invoke calls above are also given by name, and each is listed here as an op.
void AdsManager::reflect(engine::TypeBuilder<AdsManager>& t) {
  using A = AdsManager;
  t.staticField("rewardType", &A::rewardType)
      .field("MediationSdkKey", &A::MediationSdkKey)
      .field("InterstitialAdUnitId", &A::InterstitialAdUnitId)
      .field("RewardedAdUnitId", &A::RewardedAdUnitId)
      .field("AppOpenAdUnitId", &A::AppOpenAdUnitId)
      .field("BannerAdUnitId", &A::BannerAdUnitId)
      .field("MRecAdUnitId", &A::MRecAdUnitId)
      .field("isBannerAdLoaded", &A::isBannerAdLoaded)
      .field("isMRecAdLoaded", &A::isMRecAdLoaded)
      .field("isAppOpenShow", &A::isAppOpenShow)
      .field("alpha", &A::alpha)
      .field("consentForm", &A::consentForm)
      .field("loadingBarGroup", &A::loadingBarGroup)
      .field("privacy_Policy", &A::privacy_Policy)
      .field("showTime", &A::showTime)
      .field("adDelay", &A::adDelay)
      .op("initializeAd_showConsent", &A::initializeAd_showConsent)
      .op("consentTrue", &A::consentTrue)
      .op("consentFalse", &A::consentFalse)
      .op("privacyPolicy", &A::privacyPolicy)
      .op("ShowSmallBanner", &A::ShowSmallBanner)
      .op("HideSmallBanner", &A::HideSmallBanner)
      .op("ShowLargeBanner", &A::ShowLargeBanner)
      .op("HideLargeBanner", &A::HideLargeBanner)
      .op("ShowInterstitial", &A::ShowInterstitial)
      .op("ShowRewardedAd", &A::ShowRewardedAd)
      .op("ShowAppOpen", &A::ShowAppOpen)
      .op("testDebugger", &A::testDebugger)
      .op("userEarnedReward", &A::userEarnedReward)
      .op("showConsent", &A::showConsent)
      .op("initializeAd", &A::initializeAd)
      .op("LoadInterstitial", &A::LoadInterstitial)
      .op("LoadRewardedAd", &A::LoadRewardedAd)
      .op("LoadAppOpenAd", &A::LoadAppOpenAd)
      .op("falseShowAppOpen", &A::falseShowAppOpen)
      .op("falseOtherAd", &A::falseOtherAd);
}

// Registers the type during static initialisation, before main runs; the name matches kTypeName.
static engine::TypeRegistrar<AdsManager> regAdsManager("AdsManager", &AdsManager::reflect);
