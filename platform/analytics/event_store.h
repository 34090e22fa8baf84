// The analytics queue on disk: events.sqlite in the data dir. Every event is committed before
// append() returns, so one that was acknowledged survives a crash; delivered events are deleted.
// The queue is capped: when full, the oldest events are dropped (with a warning) and counted.
//
// Main thread only (the uploader's worker never touches it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace analytics {

inline constexpr const char kEventsFileName[] = "events.sqlite";
inline constexpr std::int64_t kDefaultQueueCap = 100000;

struct StoredEvent {
  std::int64_t seq = 0;
  std::string id;    // unique across installs: "<install id>-<seq>"; the collector de-duplicates by it
  std::string body;  // the event as JSON
};

class EventStore {
 public:
  // Opens (creates) the file. A file that cannot be used is moved aside as
  // events.sqlite.corrupt-<time> and a fresh one made; `notice` says so. Null only when not even
  // a fresh file can be made (`error` says why).
  static std::unique_ptr<EventStore> openFile(const std::string& path, std::string* notice,
                                              std::string* error);
  static std::unique_ptr<EventStore> openInMemory();
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Commits one event; false (logged) when the disk refused it.
  bool append(const std::string& body, std::string* idOut = nullptr);
  // Up to `n` of the oldest events.
  std::vector<StoredEvent> oldest(std::size_t n);
  void remove(const std::vector<std::int64_t>& seqs);
  std::int64_t count() const { return count_; }
  // Events dropped to keep under the cap, since the file was made.
  std::int64_t dropped() const { return dropped_; }
  void setCap(std::int64_t cap) { cap_ = cap > 0 ? cap : 1; }
  std::int64_t cap() const { return cap_; }
  const std::string& installId() const { return installId_; }

 private:
  EventStore() = default;
  bool init(sqlite3* db, std::string* error);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int64_t count_ = 0;
  std::int64_t dropped_ = 0;
  std::int64_t nextSeq_ = 1;
  std::int64_t cap_ = kDefaultQueueCap;
  std::string installId_;
};

}  // namespace analytics
