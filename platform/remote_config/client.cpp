/*
 * Fetches a map of string values over HTTP on a worker thread and brings the outcome back to the
 * thread that calls pump(). FetchAsync() queues the continuation and starts the worker, which
 * writes its result into Shared and sets `done`. pump() sees that, joins the worker, and
 * finishRequest() stores the values in fetched_ and turns the waiting continuations into posted
 * ones. GetValue() reads active_, which changes when ActivateAsync() copies fetched_ into it.
 * Shared is what both threads touch, under its mutex; the other members belong to the calling
 * thread.
 */
#include "platform/remote_config/client.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <utility>

#include "platform/base/log.h"
#include "platform/http/exchange.h"

namespace remote_config {

const char* statusName(FetchStatus s) {
  switch (s) {
    case FetchStatus::Success:
      return "Success";
    case FetchStatus::Failure:
      return "Failure";
    case FetchStatus::Pending:
      return "Pending";
  }
  return "Failure";
}

bool splitUrl(const std::string& url, UrlParts* out, std::string* error) {
  UrlParts p;
  std::size_t sep = url.find("://");
  if (sep == std::string::npos) {
    *error = "not a URL (no scheme://)";
    return false;
  }
  p.scheme = url.substr(0, sep);
  if (p.scheme != "http" && p.scheme != "https") {
    *error = "only http:// and https:// are allowed, not " + p.scheme + "://";
    return false;
  }
  std::size_t hostStart = sep + 3;
  std::size_t pathStart = url.find_first_of("/?#", hostStart);
  p.hostPort = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos
                                                                     : pathStart - hostStart);
  if (p.hostPort.empty() || p.hostPort.find_first_of(" \t\r\n@") != std::string::npos) {
    *error = "no usable host in the URL";
    return false;
  }
  p.path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  if (std::size_t hash = p.path.find('#'); hash != std::string::npos) p.path.erase(hash);
  if (p.path.empty() || p.path[0] != '/') p.path = "/" + p.path;
  for (char c : url) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, from turning negative and being
    // refused where char is signed.
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) {
      *error = "the URL holds blanks or control characters";
      return false;
    }
  }
  *out = std::move(p);
  return true;
}

// The worker holds its own reference, so the slot lives as long as either side uses it. `done`
// starts true because no request is running yet; a waiting pump() then returns at once.
struct Client::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = true;
  bool ok = false;
  std::map<std::string, std::string> values;
  std::string error;
  // Ends the request in flight at once (quitting); a fresh one for every request.
  std::shared_ptr<http::Abandon> stop;
};

namespace {

// The request, on the worker thread.
void request(Settings s, std::shared_ptr<Client::Shared> out_) {
  // Each way out of request() has to go through here, or a waiting pump() would block for ever.
  // The outcome and `done` change under one lock, so a reader that sees `done` sees the whole
  // outcome.
  auto finish = [&](bool ok, std::map<std::string, std::string> v, std::string err) {
    std::lock_guard lock(out_->mutex);
    out_->ok = ok;
    out_->values = std::move(v);
    out_->error = std::move(err);
    out_->done = true;
    out_->cv.notify_all();
  };
  UrlParts parts;
  std::string err;
  if (!splitUrl(s.url, &parts, &err)) {
    finish(false, {}, "the configured URL " + s.url + " is refused: " + err);
    return;
  }
  http::Limits limits;
  limits.deadlineSeconds = s.deadlineSeconds;
  limits.connectTimeoutSeconds = s.connectTimeoutSeconds;
  limits.idleTimeoutSeconds = s.readTimeoutSeconds;
  limits.maxHeaderCount = s.maxHeaderCount;
  limits.maxHeaderBytes = s.maxHeaderBytes;
  limits.maxBodyBytes = s.maxReplyBytes;
  http::Request req;
  req.url = s.url;
  req.headers = {{"Cache-Control", "no-cache"}, {"Accept", "application/json"}};
  // `stop` is read without the lock: it is set before this thread starts and replaced only after
  // this thread has been joined.
  http::Result res = http::exchange(req, limits, out_->stop.get());
  if (!res.ok) {
    finish(false, {}, res.error);
    return;
  }
  if (res.reply.status != 200) {
    finish(false, {}, "the server answered HTTP " + std::to_string(res.reply.status));
    return;
  }
  ParsedValues parsed = parseValues(res.reply.body, s.maxReplyBytes);
  if (!parsed.ok) {
    finish(false, {}, parsed.error);
    return;
  }
  finish(true, std::move(parsed.values), {});
}

}  // namespace

Client::Client() : shared_(std::make_shared<Shared>()) {}

Client::~Client() {
  // Destroying a std::thread that is still joinable ends the program, so this waits for the
  // request.
  if (worker_.joinable()) worker_.join();
}

Client& Client::DefaultInstance() {
  static Client c;
  return c;
}

void Client::configure(Settings settings) {
  settings_ = std::move(settings);
}

bool Client::inFlight() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->done;
}

void Client::FetchAsync(std::function<void(const FetchTask&)> done) {
  // Queued before the check below, so a caller who arrives during a request is served by that
  // request's end.
  waiting_.push_back(std::move(done));
  if (inFlight()) return;
  info_.lastFetchStatus = FetchStatus::Pending;
  // Without a URL no thread starts, yet the continuation is still posted for pump() and not called
  // from inside FetchAsync().
  if (settings_.url.empty()) {
    finishRequest(false, {}, "no remote configuration URL is set (settings.json "
                             "\"remote_config_url\" or TUKTUK_REMOTE_CONFIG_URL)");
    return;
  }
  // The last worker may have ended without being collected, and assigning over a joinable
  // std::thread ends the program.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(shared_->mutex);
    // Cleared before the thread starts; done afterwards, it could wipe out the `done` of a worker
    // that had already finished.
    shared_->done = false;
    shared_->stop = std::make_shared<http::Abandon>();
  }
  worker_ = std::thread(request, settings_, shared_);
}

void Client::finishRequest(bool ok, std::map<std::string, std::string> values,
                           std::string error) {
  if (ok) {
    info_.lastFetchStatus = FetchStatus::Success;
    info_.fetchTimeSeconds = std::chrono::duration<double>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    info_.lastError.clear();
    // Only a success replaces the fetched values; after a failure, earlier values still waiting
    // for activation stay available.
    fetched_ = std::move(values);
    fetchedUnactivated_ = true;
  } else {
    info_.lastFetchStatus = FetchStatus::Failure;
    info_.lastError = error;
    engine::log::warning("remote config: fetch failed: " + error);
  }
  ++info_.fetchesEnded;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& w : waiting) {
    posted_.push_back([w = std::move(w)] {
      FetchTask t;
      t.completed = true;
      if (w) w(t);
    });
  }
}

void Client::ActivateAsync(std::function<void(bool)> done) {
  // Compared before active_ is overwritten. Activating twice after one fetch reports false the
  // second time, as does a fetch that brought the same values. The new values are readable at
  // once; only the callback waits for pump().
  bool changed = fetchedUnactivated_ && fetched_ != active_;
  if (fetchedUnactivated_) active_ = fetched_;
  fetchedUnactivated_ = false;
  posted_.push_back([done = std::move(done), changed] {
    if (done) done(changed);
  });
}

FetchInfo Client::Info() const {
  return info_;
}

std::string Client::GetValue(const std::string& key) const {
  auto it = active_.find(key);
  return it == active_.end() ? std::string() : it->second;
}

void Client::abandon() {
  std::shared_ptr<http::Abandon> stop;
  {
    std::lock_guard lock(shared_->mutex);
    stop = shared_->stop;
  }
  if (!worker_.joinable()) return;
  // Called with the mutex released, since the worker needs it to hand over its result before the
  // join can return.
  if (stop) stop->abandon();
  collectEnded();
}

void Client::collectEnded() {
  // Joined before locking, for the same hand-over. The thread is no longer joinable afterwards, so
  // one outcome is passed on once.
  worker_.join();
  bool ok;
  std::map<std::string, std::string> values;
  std::string error;
  {
    std::lock_guard lock(shared_->mutex);
    ok = shared_->ok;
    values = std::move(shared_->values);
    error = std::move(shared_->error);
  }
  finishRequest(ok, std::move(values), std::move(error));
}

void Client::pump(bool wait) {
  bool ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    // The wait releases the mutex while it sleeps, which lets the worker store its result.
    if (wait) shared_->cv.wait(lock, [&] { return shared_->done; });
    ended = shared_->done && worker_.joinable();
  }
  if (ended) collectEnded();
  // Continuations may post more (a fetch's continuation activates): run until none are left.
  for (int round = 0; round < 8 && !posted_.empty(); ++round) {
    // Moved out first, because a continuation may add to posted_ while the loop runs. Whatever is
    // left after eight rounds stays queued for the next pump().
    auto due = std::move(posted_);
    posted_.clear();
    for (auto& f : due) f();
  }
}

void Client::reset() {
  // After this join pump() finds no joinable worker, so the old request's outcome is never
  // collected. Continuations not yet run are dropped below.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->done = true;
  }
  waiting_.clear();
  posted_.clear();
  info_ = {};
  fetched_.clear();
  active_.clear();
  fetchedUnactivated_ = false;
  settings_ = {};
}

}  // namespace remote_config
