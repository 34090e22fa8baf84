#include "platform/engine/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "platform/base/log.h"

namespace engine {

namespace {

constexpr const char* kMemoryPath = ":memory:";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
    "WITHOUT ROWID";

// Files SQLite may keep beside the database. They belong to it: a WAL left beside a fresh
// database would be replayed into it, so they always move together.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

bool defaultWritableProbe(const std::string& path) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  // WAL mode creates -wal and -shm beside the file, so the directory must be writable too.
  if (::access(dir.c_str(), W_OK) != 0) return false;
  return ::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), W_OK) == 0;
}

PrefsDatabase::WritableProbe g_writableProbe = defaultWritableProbe;

bool isContentError(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string sqliteMessage(sqlite3* db, int rc) {
  if (db) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Closes without checkpointing, so a database we are about to move aside (and its WAL) stays
// exactly as we found it.
void closeUntouched(sqlite3* db) {
  if (!db) return;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
}

// Runs a statement that returns at most one row and hands back its first column as text.
int execScalar(sqlite3* db, const char* sql, std::string* firstColumn) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    if (firstColumn && text) *firstColumn = reinterpret_cast<const char*>(text);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

std::string uriEscaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789abcdef";
      out += '%';
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool pathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

PrefsDatabase::MoveStepProbe g_moveStep = nullptr;

// Every change moveAside and recoverLoneSidecars make to the folder goes through here, so that
// a test can stop the process between any two of them.
void step(const std::string& what) {
  if (g_moveStep) g_moveStep(what);
}

// A name no file of the set has yet: <path>.<kind>-<stamp>[-n], main file and sidecars alike.
std::string freeName(const std::string& path, const char* kind) {
  const std::string base = path + "." + kind + "-" + timestamp();
  for (int n = 1;; ++n) {
    std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = pathExists(target);
    for (const char* s : kSidecars) taken = taken || pathExists(target + s);
    if (!taken) return target;
  }
}

// Moves the file and its sidecars to <path>.corrupt-<stamp>[-n]; never overwrites anything.
//
// A WAL left beside no database is deleted by SQLite when it makes a fresh one there, values and
// all, so no moment of the move may leave one: every file of the set first gets its new name as
// a second link, then the old names go, sidecars first and the database last. Killed at any
// point, the folder holds the old set whole or the new set whole (and at worst spare links).
// Where the file system has no hard links, the database is renamed first and then its sidecars;
// a kill between those leaves a lone WAL, which the next start joins back to its database
// (recoverLoneSidecars).
bool moveAside(const std::string& path, std::string* movedTo, std::string* error) {
  const std::string target = freeName(path, "corrupt");
  std::vector<const char*> sidecars;
  for (const char* s : kSidecars)
    if (pathExists(path + s)) sidecars.push_back(s);
  bool linked = true;
  std::vector<std::string> made;
  for (const char* s : sidecars) {
    step("link " + path + s);
    if (::link((path + s).c_str(), (target + s).c_str()) != 0) {
      linked = false;
      break;
    }
    made.push_back(target + s);
  }
  if (linked) {
    step("link " + path);
    linked = ::link(path.c_str(), target.c_str()) == 0;
    if (linked) made.push_back(target);
  }
  if (linked) {
    for (const char* s : sidecars) {
      step("unlink " + path + s);
      if (::unlink((path + s).c_str()) != 0) {
        *error = "moved the file to " + target + " but could not remove " + path + s + ": " +
                 std::strerror(errno);
        return false;
      }
    }
    step("unlink " + path);
    if (::unlink(path.c_str()) != 0) {
      *error = "could not remove " + path + " after linking it to " + target + ": " +
               std::strerror(errno);
      return false;
    }
    *movedTo = target;
    return true;
  }
  for (const std::string& m : made) ::unlink(m.c_str());  // a half-made set of links goes
  step("rename " + path);
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    *error = "could not rename it to " + target + ": " + std::strerror(errno);
    return false;
  }
  *movedTo = target;
  for (const char* s : sidecars) {
    std::string from = path + s;
    step("rename " + from);
    if (std::rename(from.c_str(), (target + s).c_str()) != 0) {
      *error = "moved the file to " + target + " but could not move " + from + ": " +
               std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Sidecars beside no database (a move cut short by a kill, or a database deleted by hand) would
// be deleted by SQLite when it makes a fresh save there. They go back beside the newest
// moved-aside database that lacks them, or are moved aside on their own.
void recoverLoneSidecars(const std::string& path) {
  if (pathExists(path)) return;
  std::vector<const char*> lone;
  for (const char* s : kSidecars)
    if (pathExists(path + s)) lone.push_back(s);
  if (lone.empty()) return;
  namespace fs = std::filesystem;
  const fs::path file(path);
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = file.filename().string() + ".corrupt-";
  std::string home;
  struct timespec newest{};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    bool isSidecar = false;
    for (const char* s : kSidecars) {
      const std::size_t n = std::strlen(s);
      isSidecar = isSidecar || (name.size() > n && name.compare(name.size() - n, n, s) == 0);
    }
    if (isSidecar) continue;
    const std::string candidate = e.path().string();
    bool fits = true;
    for (const char* s : lone) fits = fits && !pathExists(candidate + s);
    struct stat st;
    if (!fits || ::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The rename that moved it aside set its change time; the newest is the interrupted move.
    const bool newer = st.st_ctim.tv_sec > newest.tv_sec ||
                       (st.st_ctim.tv_sec == newest.tv_sec &&
                        (st.st_ctim.tv_nsec > newest.tv_nsec ||
                         (st.st_ctim.tv_nsec == newest.tv_nsec && candidate > home)));
    if (home.empty() || newer) {
      home = candidate;
      newest = st.st_ctim;
    }
  }
  const bool rejoin = !home.empty();
  if (!rejoin) home = freeName(path, "orphan");
  for (const char* s : lone) {
    step("rename " + path + s);
    if (std::rename((path + s).c_str(), (home + s).c_str()) != 0) {
      log::error("prefs: " + path + s + " lies beside no database and could not be moved to " +
                 home + s + ": " + std::strerror(errno));
      continue;
    }
    log::warning("prefs: " + path + s + " lay beside no database; " +
                 (rejoin ? "moved back beside " + home + ", the database it belongs to"
                         : "moved aside to " + home + s) +
                 ", so that a fresh save does not delete what it holds");
  }
}

}  // namespace

// Keys and values come from game code and tampered files alike; keep log lines on one line
// and of a sane length.
std::string quotedForLog(const std::string& s, std::size_t limit) {
  std::string out = "\"";
  const std::size_t shown = std::min(s.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\"";
  if (shown < s.size()) out += "... (" + std::to_string(s.size()) + " bytes in all)";
  return out;
}

// Result of one try at opening a prefs file.
struct PrefsOpenAttempt {
  std::unique_ptr<PrefsDatabase> db;
  // The file's content or the file itself cannot be read: moving it aside is the cure.
  bool unreadable = false;
  std::string why;
  // Set when db is read-only: why it could not be opened for writing.
  std::string whyReadOnly;
};

namespace {

struct Connection {
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
};

Connection openConnection(const std::string& name, int flags) {
  Connection c;
  c.rc = sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr);
  if (c.db) sqlite3_extended_result_codes(c.db, 1);
  return c;
}

}  // namespace

PrefsDatabase::PrefsDatabase(sqlite3* db, std::string path, bool readOnly)
    : db_(db), path_(std::move(path)), readOnly_(readOnly) {}

PrefsDatabase::~PrefsDatabase() {
  for (sqlite3_stmt* s : {get_, upsert_, all_, clear_}) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

void PrefsDatabase::setWritableProbe(WritableProbe probe) {
  g_writableProbe = probe ? probe : defaultWritableProbe;
}

void PrefsDatabase::setMoveStepProbe(MoveStepProbe probe) {
  g_moveStep = probe;
}

bool PrefsDatabase::prepareStatements(bool haveTable, std::string* error) {
  if (!haveTable) return true;  // a read-only file without our table: an empty store
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } const statements[] = {
      {&get_, "SELECT value FROM prefs WHERE key = ?1"},
      {&all_, "SELECT key, value FROM prefs ORDER BY key"},
      {&upsert_,
       "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&clear_, "DELETE FROM prefs"},
  };
  for (const auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) !=
        SQLITE_OK) {
      *error =
          std::string("its prefs table has an unexpected layout (") + sqlite3_errmsg(db_) + ")";
      return false;
    }
  }
  return true;
}

struct PrefsOpener {
  // One attempt at a usable connection to path.
  enum class Mode { ReadWrite, ReadOnly, Immutable };
  static PrefsOpenAttempt attempt(const std::string& path, Mode mode);
  // Everything short of SQLite: existence, readability, writability and the file header.
  static PrefsOpenAttempt attemptChecked(const std::string& path);
};

std::unique_ptr<PrefsDatabase> PrefsDatabase::openInMemory() {
  Connection c = openConnection(kMemoryPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (c.rc == SQLITE_OK && execScalar(c.db, kCreateTable, nullptr) == SQLITE_OK) {
    std::unique_ptr<PrefsDatabase> db(new PrefsDatabase(c.db, kMemoryPath, false));
    std::string error;
    if (db->prepareStatements(true, &error)) return db;
    log::error("prefs: could not create an in-memory store: " + error);
  } else {
    log::error(std::string("prefs: could not create an in-memory store: ") +
               sqliteMessage(c.db, c.rc));
    sqlite3_close_v2(c.db);
  }
  // Only running out of memory gets here.
  throw std::bad_alloc();
}

std::unique_ptr<PrefsDatabase> PrefsDatabase::openFile(const std::string& path,
                                                       OpenReport* report) {
  OpenReport local;
  OpenReport& rep = report ? *report : local;
  rep = OpenReport{};

  recoverLoneSidecars(path);
  PrefsOpenAttempt a = PrefsOpener::attemptChecked(path);
  if (!a.db && a.unreadable) {
    log::error("prefs: saved progress in " + path + " could not be read: " + a.why);
    std::string movedTo, moveError;
    if (moveAside(path, &movedTo, &moveError)) {
      log::error("prefs: moved the unreadable " + path + " to " + movedTo +
                 "; starting with an empty store");
      rep.movedAside = true;
      rep.movedTo = movedTo;
      rep.notice =
          "Your saved progress could not be read and was moved to " + movedTo + "; starting fresh.";
      a = PrefsOpener::attemptChecked(path);
    } else {
      a.why += "; " + moveError;
    }
  }
  if (a.db) {
    rep.readOnly = a.db->readOnly();
    if (rep.readOnly) {
      log::error("prefs: " + path + " is open read-only (" + a.whyReadOnly +
                 "): saved progress is loaded but nothing new will be saved");
      if (rep.notice.empty() && a.db->reopenable_) {
        rep.notice = "Your saved progress in " + path + " was loaded, but it cannot be saved (" +
                     a.whyReadOnly + "); the game keeps new progress and saves it once it can.";
      } else if (rep.notice.empty()) {
        rep.notice = "Your saved progress in " + path + " was loaded, but it cannot be saved (" +
                     a.whyReadOnly + "), so new progress will not be kept.";
      }
    }
    return std::move(a.db);
  }
  log::error("prefs: cannot use " + path + " (" + a.why +
             "); progress is kept in memory for this session only");
  if (rep.movedAside) {
    rep.notice = "Your saved progress could not be read and was moved to " + rep.movedTo +
                 "; a new save could not be created, so progress will be lost when the game "
                 "closes.";
  } else if (pathExists(path)) {
    rep.notice = "Your saved progress in " + path + " could not be loaded (" + a.why +
                 "); it is left as it is, and progress made now will be lost when the game "
                 "closes.";
  } else {
    rep.notice =
        "Your progress cannot be saved to " + path + ", so it will be lost when the game closes.";
  }
  return openInMemory();
}

PrefsOpenAttempt PrefsOpener::attemptChecked(const std::string& path) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    return {nullptr, false, std::string("it cannot be looked up (") + std::strerror(errno) + ")"};
  }
  if (exists) {
    if (!S_ISREG(st.st_mode)) return {nullptr, true, "it is not a regular file"};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {nullptr, true, std::string("it cannot be read (") + std::strerror(errno) + ")"};
    // Rejecting a foreign file before SQLite sees it keeps SQLite from touching any -wal or
    // -shm lying beside it.
    char header[16] = {};
    size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n > 0 && (n < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)) {
      return {nullptr, true, "it is not a database"};
    }
  }
  bool writable = g_writableProbe(path);
  if (!exists && !writable) {
    return {nullptr, false, "it does not exist and cannot be created (directory not writable)"};
  }
  std::string whyReadOnly = "the file or its folder is not writable";
  if (writable) {
    PrefsOpenAttempt a = attempt(path, Mode::ReadWrite);
    if (a.db || a.unreadable || !exists) return a;
    // A full disk (SQLite cannot make its -shm file), a file locked by another program...:
    // the progress in the file is still there and is loaded read-only below.
    whyReadOnly = a.why;
    log::warning("prefs: " + path + " could not be opened for writing (" + a.why +
                 "); reading it read-only");
  }
  PrefsOpenAttempt a = attempt(path, Mode::ReadOnly);
  // Refused for writing although writable: that may pass (room is made, the lock goes).
  if (a.db && writable) a.db->reopenable_ = true;
  if (!a.db && !a.unreadable) {
    struct stat wal;
    bool haveWal = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (!haveWal) {
      log::warning("prefs: " + path + " could not be read in place (" + a.why +
                   "); reading it as a snapshot (there is no -wal beside it)");
      a = attempt(path, Mode::Immutable);
      if (a.db && writable) a.db->reopenable_ = true;
    }
  }
  if (a.db) a.whyReadOnly = whyReadOnly;
  return a;
}

PrefsOpenAttempt PrefsOpener::attempt(const std::string& path, Mode mode) {
  PrefsOpenAttempt out;
  Connection c;
  const bool writable = mode == Mode::ReadWrite;
  if (mode == Mode::Immutable) {
    c = openConnection("file:" + uriEscaped(path) + "?immutable=1",
                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  } else if (mode == Mode::ReadOnly) {
    // Read-only without creating anything beside the file: with no locking (unix-none) and
    // exclusive locking mode, SQLite keeps the WAL index in memory instead of a -shm file, so
    // a WAL save in a read-only folder or on a full disk is read with its -wal applied.
    c = openConnection("file:" + uriEscaped(path) + "?mode=ro&vfs=unix-none",
                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (c.rc == SQLITE_OK) c.rc = execScalar(c.db, "PRAGMA locking_mode=EXCLUSIVE", nullptr);
  } else {
    c = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  }
  auto failWith = [&](int rc) {
    out.unreadable = isContentError(rc);
    out.why = sqliteMessage(c.db, rc);
    closeUntouched(c.db);
    return std::move(out);
  };
  if (c.rc != SQLITE_OK) return failWith(c.rc);
  // Another copy of the game may be mid-write; wait briefly rather than fail.
  sqlite3_busy_timeout(c.db, 1000);

  // Everything up to the layout check only reads, so a file that turns out to be damaged is
  // moved aside exactly as it was found. quick_check reads every page of this small file,
  // so damage is caught here rather than on some later read in the middle of play.
  std::string check;
  int rc = execScalar(c.db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return failWith(rc);
  if (check != "ok") {
    out.unreadable = true;
    out.why = "the database is damaged (" + check + ")";
    closeUntouched(c.db);
    return out;
  }
  std::string found;
  rc = execScalar(c.db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'",
                  &found);
  if (rc != SQLITE_OK) return failWith(rc);
  bool haveTable = !found.empty();

  std::unique_ptr<PrefsDatabase> db(new PrefsDatabase(c.db, path, !writable));
  std::string error;
  if (!db->prepareStatements(haveTable, &error)) {
    out.unreadable = true;
    out.why = error;
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return out;  // db's destructor closes the connection
  }

  if (writable) {
    // Durability: WAL with synchronous=NORMAL. A commit has reached the kernel once set()
    // returns, so killing the process at any moment keeps every acknowledged write. Only a
    // power cut or OS crash can drop the last few commits, and even that never corrupts the
    // file (the WAL is synced at each checkpoint). FULL would add an fsync to every write on
    // the main thread, a frame-sized stall on slow storage, to protect against losing a
    // coin grant in a power cut; the bench shows the difference.
    std::string mode;
    rc = execScalar(c.db, "PRAGMA journal_mode=WAL", &mode);
    if (rc == SQLITE_OK && mode != "wal") {
      log::warning("prefs: " + path + " could not switch to WAL mode (still " + mode + ")");
    }
    if (rc == SQLITE_OK) rc = execScalar(c.db, "PRAGMA synchronous=NORMAL", nullptr);
    if (rc == SQLITE_OK && !haveTable) rc = execScalar(c.db, kCreateTable, nullptr);
    if (rc == SQLITE_OK && !haveTable && !db->prepareStatements(true, &error)) rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
      out.unreadable = isContentError(rc);
      out.why = error.empty() ? sqlite3_errmsg(c.db) : error;
      return out;
    }
  }
  out.db = std::move(db);
  return out;
}

void PrefsDatabase::fail(std::string message) {
  log::error(message);
  lastError_ = std::move(message);
}

std::optional<int32_t> PrefsDatabase::readValue(sqlite3_stmt* stmt, int column,
                                                const std::string& key) {
  std::string problem;
  if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
    sqlite3_int64 v = sqlite3_column_int64(stmt, column);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int32_t>(v);
    }
    problem = std::to_string(v) + ", which is outside the 32-bit range";
  } else {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    problem = std::string("a non-integer value (") +
              (text ? quotedForLog(reinterpret_cast<const char*>(text)) : "NULL") + ")";
  }
  if (std::find(warnedKeys_.begin(), warnedKeys_.end(), key) == warnedKeys_.end()) {
    warnedKeys_.push_back(key);
    log::warning("prefs: " + quotedForLog(key) + " in " + path_ + " holds " + problem +
                 "; treating it as absent");
  }
  return std::nullopt;
}

std::optional<int32_t> PrefsDatabase::get(const std::string& key) {
  if (!get_) return std::nullopt;
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  std::optional<int32_t> value;
  int rc = sqlite3_step(get_);
  if (rc == SQLITE_ROW) {
    value = readValue(get_, 0, key);
  } else if (rc != SQLITE_DONE) {
    fail("prefs: could not read " + quotedForLog(key) + " from " + path_ + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return value;
}

bool PrefsDatabase::reopenWritable() {
  if (!readOnly_ || !reopenable_ || !g_writableProbe(path_)) return !readOnly_;
  PrefsOpenAttempt a = PrefsOpener::attempt(path_, PrefsOpener::Mode::ReadWrite);
  if (!a.db) return false;
  // The new connection and its statements become this store's; the read-only one closes with
  // the attempt, without touching the file.
  std::swap(db_, a.db->db_);
  std::swap(get_, a.db->get_);
  std::swap(upsert_, a.db->upsert_);
  std::swap(all_, a.db->all_);
  std::swap(clear_, a.db->clear_);
  sqlite3_db_config(a.db->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  readOnly_ = false;
  reopenable_ = false;
  log::info("prefs: " + path_ + " can be written again; saving there from now on");
  return true;
}

bool PrefsDatabase::set(const std::string& key, int32_t value, bool logFailure) {
  if (readOnly_ && reopenable_) reopenWritable();
  std::string reason;
  if (upsert_) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, value);
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) reason = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);  // the key's bytes are not ours to keep
    if (rc == SQLITE_DONE) return true;
    if (readOnly_ || (rc & 0xff) == SQLITE_READONLY) {
      reason = "the file is read-only (" + reason + ")";
    }
  } else {
    reason = "the file is read-only";
  }
  std::string message = "prefs: could not save " + quotedForLog(key) + " = " +
                        std::to_string(value) + " to " + path_ + ": " + reason;
  if (logFailure) {
    fail(std::move(message));
  } else {
    lastError_ = std::move(message);
  }
  return false;
}

std::vector<std::pair<std::string, int32_t>> PrefsDatabase::all() {
  std::vector<std::pair<std::string, int32_t>> out;
  if (!all_) return out;
  int rc;
  while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all_, 0));
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all_, 0)));
    if (std::optional<int32_t> v = readValue(all_, 1, key)) out.emplace_back(key, *v);
  }
  if (rc != SQLITE_DONE) {
    fail("prefs: could not list the saved values in " + path_ + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(all_);
  return out;
}

bool PrefsDatabase::clear() {
  if (!clear_) {
    fail("prefs: could not clear " + path_ + ": the file is read-only");
    return false;
  }
  int rc = sqlite3_step(clear_);
  std::string reason = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_reset(clear_);
  if (rc == SQLITE_DONE) return true;
  if (readOnly_ || (rc & 0xff) == SQLITE_READONLY)
    reason = "the file is read-only (" + reason + ")";
  fail("prefs: could not clear " + path_ + ": " + reason);
  return false;
}

// --- PreferenceStore ---------------------------------------------------------------------

namespace {
PrefsDatabase* g_installed = nullptr;
std::unique_ptr<PrefsDatabase>& sessionStore() {
  static std::unique_ptr<PrefsDatabase> store;
  return store;
}

// Values the backend refused, newest per key, waiting to be written; they belong to the
// installed backend and go when it changes.
struct Unsaved {
  std::map<std::string, int> values;
  std::string reason;  // why the last write failed
};
Unsaved& unsaved() {
  static Unsaved u;
  return u;
}
}  // namespace

void PreferenceStore::use(PrefsDatabase* db) {
  if (db && db == sessionStore().get()) return;
  if (!unsaved().values.empty())
    log::error("prefs: " + std::to_string(unsaved().values.size()) +
               " value(s) were never saved and are dropped with the store");
  unsaved() = Unsaved{};
  g_installed = db;
  sessionStore().reset();
}

PrefsDatabase& PreferenceStore::backend() {
  if (g_installed) return *g_installed;
  if (!sessionStore()) {
    log::info("prefs: no preference file installed; using an in-memory store");
    sessionStore() = PrefsDatabase::openInMemory();
  }
  return *sessionStore();
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
  if (auto it = unsaved().values.find(key); it != unsaved().values.end()) return it->second;
  return backend().get(key).value_or(defaultValue);
}

int PreferenceStore::GetInt(const std::string& key) {
  return GetInt(key, 0);
}

bool PreferenceStore::SetInt(const std::string& key, int value) {
  Unsaved& u = unsaved();
  // Older values first, so that the file never holds a newer value under an older one.
  if (!u.values.empty()) RetryUnsaved();
  if (u.values.empty()) {
    if (backend().set(key, value)) return true;
    u.reason = backend().lastError();
    log::error("prefs: keeping unsaved values in memory and trying again");
  }
  u.values[key] = value;
  return false;
}

std::size_t PreferenceStore::RetryUnsaved() {
  Unsaved& u = unsaved();
  if (u.values.empty()) return 0;
  PrefsDatabase& db = backend();
  for (auto it = u.values.begin(); it != u.values.end();) {
    if (!db.set(it->first, it->second, /*logFailure=*/false)) {
      u.reason = db.lastError();
      break;
    }
    it = u.values.erase(it);
  }
  if (u.values.empty()) {
    log::info("prefs: every unsaved value is now saved in " + db.path());
    u.reason.clear();
  }
  return u.values.size();
}

std::size_t PreferenceStore::UnsavedCount() {
  return unsaved().values.size();
}

std::string PreferenceStore::UnsavedNotice() {
  const Unsaved& u = unsaved();
  if (u.values.empty()) return "";
  std::string n = std::to_string(u.values.size());
  return "Progress could not be saved to " + backend().path() + " (" + n +
         (u.values.size() == 1 ? " change" : " changes") +
         " waiting; is the disk full or read-only?). The game keeps it and keeps trying.";
}

std::vector<std::pair<std::string, int>> PreferenceStore::All() {
  std::vector<std::pair<std::string, int>> out = backend().all();
  const auto& pending = unsaved().values;
  if (pending.empty()) return out;
  std::map<std::string, int> merged(out.begin(), out.end());
  for (const auto& [k, v] : pending) merged[k] = v;
  return {merged.begin(), merged.end()};
}

bool PreferenceStore::Clear() {
  unsaved().values.clear();
  return backend().clear();
}

}  // namespace engine
