// Holds the three remote switches of the advertising layer, fetched once per launch from the
// remote configuration service (platform/remote_config). The ad managers read the fields
// through RemoteConfigManager::instance when they need them and never wait for the fetch.
//
//   adDelay  minimum gap between interstitials, seconds as a decimal number ("" = no gap)
//   maxRect  "1": the mediation SDK's medium rectangle; "0" or "": the second network's;
//            anything else: none
//   openAd   "1" or "": the mediation SDK's app-open ads; "2": the second network's; else none
//
// Lives on a splash-scene object that survives scene changes, so `instance` stays valid.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace remote_config {
struct FetchTask;
}

class RemoteConfigManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RemoteConfigManager";

  // The live holder; set when created, never cleared while its object lives.
  static inline RemoteConfigManager* instance = nullptr;

  // Scene values until a fetch succeeds, then the fetched strings.
  std::string adDelay;
  std::string maxRect;
  std::string openAd;

  RemoteConfigManager();
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Starts the fetch; the continuation is FetchComplete.
  void CheckRemoteConfigValues();
  void FetchComplete(const remote_config::FetchTask& fetchTask);

  static void reflect(engine::TypeBuilder<RemoteConfigManager>& t);

 private:
  RemoteConfigManager* previous_ = nullptr;
};

// The switches as the ad managers read them: the holder's value, or "" without a holder.
namespace remote {
std::string adDelay();
std::string maxRect();
std::string openAd();
}  // namespace remote
