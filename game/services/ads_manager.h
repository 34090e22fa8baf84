// The game's single entry point to advertising. Lives on a splash-scene object that survives
// every scene change; callers reach it through AdsManager::Instance (null in scenes started
// without the splash, so check it).
//
// The ad networks are not wired in yet: every operation only logs what it was asked to do.
// Operations never block and return nothing; an ad that cannot be shown is simply not shown.
#pragma once

#include <string>

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

class AdsManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsManager";

  // The one live manager. A second copy (the splash scene visited again) destroys itself.
  static inline AdsManager* Instance = nullptr;
  // What the next finished rewarded video grants (reward:: numbers). Written by requesters just
  // before ShowRewardedAd, never reset, lives for the whole run.
  static inline int rewardType = 0;

  // The consent panel of the splash scene (agree, disagree, privacy policy).
  engine::GameObject* consentForm = nullptr;
  std::string privacy_Policy = "https://tuktuk.town/privacy";

  void Awake() override;
  void OnDestroy() override;

  // The consent gate: with "consent" stored, initializeAd at once; otherwise the form on the
  // next frame, holding the time scale at 0 (and the splash bar hidden) until it is answered.
  void initializeAd_showConsent();
  void showConsent();
  void consentTrue();
  void consentFalse();
  void privacyPolicy();
  // Stops at once without internet; the networks themselves are not wired in yet.
  void initializeAd();

  void ShowSmallBanner();
  void HideSmallBanner();
  void ShowLargeBanner();
  void HideLargeBanner();
  void ShowInterstitial();
  void ShowRewardedAd();
};
