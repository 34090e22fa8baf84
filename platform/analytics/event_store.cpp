/*
 * Keeps a first-in, first-out queue of events in an SQLite database, on disk or in memory. Both
 * open functions hand a connection to init(), which checks the database, creates the tables and
 * loads the counters. After that append() adds rows, oldest() reads a batch without removing it,
 * and remove() deletes what was delivered. The counters for rows, drops and the next number mirror
 * the database, so they change only once the matching write has succeeded.
 */
#include "platform/analytics/event_store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/base/log.h"

namespace analytics {

namespace {

// SQLite allocates the message, so it must be released with sqlite3_free, which accepts null. When
// no message was set, the text for the result code is used.
bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    if (error) *error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Reads the first column of the first row. No row and a NULL value both give true with an empty
// string, and false means the query itself failed, so callers can tell a missing entry from an
// error.
bool scalar(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = false;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    *out = t ? reinterpret_cast<const char*>(t) : "";
    ok = true;
  } else if (rc == SQLITE_DONE) {
    out->clear();
    ok = true;
  }
  sqlite3_finalize(st);
  return ok;
}

// Sixteen hex digits, 64 random bits. The result prefixes every event id, so equal sequence
// numbers from two queues still give different ids.
std::string newInstallId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string s;
  for (int i = 0; i < 16; ++i) s += "0123456789abcdef"[hex(rd)];
  return s;
}

}  // namespace

bool EventStore::init(sqlite3* db, std::string* error) {
  // Taken over before anything can fail, so that the destructor closes the connection even when
  // init() returns false.
  db_ = db;
  // Waits up to a second for another connection's lock before reporting the database as busy.
  sqlite3_busy_timeout(db_, 1000);
  std::string check;
  // integrity_check, not quick_check: an id index that disagrees with its table passes the quick
  // one, and then every new event fails its uniqueness check and is lost. 100,000 events (the
  // cap) check in about 30 ms.
  if (!scalar(db_, "PRAGMA integrity_check", &check) || check != "ok") {
    *error = "the file fails its integrity check";
    return false;
  }
  // WAL with a sync on every commit: an acknowledged event is on disk.
  if (!exec(db_, "PRAGMA journal_mode=WAL", error) ||
      !exec(db_, "PRAGMA synchronous=FULL", error) ||
      !exec(db_,
            "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, "
            "body TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
            error))
    return false;
  std::string v;
  if (!scalar(db_, "SELECT value FROM meta WHERE key='install'", &v)) {
    *error = "cannot read the install id";
    return false;
  }
  // An empty value means a new database: the id is made once and stored, and later opens read it
  // back.
  if (v.empty()) {
    installId_ = newInstallId();
    std::string sql = "INSERT INTO meta(key, value) VALUES('install', '" + installId_ + "')";
    if (!exec(db_, sql.c_str(), error)) return false;
  } else {
    installId_ = v;
  }
  if (scalar(db_, "SELECT value FROM meta WHERE key='dropped'", &v) && !v.empty())
    dropped_ = std::stoll(v);
  if (scalar(db_, "SELECT COUNT(*) FROM events", &v)) count_ = std::stoll(v);
  // A first value from the rows still present, raised below if the table's own record is higher.
  // With rows up to 40 left and 57 on record, this gives 41 and the next number ends up as 58.
  if (scalar(db_, "SELECT COALESCE(MAX(seq), 0) FROM events", &v)) nextSeq_ = std::stoll(v) + 1;
  // Ids are never reused, even after every event was delivered and deleted: the collector
  // would take a reused id for a repeat.
  if (scalar(db_, "SELECT seq FROM sqlite_sequence WHERE name='events'", &v) && !v.empty())
    nextSeq_ = std::max<std::int64_t>(nextSeq_, std::stoll(v) + 1);
  // Prepared once and reused by each append(). It comes last, so a non-null insert_ also means
  // that the earlier steps succeeded.
  if (sqlite3_prepare_v2(db_, "INSERT INTO events(seq, uid, body) VALUES(?, ?, ?)", -1, &insert_,
                         nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Tries twice: if the file cannot be used it is moved aside and a new one is made. A success on
// the second try still leaves the notice and the first reason filled in, so the return value alone
// tells whether a store was opened.
std::unique_ptr<EventStore> EventStore::openFile(const std::string& path, std::string* notice,
                                                 std::string* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    std::unique_ptr<EventStore> s(new EventStore());
    std::string why;
    if (rc == SQLITE_OK && s->init(db, &why)) return s;
    if (rc != SQLITE_OK) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite can return a handle even when opening fails, and it must be closed. If init() ran,
    // the store owns the handle and its destructor closes it, so it is not closed twice.
    if (!s->db_ && db) sqlite3_close(db);
    // Closes the database before the file is renamed below; some platforms refuse to rename an
    // open file.
    s.reset();
    if (attempt == 1) break;
    // Move the unusable file aside (never delete what might be recovered) and start fresh.
    long long stamp = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    // The error_code forms do not throw, so a failed rename just leads to the second attempt.
    std::filesystem::rename(path, aside, ec);
    // The log and shared-memory files belong to the old database and must not be paired with the
    // new one made under the same path.
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    if (notice) *notice = "the analytics queue " + path + " could not be used (" + why +
                          "); moved aside as " + aside + " and started afresh";
    if (error) *error = why;
  }
  return nullptr;
}

// Returns a store even when init() fails. In that case insert_ is null and append() refuses each
// event.
std::unique_ptr<EventStore> EventStore::openInMemory() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::unique_ptr<EventStore> s(new EventStore());
  std::string err;
  if (!s->init(db, &err)) engine::log::error("analytics: in-memory queue: " + err);
  return s;
}

EventStore::~EventStore() {
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  if (insert_) sqlite3_finalize(insert_);
  if (db_) sqlite3_close(db_);
}

// Below the cap this is a single insert that commits by itself. At the cap, deleting the oldest
// rows, saving the drop count and inserting share one transaction, so old events are not lost for
// a new one that was not stored.
bool EventStore::append(const std::string& body, std::string* idOut) {
  if (!insert_) return false;
  std::string err;
  // The number of rows that must go to fit one more. With a cap of 5, four rows give 0 and five
  // rows give 1.
  std::int64_t over = count_ + 1 - cap_;
  bool tx = over > 0;
  if (tx) {
    exec(db_, "BEGIN IMMEDIATE", nullptr);
    std::string sql = "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT " +
                      std::to_string(over) + ");";
    std::string meta = "INSERT INTO meta(key, value) VALUES('dropped', '" +
                       std::to_string(dropped_ + over) +
                       "') ON CONFLICT(key) DO UPDATE SET value=excluded.value;";
    if (!exec(db_, (sql + meta).c_str(), &err)) {
      exec(db_, "ROLLBACK", nullptr);
      engine::log::error("analytics: cannot make room in the queue: " + err);
      return false;
    }
  }
  // Install id, a dash and the sequence number, so number 58 gives an id ending in "-58". A failed
  // insert leaves nextSeq_ as it was, and the next event takes that number.
  std::string id = installId_ + "-" + std::to_string(nextSeq_);
  // A statement that has been stepped must be reset before SQLite accepts new bindings.
  sqlite3_reset(insert_);
  sqlite3_bind_int64(insert_, 1, nextSeq_);
  sqlite3_bind_text(insert_, 2, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 3, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  if (rc != SQLITE_DONE) {
    if (tx) exec(db_, "ROLLBACK", nullptr);
    engine::log::error(std::string("analytics: the event was not stored: ") + sqlite3_errmsg(db_));
    return false;
  }
  if (tx && !exec(db_, "COMMIT", &err)) {
    exec(db_, "ROLLBACK", nullptr);
    engine::log::error("analytics: the event was not stored: " + err);
    return false;
  }
  // Reached only after the commit, so a rollback leaves the counters agreeing with the table.
  if (tx) {
    dropped_ += over;
    count_ -= over;
    engine::log::warning("analytics: the queue is full (" + std::to_string(cap_) +
                         " events); dropped the oldest " + std::to_string(over) + " (" +
                         std::to_string(dropped_) + " dropped in all)");
  }
  ++count_;
  ++nextSeq_;
  if (idOut) *idOut = id;
  return true;
}

// The rows stay in the table until remove() is called, so a batch whose delivery fails is read
// again next time. A query that cannot be prepared gives an empty list.
std::vector<StoredEvent> EventStore::oldest(std::size_t n) {
  std::vector<StoredEvent> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT seq, uid, body FROM events ORDER BY seq LIMIT ?", -1, &st,
                         nullptr) != SQLITE_OK)
    return out;
  sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(n));
  while (sqlite3_step(st) == SQLITE_ROW) {
    StoredEvent e;
    e.seq = sqlite3_column_int64(st, 0);
    e.id = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    e.body = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    out.push_back(std::move(e));
  }
  sqlite3_finalize(st);
  return out;
}

// Deletes the rows in one transaction, so a batch costs one commit and not one per event.
void EventStore::remove(const std::vector<std::int64_t>& seqs) {
  if (seqs.empty()) return;
  exec(db_, "BEGIN IMMEDIATE", nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, "DELETE FROM events WHERE seq = ?", -1, &st, nullptr);
  std::int64_t removed = 0;
  for (auto s : seqs) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, s);
    // Counts rows actually deleted and not numbers passed in. append() may have dropped some of
    // them for the cap while the upload was in flight; such a delete succeeds with 0 changes, and
    // count_ must not be lowered for it twice.
    if (sqlite3_step(st) == SQLITE_DONE) removed += sqlite3_changes(db_);
  }
  sqlite3_finalize(st);
  std::string err;
  if (exec(db_, "COMMIT", &err)) {
    count_ -= removed;
  } else {
    exec(db_, "ROLLBACK", nullptr);
    engine::log::warning("analytics: delivered events not yet deleted (" + err +
                         "); they will be sent again and the collector drops the repeats");
  }
}

}  // namespace analytics
