/*
 * Checks events, hands their bodies to the EventStore and delivers the stored ones in batches.
 * pump() drives delivery: it collects a finished upload, then may start the next on a worker
 * thread, so at most one is in flight. Main thread and worker share nothing but the Upload, and
 * its reference count tells when the worker is through. The journal follows each event from
 * waiting in memory, through its id in the queue, to delivered. Refused writes and failed uploads
 * have separate backoffs, both measured on the caller's clock.
 */
#include "platform/analytics/analytics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/base/log.h"
#include "platform/http/exchange.h"

namespace analytics {

// The main thread fills this in before the worker starts and then leaves it alone, except for
// stop. The seqs name the rows to delete after a delivery, the ids the journal entries to mark.
struct Analytics::Upload {
  std::vector<std::int64_t> seqs;
  std::vector<std::string> ids;
  std::string url;
  std::string body;
  http::Limits limits;
  // Ends the POST at once (quitting).
  http::Abandon stop;
  // Written by the worker, read after join.
  bool ok = false;
  std::string error;
};

namespace {

double wallClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void post(Analytics::Upload* u) {
  http::Request req;
  req.method = "POST";
  req.url = u->url;
  req.headers = {{"Content-Type", "application/json"}};
  req.body = u->body;
  http::Result res = http::exchange(req, u->limits, &u->stop);
  if (!res.ok) {
    u->error = res.error;
    return;
  }
  // Any 2xx status is a delivery: 204 counts, while 302 or 500 sends the batch back through the
  // retry path.
  if (res.reply.status < 200 || res.reply.status > 299) {
    u->error = "the collector answered HTTP " + std::to_string(res.reply.status);
    return;
  }
  u->ok = true;
}

}  // namespace

Analytics& Analytics::get() {
  static Analytics a;
  return a;
}

Analytics::Analytics() = default;

Analytics::~Analytics() {
  // Destroying a std::thread that is still joinable ends the process.
  if (worker_.joinable()) worker_.join();
}

bool Analytics::open(const std::string& dataDir) {
  close();
  journal_.clear();
  journalIndex_.clear();
  stats_ = {};
  if (dataDir.empty()) {
    store_ = EventStore::openInMemory();
    return store_ != nullptr;
  }
  std::string notice, error;
  // openFile() hands back a store even when the file cannot be used; events then wait in memory,
  // and the notice is what tells of it.
  store_ = EventStore::openFile(dataDir + "/" + kEventsFileName, &notice, &error);
  if (!notice.empty()) engine::log::warning("analytics: " + notice);
  return store_ != nullptr;
}

// The result of an upload in flight is discarded, so its rows stay in the queue and go out again
// under the same ids. Waiting events get one more try, and noteStored() has to run before
// keptJournal_ is cleared, since it looks their tickets up there.
void Analytics::close() {
  if (worker_.joinable()) worker_.join();
  upload_.reset();
  if (store_ && store_->kept() > 0) noteStored(store_->retryKept());
  store_.reset();
  keptJournal_.clear();
  nextStoreRetryAt_ = 0;
  storeRetryDelay_ = 0;
}

void Analytics::reset() {
  close();
  settings_ = {};
  initialized_ = false;
  journal_.clear();
  journalIndex_.clear();
  stats_ = {};
}

void Analytics::configure(UploadSettings s) {
  settings_ = std::move(s);
  // A batch of 0 would make pump() post empty batches while the queue never shrinks.
  if (settings_.batchSize == 0) settings_.batchSize = 1;
}

EventStore* Analytics::store() {
  if (!store_) store_ = EventStore::openInMemory();
  return store_.get();
}

void Analytics::record(const std::string& body) {
  std::string id;
  std::uint64_t ticket = 0;
  if (!store()->append(body, &id, &ticket)) return;
  // An empty id means the event waits in memory, so its journal entry is found by ticket until
  // noteStored() supplies the id. In both cases size() before the push_back is the new entry's
  // index.
  if (id.empty()) {
    keptJournal_[ticket] = journal_.size();
  } else {
    journalIndex_[id] = journal_.size();
  }
  journal_.push_back({id, summary(body), false});
}

void Analytics::noteStored(const std::vector<EventStore::StoredLater>& stored) {
  for (const auto& s : stored) {
    auto it = keptJournal_.find(s.ticket);
    if (it == keptJournal_.end()) continue;
    journal_[it->second].id = s.id;
    journalIndex_[s.id] = it->second;
    keptJournal_.erase(it);
  }
}

void Analytics::retryKept(double now) {
  if (!store_ || store_->kept() == 0 || now < nextStoreRetryAt_) return;
  noteStored(store_->retryKept());
  if (store_->kept() == 0) {
    storeRetryDelay_ = 0;
    nextStoreRetryAt_ = 0;
    return;
  }
  // Still refused: try again later, less often while it lasts (1 s, 2 s, ... 30 s).
  storeRetryDelay_ = storeRetryDelay_ <= 0 ? 1 : std::min(storeRetryDelay_ * 2, 30.0);
  nextStoreRetryAt_ = now + storeRetryDelay_;
}

void Analytics::LogEvent(const std::string& name, const std::vector<Param>& params) {
  std::string err;
  if (!validName(name, &err)) {
    engine::log::error("analytics: event \"" + name + "\" not recorded: " + err);
    return;
  }
  // One bad parameter name rejects the whole event, so no event is stored with parts missing.
  for (const auto& p : params) {
    if (!validName(p.name, &err)) {
      engine::log::error("analytics: event " + name + ": parameter \"" + p.name +
                         "\" not recorded: " + err);
      return;
    }
  }
  record(appEventBody(name, params, wallClock()));
}

void Analytics::NewProgressionEvent(ProgressionStatus status, const std::string& p1,
                                    const std::string& p2) {
  std::vector<std::string> names{p1};
  if (!p2.empty()) names.push_back(p2);
  std::string err;
  for (const auto& n : names) {
    if (!validName(n, &err)) {
      engine::log::error("analytics: progression \"" + n + "\" not recorded: " + err);
      return;
    }
  }
  record(progressionBody(status, names, wallClock()));
}

void Analytics::NewDesignEvent(const std::string& eventName) {
  std::string err;
  if (!validName(eventName, &err)) {
    engine::log::error("analytics: design event \"" + eventName + "\" not recorded: " + err);
    return;
  }
  record(designBody(eventName, wallClock()));
}

// The join comes first: ok and error may be read only once the worker has ended. With the POST
// still running this blocks until it ends.
void Analytics::finishUpload(double now) {
  worker_.join();
  std::shared_ptr<Upload> u = std::move(upload_);
  upload_.reset();
  if (!u) return;
  if (u->ok) {
    // If the delete fails, the store logs it and the rows go out again under the same ids.
    store()->remove(u->seqs);
    stats_.delivered += static_cast<std::int64_t>(u->seqs.size());
    for (const auto& id : u->ids) {
      auto it = journalIndex_.find(id);
      if (it != journalIndex_.end()) journal_[it->second].delivered = true;
    }
    stats_.retryDelay = 0;
    stats_.nextAttemptAt = now;
    stats_.lastError.clear();
  } else {
    ++stats_.failures;
    // With the default settings the waits are 2, 4, 8 and so on to 256, then 300 seconds. A
    // success sets the wait back to 0.
    stats_.retryDelay = stats_.retryDelay <= 0
                            ? settings_.firstRetrySeconds
                            : std::min(stats_.retryDelay * 2, settings_.maxRetrySeconds);
    stats_.nextAttemptAt = now + stats_.retryDelay;
    // Logged only when the reason changes, so a long outage does not repeat one line at each
    // retry.
    if (stats_.lastError != u->error)
      engine::log::warning("analytics: delivery failed: " + u->error + "; trying again in " +
                           std::to_string(static_cast<long long>(stats_.retryDelay)) + " s");
    stats_.lastError = u->error;
  }
}

void Analytics::pump(double now, bool wait) {
  if (store_ && store_->kept() > 0) {
    // Zero means that no retry is set yet. Setting it one second ahead makes the call below return
    // without touching the file.
    if (nextStoreRetryAt_ == 0) nextStoreRetryAt_ = now + 1;  // the first refusal just happened
    retryKept(now);
  }
  if (upload_) {
    // The worker holds the second reference until post() returns; a count of 1 means
    // finishUpload() will join without a real wait.
    if (!wait) {
      // Not joined yet: is the worker done? (The worker owns nothing but the Upload.)
      if (upload_.use_count() > 1) return;
    }
    finishUpload(now);
  }
  // After a success nextAttemptAt equals now, so the next batch starts in this same call. With 250
  // events and batches of 100, the uploads carry 100, 100 and 50.
  if (settings_.url.empty() || !store_ || store_->count() == 0 || now < stats_.nextAttemptAt)
    return;
  auto u = std::make_shared<Upload>();
  std::vector<StoredEvent> rows = store_->oldest(settings_.batchSize);
  for (const auto& r : rows) {
    u->seqs.push_back(r.seq);
    u->ids.push_back(r.id);
  }
  u->body = batchBody(rows);
  u->url = settings_.url;
  u->limits.deadlineSeconds = settings_.deadlineSeconds;
  u->limits.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
  u->limits.idleTimeoutSeconds = settings_.readTimeoutSeconds;
  u->limits.maxHeaderCount = settings_.maxHeaderCount;
  u->limits.maxHeaderBytes = settings_.maxHeaderBytes;
  // The collector's reply is only looked at for its status.
  u->limits.maxBodyBytes = 64 * 1024;
  ++stats_.attempts;
  upload_ = u;
  worker_ = std::thread([u]() mutable {
    post(u.get());
    u.reset();  // tells the main thread it is done
  });
  if (wait) finishUpload(now);
}

void Analytics::abandonUpload(double now) {
  // If the reply came in before the stop, ok is already set and finishUpload() counts a delivery.
  if (!upload_) return;
  upload_->stop.abandon();
  finishUpload(now);
}

void Analytics::abandonUploadForTest() {
  if (worker_.joinable()) worker_.join();
  upload_.reset();
}

}  // namespace analytics
