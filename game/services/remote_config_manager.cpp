#include "game/services/remote_config_manager.h"

#include <cstdio>

#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/device.h"
#include "platform/engine/registry.h"
#include "platform/remote_config/client.h"

using remote_config::Client;

RemoteConfigManager::RemoteConfigManager() {
  setHooks(kUpdate);
}

void RemoteConfigManager::Awake() {
  if (instance && instance != this && !instance->destroyed()) previous_ = instance;
  instance = this;
  // The holder lives for the whole run, like the ad managers that read it.
  if (!gameObject().parent()) gameObject().setPersistent(true);
  // One fetch per run: a copy made by a later visit of the splash leaves it to the first holder,
  // which lives on with the fetched values.
  if (previous_) return;
  if (!engine::Device::internetReachable()) return;
  CheckRemoteConfigValues();
}

void RemoteConfigManager::OnDestroy() {
  // A copy that goes at once (the splash visited again) hands the slot back to the holder that
  // has the fetched values.
  if (instance == this) instance = previous_ && !previous_->destroyed() ? previous_ : nullptr;
}

void RemoteConfigManager::Update() {
  // Continuations run here, on the main thread. A scripted (headless) run waits for a fetch in
  // flight so that it prints the same on every run; the window never waits.
  Client::DefaultInstance().pump(engine::Device::headless());
}

void RemoteConfigManager::CheckRemoteConfigValues() {
  engine::log::info("Fetching data...");
  std::weak_ptr<void> alive = lifeToken();
  Client::DefaultInstance().FetchAsync([this, alive](const remote_config::FetchTask& t) {
    if (!alive.expired()) FetchComplete(t);
  });
}

void RemoteConfigManager::FetchComplete(const remote_config::FetchTask& fetchTask) {
  if (!fetchTask.completed) {
    engine::log::error("Retrieval hasn't finished.");
    return;
  }
  Client& rc = Client::DefaultInstance();
  remote_config::FetchInfo info = rc.Info();
  if (info.lastFetchStatus != remote_config::FetchStatus::Success) {
    engine::log::error(std::string("FetchComplete was unsuccessful\nLastFetchStatus: ") +
                       remote_config::statusName(info.lastFetchStatus));
    return;
  }
  std::weak_ptr<void> alive = lifeToken();
  rc.ActivateAsync([this, alive](bool) {
    if (alive.expired()) return;
    Client& rc = Client::DefaultInstance();
    char when[64];
    std::snprintf(when, sizeof when, "%.0f", rc.Info().fetchTimeSeconds);
    engine::log::info(std::string("Remote data loaded and ready for use. Last fetch time ") +
                      when + ".");
    adDelay = rc.GetValue("adDelay");
    maxRect = rc.GetValue("maxRect");
    openAd = rc.GetValue("openAd");
    engine::log::info("adDelay: " + adDelay);
    engine::log::info("maxRect: " + maxRect);
    engine::log::info("openAd: " + openAd);
    for (const auto& [k, v] : rc.AllValues()) {
      engine::log::info("Key :" + k);
      engine::log::info("Value: " + v);
    }
  });
}

void RemoteConfigManager::reflect(engine::TypeBuilder<RemoteConfigManager>& t) {
  t.field("adDelay", &RemoteConfigManager::adDelay)
      .field("maxRect", &RemoteConfigManager::maxRect)
      .field("openAd", &RemoteConfigManager::openAd)
      .op("CheckRemoteConfigValues", &RemoteConfigManager::CheckRemoteConfigValues);
}

static engine::TypeRegistrar<RemoteConfigManager> regRemoteConfigManager(
    "RemoteConfigManager", &RemoteConfigManager::reflect);

namespace remote {
std::string adDelay() {
  return RemoteConfigManager::instance ? RemoteConfigManager::instance->adDelay : std::string();
}
std::string maxRect() {
  return RemoteConfigManager::instance ? RemoteConfigManager::instance->maxRect : std::string();
}
std::string openAd() {
  return RemoteConfigManager::instance ? RemoteConfigManager::instance->openAd : std::string();
}
}  // namespace remote
