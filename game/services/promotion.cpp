/*
 * Builds and opens store links for cross-promotion, and connects the daily-rewards buttons to
 * their panel. OpenLinkUTM passes the target id and this app's own id through linkFor, which
 * encodes both with percentEncode. myClaim does its work once, in Start, and needs the panel to
 * exist by then.
 */
#include "game/services/promotion.h"

#include "platform/daily_rewards/daily_rewards.h"
#include "platform/engine/binding.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

UTMCrossPromotionManager::UTMCrossPromotionManager() {
  setHooks(0);
}
void UTMCrossPromotionManager::Awake() {
  instance = this;
}
void UTMCrossPromotionManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

std::string UTMCrossPromotionManager::percentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned matters: a byte such as 0xC3 held in a signed char would be negative, and c >> 4
  // would index before the table. As written it gives "%C3", and '&' (0x26) gives "%26".
  for (unsigned char c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string UTMCrossPromotionManager::linkFor(const std::string& host, const std::string& id,
                                              const std::string& ownId) {
  // The '=' after utm_source is written as %3D so that the whole pair travels as the value of
  // referrer instead of splitting it.
  return host + "/store/apps/details?id=" + percentEncode(id) + "&referrer=utm_source%3D" +
         percentEncode(ownId);
}

void UTMCrossPromotionManager::OpenLinkUTM(const std::string& URL) {
  // Despite its name, the URL argument is a package id, not a full link.
  engine::Device::openUrl(linkFor(storeHost, URL, engine::Device::packageIdentifier()));
}

void UTMCrossPromotionManager::reflect(engine::TypeBuilder<UTMCrossPromotionManager>& t) {
  t.field("storeHost", &UTMCrossPromotionManager::storeHost)
      .op("OpenLinkUTM", &UTMCrossPromotionManager::OpenLinkUTM);
}

static engine::TypeRegistrar<UTMCrossPromotionManager> regUTM(
    "UTMCrossPromotionManager", &UTMCrossPromotionManager::reflect);

myClaim::myClaim() {
  setHooks(0);
}

void myClaim::Start() {
  auto* panel = daily_rewards::DailyRewards::instance;
  // Without a live panel both buttons stay unbound; nothing tries again later.
  if (!panel || panel->destroyed()) return;
  auto bind = [panel](engine::Button* b, const char* op) {
    if (!b) return;
    engine::Binding binding;
    binding.target = panel;
    binding.op = op;
    // The panel's life token travels with the raw pointer, so the binding carries a way to tell
    // that the panel has gone.
    binding.targetAlive = panel->lifeToken();
    b->onClick.push_back(binding);
  };
  bind(claimbtn, "Claim");
  bind(AdvanceDay, "RequestAdvanceDay");
}

void myClaim::reflect(engine::TypeBuilder<myClaim>& t) {
  t.field("claimbtn", &myClaim::claimbtn).field("AdvanceDay", &myClaim::AdvanceDay);
}

static engine::TypeRegistrar<myClaim> regMyClaim("myClaim", &myClaim::reflect);
