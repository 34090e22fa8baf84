// The second ad network (simulated, platform/ads/second_network.h). In the running game it
// serves the medium rectangle when the remote "maxRect" is "0" or "", and app-open ads when
// "openAd" is "2"; AdsManager starts it and routes those requests here. Its small banner,
// interstitial and rewarded video work too, though nothing in the game asks for them.
//
// Lives on a splash-scene object that survives scene changes; Instance names the first one.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/second_network.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

class AdsManagerNative : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsManagerNative";

  // The first manager created; later copies leave it alone and stay.
  static inline AdsManagerNative* Instance = nullptr;
  // True while a full-screen ad of either network is up or was closed moments ago: keeps this
  // network's app-open ad from showing on top of, or right after, another full-screen ad.
  static inline bool isOtherAd = false;

  bool isTestAds = false;
  std::string native_AppID;
  std::string native_BannerID;
  std::string native_LargeBannerID;
  std::string native_InterID;
  std::string native_AppOpenID;
  std::string native_RewardedID;

  std::unique_ptr<adsim::SecondNetwork::BannerView> smallBannerView;
  std::unique_ptr<adsim::SecondNetwork::BannerView> largeBannerView;
  adsim::SecondNetwork::AdPtr interstitial;
  adsim::SecondNetwork::AdPtr appOpen;
  adsim::SecondNetwork::AdPtr rewardedAd;

  AdsManagerNative();
  void Awake() override;
  void OnDestroy() override;

  // Starts initAd (2 s of real time, then the SDK).
  void inilializeNativeAds();
  void ShowLargeBanner_Native();
  void HideLargeBanner_Native();
  void ShowAppOpenAd();
  void RequestBanner();
  void ShowSmallBanner_Native();
  void HideSmallBanner_Native();
  void RequestLargeBanner();
  void LoadInterstitialAd();
  void ShowInterstitial1();
  void LoadAppOpenAd();
  void LoadShowAppOpenAd();
  void LoadRewardedAd();
  void ShowRewardedAd1();
  void RegisterEventHandlers(const adsim::SecondNetwork::AdPtr& ad);

  engine::Routine initAd();

  static void reflect(engine::TypeBuilder<AdsManagerNative>& t);

 private:
  void loadAppOpen(bool showWhenLoaded);
};
