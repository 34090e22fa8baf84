/*
 * Keeps event bodies in an SQLite file that several processes may share, and gives each stored
 * event a unique id. Opening checks the whole file before the first write: one with wrong contents
 * is moved aside and replaced, one that is out of reach for now is left alone. append() commits an
 * event or, if the file refuses, puts it in kept_, which retryKept() drains in order, reopening
 * the file if needed. Numbers are chosen inside the write transaction, from the file and not from
 * memory. count_ is an estimate between checks, because other processes add and delete rows too.
 */
#include "platform/analytics/event_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/base/log.h"

namespace analytics {

namespace {

// The queue's own layout, as SQLite keeps it in sqlite_schema.
constexpr const char kEventsTable[] =
    "CREATE TABLE events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, "
    "body TEXT NOT NULL)";
// Both layouts are compared as text with what SQLite recorded, so they must agree with the CREATE
// statements in init(). A change on one side only would make init() reject the queues it finds and
// have them moved aside.
constexpr const char kMetaTable[] = "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
// SQLite's own table of AUTOINCREMENT counters: with other columns, every insert fails.
constexpr const char kSequenceTable[] = "CREATE TABLE sqlite_sequence(name,seq)";
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};
// Sequence numbers stay far from the end of int64, so next = last + 1 never overflows.
constexpr std::int64_t kMaxSeq = std::int64_t{1} << 62;

// SQLite keeps only the message of the latest call on a connection, so this has to run before a
// ROLLBACK or a close. Without a connection, the text comes from the code alone.
std::string describe(sqlite3* db, int rc) {
  std::string s = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int sys = db ? sqlite3_system_errno(db) : 0;
  if (sys != 0) s += std::string(" (") + std::strerror(sys) + ")";
  return s;
}

// Errors of the file system and of other programs, not of the file's contents: such a file
// stays where it is and is tried again later.
bool ioError(int rc) {
  // Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_NOLFS:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

// Runs one or more statements and stops at the first that fails. A transaction opened by an
// earlier one stays open then, so callers that begin one must roll it back.
bool exec(sqlite3* db, const char* sql, std::string* why, int* rcOut = nullptr) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rcOut) *rcOut = rc;
  if (rc != SQLITE_OK) {
    if (why) *why = msg ? msg : sqlite3_errstr(rc);
    if (why && sqlite3_system_errno(db) != 0)
      *why += std::string(" (") + std::strerror(sqlite3_system_errno(db)) + ")";
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// One row of a query, every column read through these checks.
class Row {
 public:
  // Prepares and makes the first step at once, so has() can be asked straight after construction.
  // A failed prepare leaves st_ null, which sqlite3_finalize accepts. Scopes around the Row
  // objects end their statements before the writes that follow.
  Row(sqlite3* db, const char* sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    if (rc_ == SQLITE_OK) rc_ = sqlite3_step(st_);
  }
  ~Row() { sqlite3_finalize(st_); }
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  // SQLITE_ROW, SQLITE_DONE (no row) or the error.
  int rc() const { return rc_; }
  bool has() const { return rc_ == SQLITE_ROW; }
  int type(int col) const { return sqlite3_column_type(st_, col); }
  std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
  std::string text(int col) const {
    // The text is fetched before its length, because fetching may convert the value and the length
    // must be that of the converted text. NULL reads as an empty string.
    const unsigned char* t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
  }
  bool next() { return (rc_ = sqlite3_step(st_)) == SQLITE_ROW; }
  std::string why() const { return describe(db_, rc_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  int rc_;
};

// A count kept as text: decimal digits only, at most 18 of them.
bool parseCount(const std::string& s, std::int64_t* out) {
  // Eighteen digits stay below the int64 limit of about 9.2e18, so the value cannot overflow.
  if (s.empty() || s.size() > 18) return false;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops quietly at the first character it cannot use, so "12x" is caught by the end
  // check, and "-5" by the sign check.
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return false;
  *out = v;
  return true;
}

// init() pastes the id into SQL text between quotes, so the character set must never include an
// apostrophe.
bool validInstallId(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

// Makes layouts comparable whatever their spacing: runs of blanks become one space, and blanks at
// both ends go.
std::string collapse(std::string s) {
  std::string out;
  for (char c : s) {
    bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string newInstallId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string s;
  // Sixteen hex digits are 64 random bits, which keeps the ids of separate installs apart without
  // any coordination.
  for (int i = 0; i < 16; ++i) s += "0123456789abcdef"[hex(rd)];
  return s;
}

std::string timestamp() {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

// What stops writing in the file's folder, if anything: SQLite's own errno is that of its last
// call (often the -shm or -wal it could not make), so the folder is asked directly.
std::string folderProblem(const std::string& file) {
  std::string dir = std::filesystem::path(file).parent_path().string();
  // A bare file name has no parent path; its folder is the current one.
  if (dir.empty()) dir = ".";
  if (::access(dir.c_str(), W_OK) != 0) return std::strerror(errno);
  struct statvfs fs;
  if (::statvfs(dir.c_str(), &fs) == 0 && fs.f_bavail == 0) return std::strerror(ENOSPC);
  return "";
}

bool exists(const std::string& p) {
  struct stat st;
  // lstat looks at the name itself, so a symbolic link that points nowhere still counts as taken.
  return ::lstat(p.c_str(), &st) == 0;
}

// A second name for `from`: a hard link, or a copy where the file system has none.
bool secondName(const std::string& from, const std::string& to, std::string* error) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  // Saved now, because later calls may overwrite errno.
  int e = errno;
  // These codes mean that a hard link is impossible here, so a copy is tried. Others, such as
  // EEXIST or ENOSPC, are reported as they are.
  if (e == EPERM || e == EXDEV || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK || e == ENOSYS) {
    std::error_code ec;
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec)) return true;
    std::filesystem::remove(to, ec);
    *error = "cannot copy " + from + " to " + to + ": " + ec.message();
    return false;
  }
  *error = "cannot make " + to + ": " + std::strerror(e);
  return false;
}

}  // namespace

// Builds a list of steps and then runs them in order. A negative stopAfterSteps runs them all;
// otherwise the move halts there with nothing undone, as a kill would leave it. With a main file
// and a -wal there are four steps, so a value of 2 leaves both files under both names.
bool moveFileAside(const std::string& path, std::string* movedTo, std::string* error,
                   int stopAfterSteps) {
  std::string base = path + ".corrupt-" + timestamp();
  auto taken = [](const std::string& b) {
    if (exists(b)) return true;
    for (const char* side : kSideFiles)
      if (exists(b + side)) return true;
    return false;
  };
  // A second move within the same second gets "-1", then "-2". The side files are checked too, so
  // a moved -wal cannot meet one from an earlier move.
  for (int n = 1; taken(base) && n < 1000; ++n)
    base = path + ".corrupt-" + timestamp() + "-" + std::to_string(n);
  std::vector<std::string> sides;
  for (const char* side : kSideFiles)
    if (exists(path + side)) sides.push_back(side);

  // New names first, main file first; then the old names go, side files first. A kill between
  // any two steps leaves, under each name, either no -wal or a -wal with its main file.
  std::vector<std::function<bool()>> steps;
  std::vector<std::string> made;
  auto makeName = [&](const std::string& from, const std::string& to) {
    steps.push_back([&, from, to] {
      if (!secondName(from, to, error)) return false;
      made.push_back(to);
      return true;
    });
  };
  makeName(path, base);
  for (const auto& s : sides) makeName(path + s, base + s);
  auto dropName = [&](const std::string& p) {
    steps.push_back([&, p] {
      // A name that is already gone is what the step wanted, so ENOENT counts as done.
      if (::unlink(p.c_str()) == 0 || errno == ENOENT) return true;
      *error = "cannot remove " + p + ": " + std::strerror(errno);
      return false;
    });
  };
  for (const auto& s : sides) dropName(path + s);
  dropName(path);

  int done = 0;
  for (auto& step : steps) {
    if (stopAfterSteps >= 0 && done == stopAfterSteps) return false;
    if (!step()) {
      // Undo: the new names are only second names of files still there (side files first).
      for (auto it = made.rbegin(); it != made.rend(); ++it) ::unlink(it->c_str());
      return false;
    }
    ++done;
  }
  *movedTo = base;
  return true;
}

// ---- Opening ------------------------------------------------------------------------------

EventStore::Open EventStore::init(std::string* why) {
  // Set before the first query, so that a lock held by another process makes the checks wait up to
  // this long instead of failing at once.
  sqlite3_busy_timeout(db_, busyWaitMs_);
  // Everything up to the writes below only reads, so a file found wrong is moved aside as it was.
  // integrity_check, not quick_check: an id index that disagrees with its table passes the quick
  // one, and then every new event fails its uniqueness check. 100,000 events (the cap) check in
  // about 30 ms.
  {
    Row r(db_, "PRAGMA integrity_check");
    if (!r.has()) {
      *why = r.rc() == SQLITE_DONE ? "the integrity check gives no answer" : r.why();
      // The split that the callers act on: Unavailable leaves the file for a later try, Unusable
      // has it moved aside. An answer without a row is a fault of the contents.
      return r.rc() != SQLITE_DONE && ioError(r.rc()) ? Open::Unavailable : Open::Unusable;
    }
    if (r.text(0) != "ok") {
      *why = "the file fails its integrity check (" + r.text(0).substr(0, 200) + ")";
      return Open::Unusable;
    }
  }
  // Only the queue's own objects, in its own layout.
  bool haveEvents = false, haveMeta = false;
  {
    Row r(db_, "SELECT type, name, sql FROM sqlite_schema");
    // Each schema entry has to match one of the known objects, and the first stranger ends the
    // check. A new, empty file has no entries and passes with both flags false. The automatic
    // indexes have NULL as their sql, which text() reads as empty.
    for (bool row = r.has(); row; row = r.next()) {
      const std::string type = r.text(0), name = r.text(1), sql = collapse(r.text(2));
      if (type == "table" && name == "events" && sql == kEventsTable) {
        haveEvents = true;
      } else if (type == "table" && name == "meta" && sql == kMetaTable) {
        haveMeta = true;
      } else if ((type == "table" && name == "sqlite_sequence" && sql == kSequenceTable) ||
                 (type == "index" && sql.empty() && (name == "sqlite_autoindex_events_1" ||
                                                     name == "sqlite_autoindex_meta_1"))) {
      } else {
        *why = "it holds " + type + " " + name.substr(0, 60) +
               (name == "events" || name == "meta" ? " in another layout" : ", not the queue's");
        return Open::Unusable;
      }
    }
    if (r.rc() != SQLITE_DONE) {
      *why = r.why();
      return ioError(r.rc()) ? Open::Unavailable : Open::Unusable;
    }
  }
  // The two tables are created in one transaction, so a file with just one was not left like that
  // by init().
  if (haveEvents != haveMeta) {
    *why = std::string("it has no ") + (haveEvents ? "meta" : "events") + " table";
    return Open::Unusable;
  }
  // Every value read back is what the queue writes.
  std::string install;
  std::int64_t lastSeq = 0;
  if (haveEvents) {
    {
      Row r(db_, "SELECT value, typeof(value) FROM meta WHERE key='install'");
      // A missing id is accepted and made further down; an id that is present but malformed is
      // not.
      if (r.has()) {
        install = r.text(0);
        if (r.text(1) != "text" || !validInstallId(install)) {
          *why = "its install id is not one the queue makes";
          return Open::Unusable;
        }
      } else if (r.rc() != SQLITE_DONE) {
        *why = r.why();
        return ioError(r.rc()) ? Open::Unavailable : Open::Unusable;
      }
    }
    {
      Row r(db_, "SELECT value FROM meta WHERE key='dropped'");
      dropped_ = 0;
      // Without a row nothing has been dropped yet, and the count stays 0.
      if (r.has() && !parseCount(r.text(0), &dropped_)) {
        *why = "its count of dropped events \"" + r.text(0).substr(0, 40) + "\" is not a count";
        return Open::Unusable;
      }
    }
    {
      // SQLite keeps the highest number ever used here, even after the rows are deleted, so it can
      // be above MAX(seq).
      Row r(db_, "SELECT seq, typeof(seq) FROM sqlite_sequence WHERE name='events'");
      if (r.has()) {
        if (r.text(1) != "integer" || r.integer(0) < 0 || r.integer(0) >= kMaxSeq) {
          *why = "its last sequence number \"" + r.text(0).substr(0, 40) + "\" is not one";
          return Open::Unusable;
        }
        lastSeq = r.integer(0);
      }
    }
    {
      Row r(db_,
            "SELECT COUNT(*), COALESCE(MAX(seq), 0), COALESCE(MIN(seq), 1), "
            "COALESCE(SUM(typeof(uid) <> 'text' OR typeof(body) <> 'text'), 0) FROM events");
      // An aggregate gives a row even for an empty table, so no row means an error. For an empty
      // table the defaults 0, 0, 1, 0 pass the checks below.
      if (!r.has()) {
        *why = r.why();
        return ioError(r.rc()) ? Open::Unavailable : Open::Unusable;
      }
      if (r.integer(1) >= kMaxSeq || r.integer(2) < 1) {
        *why = "its sequence numbers are out of range";
        return Open::Unusable;
      }
      if (r.integer(3) != 0) {
        *why = std::to_string(r.integer(3)) + " of its events are not text";
        return Open::Unusable;
      }
      count_ = r.integer(0);
      lastSeq = std::max(lastSeq, r.integer(1));
    }
  }
  (void)lastSeq;  // each insert reads it again, in its own transaction

  // The writes. WAL with a sync on every commit: an acknowledged event is on disk.
  int rc = SQLITE_OK;
  // The journal mode is stored in the file, but synchronous belongs to the connection and has to
  // be set at each opening.
  if (!exec(db_, "PRAGMA journal_mode=WAL", why, &rc) ||
      !exec(db_, "PRAGMA synchronous=FULL", why, &rc))
    return ioError(rc) ? Open::Unavailable : Open::Unusable;
  if (!haveEvents || install.empty()) {
    installId_ = install.empty() ? newInstallId() : install;
    // BEGIN IMMEDIATE takes the write lock at once. If two processes create the queue together,
    // the second finds the tables made and its id ignored, and then reads the first one's id
    // below.
    std::string sql = std::string("BEGIN IMMEDIATE;") +
                      "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "uid TEXT NOT NULL UNIQUE, body TEXT NOT NULL);"
                      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                      "INSERT OR IGNORE INTO meta(key, value) VALUES('install', '" +
                      installId_ + "');COMMIT;";
    if (!exec(db_, sql.c_str(), why, &rc)) {
      // exec() stopped at the failing statement, so the transaction may still be open. If it never
      // began, this fails harmlessly and its result is not needed.
      exec(db_, "ROLLBACK", nullptr);
      return ioError(rc) ? Open::Unavailable : Open::Unusable;
    }
    // Another game may have made the file first: its id is the one.
    Row r(db_, "SELECT value FROM meta WHERE key='install'");
    if (r.has() && validInstallId(r.text(0))) installId_ = r.text(0);
  } else {
    installId_ = install;
  }
  // Prepared once and reused for each event. storeOne() also takes a null insert_ as the sign that
  // the queue is not open.
  rc = sqlite3_prepare_v2(db_, "INSERT INTO events(seq, uid, body) VALUES(?, ?, ?)", -1, &insert_,
                          nullptr);
  if (rc != SQLITE_OK) {
    *why = describe(db_, rc);
    return ioError(rc) ? Open::Unavailable : Open::Unusable;
  }
  return Open::Ok;
}

// The statement goes before the connection, because sqlite3_close_v2 keeps a connection alive
// while statements remain on it. Normally the last connection to close copies the -wal into the
// main file and deletes it; untouched prevents that.
void EventStore::closeDb(bool untouched) {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (!db_) return;
  // A file about to be moved aside (or left for later) stays exactly as found: no checkpoint.
  if (untouched) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// On return db_ is set only for Open::Ok. The other results close it again, so append() and
// retryKept() can tell from db_ whether there is a queue to write to.
EventStore::Open EventStore::openDb(std::string* why) {
  // A -wal whose main file is gone must never meet a fresh file of the same name: SQLite would
  // replay it into that file.
  if (!exists(path_) && exists(path_ + "-wal")) {
    std::string orphan = path_ + ".orphan-" + timestamp() + "-wal";
    if (::rename((path_ + "-wal").c_str(), orphan.c_str()) != 0) {
      *why = "a -wal without its file lies at " + path_ + "-wal and cannot be moved (" +
             std::strerror(errno) + ")";
      return Open::Unavailable;
    }
    engine::log::warning("analytics: " + path_ + "-wal had no file beside it; moved to " + orphan);
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    *why = describe(db, rc);
    // SQLite usually gives a handle even when opening fails. It supplies the message above and
    // must still be closed.
    sqlite3_close_v2(db);
    if (!ioError(rc)) return Open::Unusable;
    std::string folder = folderProblem(path_);
    if (!folder.empty()) *why += "; its folder: " + folder;
    return Open::Unavailable;
  }
  db_ = db;
  // init() sets the count only when the tables already exist, so a fresh file relies on this zero.
  count_ = 0;
  dropped_ = 0;
  Open o = init(why);
  if (o != Open::Ok) closeDb(/*untouched=*/true);
  if (o == Open::Unavailable) {
    std::string folder = folderProblem(path_);
    if (!folder.empty()) *why += "; its folder: " + folder;
  }
  return o;
}

// Returns a store in every case, with or without a file behind it. An unusable file is moved aside
// once and opening is tried once more; if that fails too, nothing else is moved.
std::unique_ptr<EventStore> EventStore::openFile(const std::string& path, std::string* notice,
                                                 std::string* error) {
  std::unique_ptr<EventStore> s(new EventStore());
  s->path_ = path;
  std::string why;
  Open o = s->openDb(&why);
  std::string said;
  if (o == Open::Unusable) {
    std::string aside, moveError;
    if (moveFileAside(path, &aside, &moveError)) {
      said = "the analytics queue " + path + " could not be used (" + why + "); moved aside as " +
             aside + " and started afresh";
      std::string again;
      o = s->openDb(&again);
      if (o != Open::Ok) {
        said += ", but the fresh file cannot be used either (" + again + ")";
        why = again;
        // Stops retryKept() from opening the path again during this run. A fresh file that is
        // merely Unavailable stays open to retries.
        s->fileRefused_ = o == Open::Unusable;
      }
    } else {
      said = "the analytics queue " + path + " could not be used (" + why +
             ") and could not be moved aside (" + moveError +
             "); it is left as it is, and events are kept in memory this run";
      s->fileRefused_ = true;
    }
  } else if (o == Open::Unavailable) {
    said = "the analytics queue " + path + " cannot be opened now (" + why +
           "); the file is left as it is, and events are kept in memory and stored once it can "
           "be written";
  }
  // append() passes this reason on to keep(), which logs only a changed reason, so the notice is
  // not repeated for each event.
  if (o != Open::Ok) s->problem_ = why;
  if (notice) *notice = said;
  if (error) *error = o == Open::Ok ? std::string() : why;
  return s;
}

// path_ stays empty, which keeps retryKept() from opening a file for this store. If init() fails,
// insert_ stays null and events collect in kept_.
std::unique_ptr<EventStore> EventStore::openInMemory() {
  std::unique_ptr<EventStore> s(new EventStore());
  if (sqlite3_open(":memory:", &s->db_) != SQLITE_OK) {
    engine::log::error("analytics: no queue in memory either");
    s->closeDb(false);
    return s;
  }
  std::string err;
  if (s->init(&err) != Open::Ok) engine::log::error("analytics: in-memory queue: " + err);
  return s;
}

EventStore::~EventStore() {
  if (!kept_.empty()) {
    // The last chance to store what waits, so a lock is given up to a second. The value also
    // reaches a connection that retryKept() opens now, since init() applies busyWaitMs_.
    setBusyWaitMs(1000);
    retryKept();
    if (!kept_.empty())
      engine::log::error("analytics: " + std::to_string(kept_.size()) +
                         " event(s) could not be stored before the game ended (" + problem_ +
                         ") and are lost");
  }
  closeDb(false);
}

void EventStore::setBusyWaitMs(int ms) {
  // Kept even while no connection is open, for the next one; negative values count as 0.
  busyWaitMs_ = ms < 0 ? 0 : ms;
  if (db_) sqlite3_busy_timeout(db_, busyWaitMs_);
}

// ---- Writing ------------------------------------------------------------------------------

int EventStore::storeOne(const std::string& body, std::string* idOut, std::string* why) {
  // One transaction chooses the number, makes room, inserts and commits. Each failure after BEGIN
  // rolls back, so a refused event leaves no trace in the file and can be tried again unchanged.
  int rc = SQLITE_OK;
  if (!insert_) {
    *why = "the queue is not open";
    return SQLITE_CANTOPEN;
  }
  // The write lock first: inside it no other game can take the same sequence number.
  if (!exec(db_, "BEGIN IMMEDIATE", why, &rc)) return rc;
  // The message is built by the caller before this runs, because the ROLLBACK would replace
  // SQLite's error text.
  auto fail = [&](int code, std::string text) {
    *why = std::move(text);
    exec(db_, "ROLLBACK", nullptr);
    return code;
  };
  // The higher of two sources, so that numbers are not reused. If events 1 to 5 were delivered and
  // deleted, MAX(seq) gives 0 but sqlite_sequence still says 5, and the next event is 6. A second
  // event 1 would carry an old id, and the collector would drop it as a repeat.
  std::int64_t last = 0;
  {
    Row r(db_,
          "SELECT COALESCE((SELECT MAX(seq) FROM events), 0), "
          "(SELECT seq FROM sqlite_sequence WHERE name='events')");
    if (!r.has()) return fail(r.rc(), r.why());
    last = r.integer(0);
    if (r.type(1) == SQLITE_INTEGER) {
      last = std::max(last, r.integer(1));
    } else if (r.type(1) != SQLITE_NULL) {
      return fail(SQLITE_CORRUPT, "the queue's last sequence number is not a number");
    }
    if (last < 0 || last >= kMaxSeq)
      return fail(SQLITE_CORRUPT, "the queue's sequence numbers are out of range");
  }
  std::int64_t over = 0;
  // The real count is taken only when the estimate reaches the cap. With a cap of 100000 and
  // 100002 rows found, over is 3: three go, one comes, 100000 remain. With 99000 rows found, over
  // is negative and nothing is dropped.
  if (count_ + 1 > cap_) {
    Row r(db_, "SELECT COUNT(*) FROM events");
    if (!r.has()) return fail(r.rc(), r.why());
    count_ = r.integer(0);
    over = count_ + 1 - cap_;
  }
  std::int64_t dropped = dropped_;
  if (over > 0) {
    {
      Row r(db_, "SELECT value FROM meta WHERE key='dropped'");
      // Read again under the lock, as another process may have raised the total. Without a
      // readable value, this store's own total serves.
      if (r.has() && !parseCount(r.text(0), &dropped)) dropped = dropped_;
    }
    std::string sql = "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT " +
                      std::to_string(over) + ");" +
                      "INSERT INTO meta(key, value) VALUES('dropped', '" +
                      std::to_string(dropped + over) +
                      "') ON CONFLICT(key) DO UPDATE SET value=excluded.value;";
    std::string err;
    if (!exec(db_, sql.c_str(), &err, &rc)) return fail(rc, "cannot make room: " + err);
  }
  const std::int64_t seq = last + 1;
  std::string id = installId_ + "-" + std::to_string(seq);
  // A statement that has been stepped must be reset before SQLite accepts new bindings.
  sqlite3_reset(insert_);
  sqlite3_bind_int64(insert_, 1, seq);
  sqlite3_bind_text(insert_, 2, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 3, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(insert_);
  // Ends the insert before the COMMIT; its outcome is already in rc.
  sqlite3_reset(insert_);
  if (rc != SQLITE_DONE) return fail(rc, describe(db_, rc));
  if (!exec(db_, "COMMIT", why, &rc)) {
    // A COMMIT can fail, on a full disk for example, and leave the transaction open, which would
    // make the next BEGIN fail.
    exec(db_, "ROLLBACK", nullptr);
    return rc;
  }
  // The totals and the warning wait for the commit, so a rolled-back drop is neither counted nor
  // announced.
  if (over > 0) {
    dropped_ = dropped + over;
    count_ -= over;
    engine::log::warning("analytics: the queue is full (" + std::to_string(cap_) +
                         " events); dropped the oldest " + std::to_string(over) + " (" +
                         std::to_string(dropped_) + " dropped in all)");
  }
  ++count_;
  *idOut = std::move(id);
  return SQLITE_OK;
}

void EventStore::keep(const std::string& body, std::uint64_t ticket, const std::string& why) {
  // Memory has the same cap as the file. The oldest waiting event gives way, and its ticket never
  // comes back from retryKept().
  if (static_cast<std::int64_t>(kept_.size()) >= cap_) {
    kept_.pop_front();
    ++dropped_;
    engine::log::warning("analytics: " + std::to_string(cap_) +
                         " events wait in memory for the queue; dropped the oldest");
  }
  kept_.push_back({ticket, body});
  if (problem_ != why) {
    problem_ = why;
    engine::log::warning("analytics: events are kept in memory until the queue can store them: " +
                         why);
  }
}

bool EventStore::append(const std::string& body, std::string* idOut, std::uint64_t* ticketOut) {
  const std::uint64_t ticket = nextTicket_++;
  // Each event gets a ticket, stored or not. With an empty id, the ticket is what links the event
  // to the id that retryKept() returns later.
  if (ticketOut) *ticketOut = ticket;
  if (idOut) idOut->clear();
  // Events already wait: this one joins them, in order, without a wait on the file.
  if (!kept_.empty() || !db_) {
    keep(body, ticket, problem_.empty() ? std::string("the queue file is not open") : problem_);
    return true;
  }
  std::string id, why;
  int rc = storeOne(body, &id, &why);
  if (rc == SQLITE_OK) {
    if (idOut) *idOut = id;
    return true;
  }
  ++refusedWrites_;
  keep(body, ticket, why);
  return true;
}

// Stores waiting events from the front and stops at the first refusal, so order is kept. What was
// stored before the refusal is still returned, and the caller has to take those ids, since they
// are not reported again.
std::vector<EventStore::StoredLater> EventStore::retryKept() {
  std::vector<StoredLater> out;
  if (kept_.empty()) return out;
  // Reopens only a store that has a path and no open file, and was not told to leave the file
  // alone.
  if (!db_ && !path_.empty() && !fileRefused_) {
    std::string why;
    Open o = openDb(&why);
    if (o == Open::Unusable) {
      std::string aside, moveError;
      if (moveFileAside(path_, &aside, &moveError)) {
        engine::log::warning("analytics: the queue " + path_ + " could not be used (" + why +
                             "); moved aside as " + aside + " and started afresh");
        o = openDb(&why);
      } else {
        engine::log::error("analytics: the queue " + path_ + " could not be used (" + why +
                           ") and could not be moved aside (" + moveError + "); events stay in memory");
        fileRefused_ = true;
      }
    }
    if (o != Open::Ok) {
      problem_ = why;
      return out;
    }
    engine::log::info("analytics: the queue " + path_ + " can be written again");
  }
  // Still without a connection: either the file was given up for this run, or the queue in memory
  // could not be opened.
  if (!db_) return out;
  while (!kept_.empty()) {
    std::string id, why;
    int rc = storeOne(kept_.front().body, &id, &why);
    if (rc != SQLITE_OK) {
      ++refusedWrites_;
      problem_ = why;
      return out;
    }
    out.push_back({kept_.front().ticket, std::move(id)});
    kept_.pop_front();
  }
  // Forgetting the reason lets keep() warn again if the same trouble returns.
  problem_.clear();
  return out;
}

// ---- Reading and deleting -----------------------------------------------------------------

std::vector<StoredEvent> EventStore::oldest(std::size_t n) {
  // Reads without removing anything; rows leave the queue through remove() or through the cap. An
  // empty result can also mean that the queue is closed or the query failed.
  std::vector<StoredEvent> out;
  if (!db_) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT seq, uid, body FROM events ORDER BY seq LIMIT ?", -1, &st,
                         nullptr) != SQLITE_OK)
    return out;
  sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(n));
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The layout says NOT NULL; a row that is not text anyway is left out rather than read.
    if (sqlite3_column_type(st, 1) != SQLITE_TEXT || sqlite3_column_type(st, 2) != SQLITE_TEXT)
      continue;
    StoredEvent e;
    e.seq = sqlite3_column_int64(st, 0);
    e.id.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
    e.body.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                  static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
    out.push_back(std::move(e));
  }
  sqlite3_finalize(st);
  // Fewer than asked for: that is all there is (another game's events included).
  if (out.size() < n) count_ = static_cast<std::int64_t>(out.size());
  return out;
}

// Deletes in one transaction. After a failed BEGIN or COMMIT the rows stay queued.
void EventStore::remove(const std::vector<std::int64_t>& seqs) {
  if (seqs.empty() || !db_) return;
  std::string err;
  if (!exec(db_, "BEGIN IMMEDIATE", &err)) {
    engine::log::warning("analytics: delivered events not yet deleted (" + err +
                         "); they will be sent again and the collector drops the repeats");
    return;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, "DELETE FROM events WHERE seq = ?", -1, &st, nullptr);
  std::int64_t removed = 0;
  for (auto s : seqs) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, s);
    // A row that another process already deleted changes nothing and adds 0, so count_ falls only
    // by what this call removed.
    if (sqlite3_step(st) == SQLITE_DONE) removed += sqlite3_changes(db_);
  }
  sqlite3_finalize(st);
  if (exec(db_, "COMMIT", &err)) {
    // Held at zero, because count_ may lag behind rows that other processes added.
    count_ = std::max<std::int64_t>(0, count_ - removed);
  } else {
    exec(db_, "ROLLBACK", nullptr);
    engine::log::warning("analytics: delivered events not yet deleted (" + err +
                         "); they will be sent again and the collector drops the repeats");
  }
}

}  // namespace analytics
