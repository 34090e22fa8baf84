// The game's single entry point to advertising (the simulated mediation SDK, platform/ads, and
// through AdsManagerNative the second network). Lives on a splash-scene object that survives
// every scene change; callers reach it through AdsManager::Instance (null in scenes started
// without the splash, so check it).
//
// Consent is asked until the player agrees once; then the SDK initialises and the formats load.
// Interstitials are spaced by the remote "adDelay"; the medium rectangle and app-open ads go to
// the network the remote "maxRect" and "openAd" pick. Every paid impression is reported as the
// app analytics event "ad_impression". Operations never block and return nothing: an ad that
// is not ready is loaded and the request dropped.
#pragma once

#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

namespace adsim {
struct AdInfo;
struct ErrorInfo;
}  // namespace adsim

class AdsManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsManager";
  // "ad_platform" of every "ad_impression" event.
  static constexpr const char* kAdPlatform = "Simulated Mediation";

  // The one live manager. A second copy (the splash scene visited again) destroys itself.
  static inline AdsManager* Instance = nullptr;
  // What the next finished rewarded video grants (reward:: numbers). Written by requesters just
  // before ShowRewardedAd, never reset, lives for the whole run.
  static inline int rewardType = 0;

  std::string MediationSdkKey;
  std::string InterstitialAdUnitId;
  std::string RewardedAdUnitId;
  std::string AppOpenAdUnitId;
  std::string BannerAdUnitId;
  std::string MRecAdUnitId;
  bool isBannerAdLoaded = false;  // true after a failed load: show requests are ignored
  bool isMRecAdLoaded = false;
  bool isAppOpenShow = false;
  engine::Color alpha{0, 0, 0, 1};
  engine::GameObject* consentForm = nullptr;
  // The splash screen's loading-bar group, hidden while the consent form is up.
  engine::GameObject* loadingBarGroup = nullptr;
  std::string privacy_Policy = "https://tuktuk.town/privacy";
  float showTime = 0;
  float adDelay = 0;

  AdsManager();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- Called by other Parts --------------------------------------------------------------
  void initializeAd_showConsent();
  void consentTrue();
  void consentFalse();
  void privacyPolicy();
  void ShowSmallBanner();
  void HideSmallBanner();
  void ShowLargeBanner();
  void HideLargeBanner();
  void ShowInterstitial();
  void ShowRewardedAd();
  void ShowAppOpen();
  void testDebugger();
  void userEarnedReward();

  // --- Internal -----------------------------------------------------------------------------
  void showConsent();
  void initializeAd();
  void InitializeBannerAds();
  void InitializeMRecAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeAppOpenAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadAppOpenAd();
  void falseShowAppOpen();
  void falseOtherAd();

  void OnSdkInitialized();
  void OnBannerAdLoadedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnBannerAdFailedEvent(const std::string& unit, const adsim::ErrorInfo& error);
  void OnBannerAdClickedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnMRecAdLoadedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnMRecAdFailedEvent(const std::string& unit, const adsim::ErrorInfo& error);
  void OnMRecAdClickedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnInterstitialLoadedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnInterstitialDisplayEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnInterstitialDismissedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnAppOpenDismissedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnRewardedAdLoadedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnRewardedAdReceivedRewardEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnRewardedAdDismissedEvent(const std::string& unit, const adsim::AdInfo& info);
  void OnAdRevenuePaidEvent(const std::string& unit, const adsim::AdInfo& info);

  static void reflect(engine::TypeBuilder<AdsManager>& t);

 private:
  // A reference to a scene object, and whether that object still exists: the manager outlives
  // the splash scene that holds the consent form and the bar group.
  struct Watched {
    engine::GameObject* object = nullptr;
    std::weak_ptr<void> alive;
  };
  // `o` while it exists; nullptr once destroyed.
  static engine::GameObject* live(engine::GameObject* o, Watched& w);
  Watched consentFormSeen_, barGroupSeen_;
  engine::Routine setDelay();
  int focusToken_ = 0;
  bool sdkSubscribed_ = false;
};
