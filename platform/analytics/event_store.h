// The analytics queue on disk: events.sqlite in the data dir. Every event is committed before
// append() returns, so one that was acknowledged survives a crash; delivered events are deleted.
// The queue is capped: when full, the oldest events are dropped (with a warning) and counted.
//
// Two games may share the file: each takes the next sequence number from the database inside
// its write transaction, so neither overwrites nor refuses the other's events. An event the
// file refuses — another program holds the write lock past a short wait, the disk is full or
// read-only, the file cannot be opened — is kept in memory, in order, and stored by a later
// retryKept(); it is never dropped for that. A file whose contents are wrong (damaged, another
// layout, a value that does not read back as what the queue wrote) is moved aside with its
// side files, never deleted, and a fresh queue made; an I/O error is not taken for damage.
//
// Main thread only (the uploader's worker never touches it).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace analytics {

inline constexpr const char kEventsFileName[] = "events.sqlite";
inline constexpr std::int64_t kDefaultQueueCap = 100000;
// How long a write waits for another program's write lock before the event is kept in memory.
inline constexpr int kDefaultBusyWaitMs = 100;

struct StoredEvent {
  std::int64_t seq = 0;
  std::string id;    // unique across installs: "<install id>-<seq>"; the collector de-duplicates by it
  std::string body;  // the event as JSON
};

class EventStore {
 public:
  // Opens (creates) the file. A file whose contents are wrong is moved aside as
  // events.sqlite.corrupt-<time> (with its -wal, -shm and -journal) and a fresh one made. A file
  // that cannot be used now (I/O: full, read-only, a path too long, busy) stays as it is; the
  // store keeps events in memory and retryKept() tries the file again. `notice` says what
  // happened in either case, `error` why. Never null.
  static std::unique_ptr<EventStore> openFile(const std::string& path, std::string* notice,
                                              std::string* error);
  static std::unique_ptr<EventStore> openInMemory();
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Commits one event and gives its id. When the file refuses it, the event is kept in memory
  // (no id yet; `ticket` names it until retryKept() stores it). While events are kept, new ones
  // join them without touching the file, so a locked file costs one short wait, not one per
  // event. False only when the event could not even be kept (over the cap in memory).
  bool append(const std::string& body, std::string* idOut = nullptr,
              std::uint64_t* ticketOut = nullptr);
  struct StoredLater {
    std::uint64_t ticket = 0;
    std::string id;
  };
  // Tries once to store the kept events, oldest first (reopening the file first when it could
  // not be opened); returns those that were stored.
  std::vector<StoredLater> retryKept();
  std::size_t kept() const { return kept_.size(); }
  // Why events are kept in memory; "" when none are.
  const std::string& problem() const { return problem_; }
  // Writes the file refused (each keeps events in memory).
  std::int64_t refusedWrites() const { return refusedWrites_; }
  bool onDisk() const { return db_ != nullptr && !path_.empty(); }

  // Up to `n` of the oldest stored events.
  std::vector<StoredEvent> oldest(std::size_t n);
  void remove(const std::vector<std::int64_t>& seqs);
  // Stored events, as this store last saw them (another game's events count once it writes).
  std::int64_t count() const { return count_; }
  // Events dropped to keep under the cap, since the file was made.
  std::int64_t dropped() const { return dropped_; }
  void setCap(std::int64_t cap) { cap_ = cap > 0 ? cap : 1; }
  std::int64_t cap() const { return cap_; }
  void setBusyWaitMs(int ms);
  const std::string& installId() const { return installId_; }

 private:
  enum class Open { Ok, Unusable, Unavailable };
  EventStore() = default;
  Open openDb(std::string* why);
  Open init(std::string* why);
  void closeDb(bool untouched);
  // One event in one write transaction; SQLITE_OK or the error (message in `why`).
  int storeOne(const std::string& body, std::string* id, std::string* why);
  void keep(const std::string& body, std::uint64_t ticket, const std::string& why);

  std::string path_;  // "" for a queue in memory
  bool fileRefused_ = false;  // wrong contents that could not be moved aside: not retried
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int64_t count_ = 0;
  std::int64_t dropped_ = 0;
  std::int64_t cap_ = kDefaultQueueCap;
  int busyWaitMs_ = kDefaultBusyWaitMs;
  std::string installId_;
  struct Kept {
    std::uint64_t ticket;
    std::string body;
  };
  std::deque<Kept> kept_;
  std::uint64_t nextTicket_ = 1;
  std::string problem_;
  std::int64_t refusedWrites_ = 0;
};

// Moves `path` and its -wal, -shm and -journal to `path`.corrupt-<time>[-n] so that a kill at
// any point never leaves a -wal without its main file under either name: the new names are
// made first (hard links, or copies where the file system has none), main file first; then the
// old names go, side files first. False (with `error`) when anything could not be moved; what
// was made is undone and the originals stay. `stopAfterSteps` (tests) stops after that many
// steps, as a kill would.
bool moveFileAside(const std::string& path, std::string* movedTo, std::string* error,
                   int stopAfterSteps = -1);

}  // namespace analytics
