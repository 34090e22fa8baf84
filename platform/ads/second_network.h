// The simulated second ad network: banner views of a given size at a screen position, and
// interstitial, app-open and rewarded ads that are loaded with a callback receiving the ad or
// an error, then shown. It has published test ad units. Runs on the simulation (simulation.h);
// no traffic leaves the machine. Main thread only.
//
// Ad unit identifiers have the form "simb-app-pub-" + 16 digits + "/" + 10 digits.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/event.h"
#include "platform/ads/simulation.h"

namespace adsim {

struct AdValue {
  std::string CurrencyCode = "USD";
  long long ValueMicros = 0;
};

struct AdError {
  int Code = 3;  // 3: no fill
  std::string Message = "No fill";
};

class SecondNetwork {
 public:
  static constexpr const char* kNetworkName = "Simulated Network B";
  // The network's published test units.
  static constexpr const char* kTestBannerUnit = "simb-app-pub-0000000000000000/0000000001";
  static constexpr const char* kTestInterstitialUnit = "simb-app-pub-0000000000000000/0000000002";
  static constexpr const char* kTestAppOpenUnit = "simb-app-pub-0000000000000000/0000000003";
  static constexpr const char* kTestRewardedUnit = "simb-app-pub-0000000000000000/0000000004";
  // Whether `unit` has the network's form.
  static bool validUnit(const std::string& unit);

  static SecondNetwork& get();
  void reset();

  // Calls `done` once initialised (initSeconds later).
  void Initialize(std::function<void()> done);
  bool initialized() const { return initialized_; }

  class BannerView {
   public:
    BannerView(std::string unit, float wDp, float hDp, BannerPosition pos, Format f);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;
    // Loads with an empty request; a view that failed stays empty until loaded again.
    void LoadAd();
    void Show();
    void Hide();
    bool loaded() const { return loaded_; }
    bool shown() const { return shown_; }
    const std::string& unit() const { return unit_; }
    Event<const AdError&> OnBannerAdLoadFailed;
    Event<> OnBannerAdLoaded;
    Event<const AdValue&> OnAdPaid;

   private:
    std::string unit_;
    Format format_;
    int bannerId_ = 0;
    bool loaded_ = false;
    bool shown_ = false;
    bool loading_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  };

  // A loaded interstitial, app-open or rewarded ad.
  class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
   public:
    FullScreenAd(Format f, std::string unit) : format_(f), unit_(std::move(unit)) {}
    Format format() const { return format_; }
    const std::string& unit() const { return unit_; }
    bool CanShowAd() const { return !used_ && !destroyed_; }
    // Interstitial and app-open.
    void Show();
    // Rewarded: `onReward` gets the reward when the video has played to its end.
    void Show(std::function<void(const std::string& type, double amount)> onReward);
    void Destroy() { destroyed_ = true; }
    Event<const AdValue&> OnAdPaid;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;

   private:
    Format format_;
    std::string unit_;
    bool used_ = false;
    bool destroyed_ = false;
  };
  using AdPtr = std::shared_ptr<FullScreenAd>;
  using LoadCallback = std::function<void(AdPtr ad, const AdError* error)>;

  // Loads with an empty request; `done` gets the ad or an error after the format's latency.
  void Load(Format f, const std::string& unit, LoadCallback done);

 private:
  bool initialized_ = false;
  bool initializing_ = false;
  std::vector<std::function<void()>> initWaiters_;
  std::uint64_t generation_ = 0;  // loads of an earlier run (before reset) are dropped
};

}  // namespace adsim
