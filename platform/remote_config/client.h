// The remote configuration service: string values fetched over HTTP(S) from one URL that the
// player's settings name (see README.md). Main-thread API; the request itself runs on a worker
// thread and its continuation is posted back, to run from pump() on the main thread.
//
//   auto& rc = remote_config::Client::DefaultInstance();
//   rc.FetchAsync([](const remote_config::FetchTask& t) { ... rc.ActivateAsync(...) ... });
//   every frame: rc.pump(headless);   // headless runs wait for a request in flight
//
// A fetch never serves a cached reply. A fetch fails — and the values stay as they were — when
// no URL is configured, the server cannot be reached in time, answers other than 200, or sends
// a reply that parseValues() refuses (over 64 KB, not a JSON object of strings). A request
// ends by its deadline (10 s) whatever the server does, holds at most 100 header lines and
// 64 KB of headers, and abandon() ends it at once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/remote_config/values.h"

namespace remote_config {

enum class FetchStatus { Success, Failure, Pending };
// "Success", "Failure", "Pending".
const char* statusName(FetchStatus s);

struct FetchInfo {
  FetchStatus lastFetchStatus = FetchStatus::Pending;
  // Seconds since the Unix epoch of the last successful fetch; 0 before one.
  double fetchTimeSeconds = 0;
  // Why the last fetch failed (empty after a success).
  std::string lastError;
  // How many fetches ended, in either way.
  int fetchesEnded = 0;
};

// What a fetch continuation receives.
struct FetchTask {
  bool completed = false;
};

struct Settings {
  // http:// or https:// URL of a JSON object of string values; empty: no remote configuration.
  std::string url;
  // The whole request, connecting to the last byte of the reply.
  double deadlineSeconds = 10;
  double connectTimeoutSeconds = 3;
  // The longest silence from the server.
  double readTimeoutSeconds = 3;
  std::size_t maxReplyBytes = kMaxReplyBytes;
  std::size_t maxHeaderCount = 100;
  std::size_t maxHeaderBytes = 64 * 1024;
};

// scheme://host[:port][/path]: splits a URL; false (with `error`) for anything that is not
// plain http or https with a host.
struct UrlParts {
  std::string scheme;    // "http" or "https"
  std::string hostPort;  // "127.0.0.1:8080"
  std::string path;      // "/config" ("/" when empty), query included
};
bool splitUrl(const std::string& url, UrlParts* out, std::string* error);

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The service instance the game uses.
  static Client& DefaultInstance();

  void configure(Settings settings);
  const Settings& settings() const { return settings_; }

  // Starts a fetch. `done` runs from pump() once the request has ended, either way; Info() then
  // says how. A fetch asked for while one is in flight joins it (both continuations run).
  void FetchAsync(std::function<void(const FetchTask&)> done);
  // Makes the last fetched values current; `done` runs from pump() (true when anything changed).
  void ActivateAsync(std::function<void(bool)> done);

  FetchInfo Info() const;
  // The current (activated) value, "" when the key is not defined.
  std::string GetValue(const std::string& key) const;
  const std::map<std::string, std::string>& AllValues() const { return active_; }

  bool inFlight() const;
  // Runs the continuations that are due, on the calling thread. With `wait`, first waits for
  // a request in flight to end (at most its timeouts).
  void pump(bool wait);

  // Ends a request in flight at once (the game is quitting) and joins its worker; the fetch
  // ends as failed. Its continuations run at the next pump(), if there is one (at quit, none).
  void abandon();

  // Back to the start state (waits for a request in flight): tests.
  void reset();

  // The worker's hand-over slot (defined in client.cpp).
  struct Shared;

 private:
  // Joins the worker whose request has ended and hands its outcome on.
  void collectEnded();
  void finishRequest(bool ok, std::map<std::string, std::string> values, std::string error);

  Settings settings_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::vector<std::function<void(const FetchTask&)>> waiting_;
  std::vector<std::function<void()>> posted_;
  FetchInfo info_;
  std::map<std::string, std::string> fetched_;
  std::map<std::string, std::string> active_;
  bool fetchedUnactivated_ = false;
};

}  // namespace remote_config
