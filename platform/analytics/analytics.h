// The two analytics services the game reports to, over one durable queue:
//  - app analytics: named events with typed parameters (LogEvent);
//  - game progression: progression events with a status and names, and design events.
//
// Every event is committed to events.sqlite (event_store.h) before the call returns. When a
// collector URL is configured (the player's settings; see README.md) the queue is delivered by
// HTTP POST in batches (payload.h), each event carrying its id so the collector can drop
// repeats; a failed delivery is retried with exponential backoff, and delivered events are
// deleted. Without a URL nothing leaves the machine and the queue only grows (up to its cap).
//
// Main thread only. The POST runs on a worker thread; pump() (every frame) starts uploads and
// handles their replies. Headless runs pump with wait = true: an upload in flight is awaited
// (at most its deadline, 10 s), so scripted sessions print the same bytes on every run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/event_store.h"
#include "platform/analytics/payload.h"

namespace analytics {

struct UploadSettings {
  std::string url;  // http(s); empty: no delivery
  // The whole POST, connecting to the last byte of the reply.
  double deadlineSeconds = 10;
  double connectTimeoutSeconds = 3;
  // The longest silence from the collector.
  double readTimeoutSeconds = 5;
  std::size_t maxHeaderCount = 100;
  std::size_t maxHeaderBytes = 64 * 1024;
  std::size_t batchSize = 100;
  double firstRetrySeconds = 2;
  double maxRetrySeconds = 300;
};

class Analytics {
 public:
  static Analytics& get();
  Analytics();
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Opens events.sqlite in `dataDir` (empty: a queue in memory, for tests). A previous queue is
  // closed first. False only when no queue could be made at all.
  bool open(const std::string& dataDir);
  // Waits for an upload in flight, then closes the queue.
  void close();
  void configure(UploadSettings s);
  const UploadSettings& settings() const { return settings_; }
  EventStore* store();

  // --- App analytics ------------------------------------------------------------------------
  void LogEvent(const std::string& name, const std::vector<Param>& params);

  // --- Game progression ---------------------------------------------------------------------
  void Initialize() { initialized_ = true; }
  bool initialized() const { return initialized_; }
  void NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                           const std::string& progression02 = "");
  void NewDesignEvent(const std::string& eventName);

  // --- Delivery -----------------------------------------------------------------------------
  void pump(double now, bool wait);
  bool uploading() const { return worker_.joinable(); }
  // Ends an upload in flight at once (the game is quitting) and joins its worker. It counts as
  // a failed delivery: its events stay queued and go out again, under the same ids.
  void abandonUpload(double now);
  // A crash between the send and the delete, for tests: the reply of the upload in flight is
  // never handled, so its events stay queued.
  void abandonUploadForTest();

  struct JournalEntry {
    std::string id;  // "" while the event waits in memory for the queue file
    std::string summary;  // payload.h summary()
    bool delivered = false;
  };
  // Events recorded since open(), in order.
  const std::vector<JournalEntry>& journal() const { return journal_; }
  struct Stats {
    std::int64_t delivered = 0;
    int attempts = 0;
    int failures = 0;
    double retryDelay = 0;  // the wait after the last failure
    double nextAttemptAt = 0;
    std::string lastError;
  };
  const Stats& stats() const { return stats_; }

  // Back to the start state (closes the queue, clears the settings): tests.
  void reset();

  // One POST in flight (defined in analytics.cpp).
  struct Upload;

 private:
  void record(const std::string& body);
  void finishUpload(double now);
  // Events the queue file refused wait in the store; retried from pump().
  void retryKept(double now);
  void noteStored(const std::vector<EventStore::StoredLater>& stored);

  UploadSettings settings_;
  std::unique_ptr<EventStore> store_;
  bool initialized_ = false;
  std::vector<JournalEntry> journal_;
  std::map<std::string, std::size_t> journalIndex_;
  std::map<std::uint64_t, std::size_t> keptJournal_;  // store ticket -> journal entry
  double nextStoreRetryAt_ = 0;
  double storeRetryDelay_ = 0;
  Stats stats_;
  std::thread worker_;
  std::shared_ptr<Upload> upload_;
};

}  // namespace analytics
