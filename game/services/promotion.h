// Cross-promotion and the daily-rewards panel's two buttons.
//
// UTMCrossPromotionManager.OpenLinkUTM(id) opens the store page of another app with a referrer
// naming this one: STORE + "/store/apps/details?id=" + id + "&referrer=utm_source%3D" + own id.
// The id is percent-encoded (an ordinary package id such as "com.maker.game" is unchanged), so
// an argument holding '&', '#', '?' or blanks cannot add or change query keys.
//
// myClaim wires the daily-rewards panel's claim and watch-a-video-to-advance buttons.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Button;
}

class UTMCrossPromotionManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "UTMCrossPromotionManager";
  static inline UTMCrossPromotionManager* instance = nullptr;

  // The store's host.
  std::string storeHost = "https://play.google.com";

  UTMCrossPromotionManager();
  void Awake() override;
  void OnDestroy() override;
  void OpenLinkUTM(const std::string& URL);

  // The link OpenLinkUTM opens (pure).
  static std::string linkFor(const std::string& host, const std::string& id,
                             const std::string& ownId);
  // RFC 3986 unreserved characters stay, every other byte becomes %XX.
  static std::string percentEncode(const std::string& s);

  static void reflect(engine::TypeBuilder<UTMCrossPromotionManager>& t);
};

class myClaim : public engine::Component {
 public:
  static constexpr const char* kTypeName = "myClaim";
  engine::Button* claimbtn = nullptr;
  engine::Button* AdvanceDay = nullptr;
  myClaim();
  void Start() override;
  static void reflect(engine::TypeBuilder<myClaim>& t);
};
