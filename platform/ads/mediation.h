// The simulated ad mediation SDK: one SDK key, consent, a debugging screen, and per ad unit a
// banner or medium rectangle at a screen position, or load / ready / show for interstitial,
// rewarded and app-open units, with a notification for every step. All of it runs on the
// simulation (simulation.h): no traffic leaves the machine.
//
// Main thread only; notifications are delivered from Simulation::tick() or from the call that
// causes them (show, close).
#pragma once

#include <map>
#include <string>

#include "platform/ads/event.h"
#include "platform/ads/simulation.h"

namespace adsim {

struct AdInfo {
  std::string AdUnitIdentifier;
  std::string AdFormat;     // formatLabel()
  std::string NetworkName;  // the network inside the mediation that served it
  double Revenue = 0;
};

struct ErrorInfo {
  int Code = 0;  // 204: no fill
  std::string Message;
};

struct Reward {
  std::string Label = "coins";
  int Amount = 1;
};

// Notifications of one format.
struct FormatEvents {
  Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
  Event<const std::string&, const ErrorInfo&> OnAdLoadFailedEvent;
  Event<const std::string&, const AdInfo&> OnAdClickedEvent;
  Event<const std::string&, const AdInfo&> OnAdDisplayedEvent;
  Event<const std::string&, const AdInfo&> OnAdHiddenEvent;
  Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
  // Rewarded units only.
  Event<const std::string&, const Reward&, const AdInfo&> OnAdReceivedRewardEvent;
};

class MediationSdk {
 public:
  static constexpr const char* kPlatformName = "Simulated Mediation";
  // The networks the mediation picks among (names in impression records).
  static constexpr const char* kNetworks[3] = {"Sim Network Alpha", "Sim Network Beta",
                                                "Sim Network Gamma"};

  static MediationSdk& get();
  void reset();

  void SetSdkKey(const std::string& key) { sdkKey_ = key; }
  const std::string& sdkKey() const { return sdkKey_; }
  // Starts initialisation; OnSdkInitializedEvent fires initSeconds later (once).
  void InitializeSdk();
  bool IsInitialized() const { return initialized_; }
  bool initializing() const { return initializing_; }
  Event<> OnSdkInitializedEvent;

  void SetHasUserConsent(bool consent) {
    consent_ = consent;
    consentSet_ = true;
  }
  bool HasUserConsent() const { return consent_; }
  bool consentSet() const { return consentSet_; }

  // The debugging screen: lists every ad unit with its state (see units()).
  void ShowMediationDebugger();
  void HideMediationDebugger();
  bool debuggerShown() const { return debuggerShown_; }

  // --- Banners and medium rectangles ----------------------------------------------------
  // Created hidden; the SDK loads it at once and keeps it loaded (a failed load is tried again
  // after bannerRetrySeconds).
  void CreateBanner(const std::string& unit, BannerPosition pos);
  void SetBannerBackgroundColor(const std::string& unit, float r, float g, float b, float a);
  void ShowBanner(const std::string& unit);
  void HideBanner(const std::string& unit);
  void CreateMRec(const std::string& unit, BannerPosition pos);
  void ShowMRec(const std::string& unit);
  void HideMRec(const std::string& unit);

  // --- Full-screen units ------------------------------------------------------------------
  void LoadInterstitial(const std::string& unit) { load(Format::Interstitial, unit); }
  bool IsInterstitialReady(const std::string& unit) const;
  void ShowInterstitial(const std::string& unit) { show(Format::Interstitial, unit); }
  void LoadRewardedAd(const std::string& unit) { load(Format::Rewarded, unit); }
  bool IsRewardedAdReady(const std::string& unit) const;
  void ShowRewardedAd(const std::string& unit) { show(Format::Rewarded, unit); }
  void LoadAppOpenAd(const std::string& unit) { load(Format::AppOpen, unit); }
  bool IsAppOpenAdReady(const std::string& unit) const;
  void ShowAppOpenAd(const std::string& unit) { show(Format::AppOpen, unit); }

  FormatEvents Banner, MRec, Interstitial, Rewarded, AppOpen;
  FormatEvents& events(Format f);

  // What the debugging screen lists.
  struct Unit {
    std::string id;
    Format format;
    std::string state;  // "created", "loading", "ready", "failed", "showing", "shown", "hidden"
    int bannerId = 0;   // in the simulation, banners only
    bool loaded = false;
    bool shown = false;
    std::string network;
    bool loading = false;
  };
  const std::map<std::string, Unit>& units() const { return units_; }

 private:
  void load(Format f, const std::string& unit);
  void show(Format f, const std::string& unit);
  void createBannerUnit(Format f, const std::string& unit, BannerPosition pos, float w, float h);
  void loadBanner(const std::string& unit);
  void setBannerVisible(const std::string& unit, bool shown);
  AdInfo info(const Unit& u) const;
  std::string pickNetwork();

  std::string sdkKey_;
  bool initialized_ = false;
  bool initializing_ = false;
  bool consent_ = false;
  bool consentSet_ = false;
  bool debuggerShown_ = false;
  int pick_ = 0;
  std::map<std::string, Unit> units_;
};

}  // namespace adsim
