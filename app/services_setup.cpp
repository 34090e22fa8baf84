#include "app/services_setup.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ads/simulation.h"
#include "platform/analytics/analytics.h"
#include "platform/base/log.h"
#include "platform/remote_config/client.h"

namespace app {

ServiceUrls serviceUrls(const std::string& dataDir, const ServiceUrls& commandLine) {
  ServiceUrls u;
  std::ifstream in(dataDir + "/settings.json");
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    // Malformed text gives a discarded value instead of an exception, so it ends in the same
    // warning as valid JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) {
      engine::log::warning(dataDir + "/settings.json is not a JSON object; ignored");
    } else {
      auto str = [&](const char* key, std::string* out) {
        auto it = j.find(key);
        // A missing key is normal and passes silently; a value of the wrong type is reported and
        // leaves the URL empty.
        if (it == j.end()) return;
        if (it->is_string()) {
          *out = it->get<std::string>();
        } else {
          engine::log::warning(dataDir + "/settings.json: \"" + key + "\" must be a string; ignored");
        }
      };
      str("remote_config_url", &u.remoteConfig);
      str("analytics_url", &u.analytics);
    }
  }
  // An empty variable counts as unset, so it cannot blank a URL from settings.json.
  if (const char* e = std::getenv("TUKTUK_REMOTE_CONFIG_URL"); e && *e) u.remoteConfig = e;
  if (const char* e = std::getenv("TUKTUK_ANALYTICS_URL"); e && *e) u.analytics = e;
  if (!commandLine.remoteConfig.empty()) u.remoteConfig = commandLine.remoteConfig;
  if (!commandLine.analytics.empty()) u.analytics = commandLine.analytics;
  return u;
}

void openServices(const std::string& dataDir, const ServiceUrls& commandLine,
                  std::optional<std::uint64_t> seed) {
  ServiceUrls u = serviceUrls(dataDir, commandLine);
  remote_config::Settings rs;
  rs.url = u.remoteConfig;
  remote_config::Client::DefaultInstance().configure(rs);
  analytics::Analytics::get().open(dataDir);
  analytics::UploadSettings as;
  as.url = u.analytics;
  analytics::Analytics::get().configure(as);
  adsim::Simulation::get().reset();
  if (seed) adsim::Simulation::get().seed(*seed);
  // A QA tester may change the simulated networks' table (fill rates, latencies, revenue).
  const std::string adsFile = dataDir + "/ads.json";
  if (std::ifstream ads{adsFile}) {
    std::stringstream ss;
    ss << ads.rdbuf();
    std::string err;
    if (adsim::parseSimSettings(ss.str(), &adsim::Simulation::get().settings(), &err))
      engine::log::info("ads: simulated networks' settings from " + adsFile);
    else
      engine::log::warning(adsFile + ": " + err + "; the shipped settings are used");
  }
}

void closeServices(bool waitForRequests) {
  auto& rc = remote_config::Client::DefaultInstance();
  auto& an = analytics::Analytics::get();
  if (waitForRequests) {
    // At most one deadline each; a headless session's output does not depend on the timing.
    rc.pump(true);
  } else {
    // The window quits now whatever a server does: a fetch in flight is dropped (the next
    // launch fetches again), an upload in flight stays queued and goes out next launch.
    rc.abandon();
    an.abandonUpload(0);
  }
  an.close();
}

}  // namespace app
