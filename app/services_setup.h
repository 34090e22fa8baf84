// The outside services of a run: where the remote configuration and the analytics collector
// live, the analytics queue in the data dir, and the seed of the simulated ad networks.
//
// The URLs are the player's settings: `settings.json` in the data dir
//   {"remote_config_url": "http://...", "analytics_url": "http://..."}
// then $TUKTUK_REMOTE_CONFIG_URL / $TUKTUK_ANALYTICS_URL, then --remote-config-url /
// --analytics-url (each later one wins when set). Nothing else is ever contacted; with no URL
// the game makes no network request at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct ServiceUrls {
  std::string remoteConfig;
  std::string analytics;
};

// Reads settings.json (a file that is not a JSON object of strings is reported on stderr and
// ignored), then the environment, then the given command-line values.
ServiceUrls serviceUrls(const std::string& dataDir, const ServiceUrls& commandLine);

void openServices(const std::string& dataDir, const ServiceUrls& commandLine,
                  std::optional<std::uint64_t> seed);
// Closes the analytics queue. Requests in flight are awaited (headless runs; each ends by its
// deadline) or abandoned at once (the window, which quits within a second).
void closeServices(bool waitForRequests);

}  // namespace app
