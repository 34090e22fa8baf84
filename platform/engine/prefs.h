// Saved progress: a key-value store of 32-bit signed ints kept in one SQLite file
// (prefs.sqlite in the data dir). Every write is its own committed transaction, so whatever
// the game has written survives the process being killed right after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// What happened while opening the prefs file, for the UI to show the player.
struct OpenReport {
  // The file could not be read (corrupt, not a database, unreadable) and was renamed to
  // movedTo, together with its -wal/-shm files. The store starts empty.
  bool movedAside = false;
  std::string movedTo;
  // One player-facing sentence when something went wrong; empty when all is well.
  std::string notice;
  // The file is readable but may not be written: reads work, every set fails.
  bool readOnly = false;
};

// One SQLite connection to a prefs file (or an in-memory database). Not thread-safe.
class PrefsDatabase {
 public:
  // Opens or creates the file. Never fails outright: a file that cannot be used at all
  // leaves a session-only in-memory store behind (see report->notice). report may be null.
  static std::unique_ptr<PrefsDatabase> openFile(const std::string& path, OpenReport* report);
  static std::unique_ptr<PrefsDatabase> openInMemory();

  ~PrefsDatabase();
  PrefsDatabase(const PrefsDatabase&) = delete;
  PrefsDatabase& operator=(const PrefsDatabase&) = delete;

  // Absent when the key was never written or the stored value is not a 32-bit int.
  std::optional<int32_t> get(const std::string& key);
  // Committed before returning. On failure logs an error (unless told not to: retries), keeps
  // the old value and returns false.
  bool set(const std::string& key, int32_t value, bool logFailure = true);
  // Every valid entry, sorted by key (byte order).
  std::vector<std::pair<std::string, int32_t>> all();
  bool clear();

  // The file path, or ":memory:".
  const std::string& path() const { return path_; }
  // The message of the most recent failed operation; empty when none has failed.
  const std::string& lastError() const { return lastError_; }
  bool readOnly() const { return readOnly_; }

  // Decides whether a prefs file may be written. Root can write anything, so tests replace
  // this to reach the read-only path; nullptr restores the real access(2) check.
  using WritableProbe = bool (*)(const std::string& path);
  static void setWritableProbe(WritableProbe probe);
  // Called before each change to the folder while an unreadable file is moved aside (or lone
  // sidecars are put back), naming it ("link prefs.sqlite-wal"): tests stop the process there.
  using MoveStepProbe = void (*)(const std::string& step);
  static void setMoveStepProbe(MoveStepProbe probe);

 private:
  PrefsDatabase(sqlite3* db, std::string path, bool readOnly);
  bool prepareStatements(bool haveTable, std::string* error);
  // A store opened read-only although its file may be written (a full disk, a lock) tries to
  // open it for writing again on each write, with a connection of its own, and keeps it once
  // it works. Returns whether the store is writable now.
  bool reopenWritable();
  void fail(std::string message);
  std::optional<int32_t> readValue(sqlite3_stmt* stmt, int column, const std::string& key);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  std::string path_;
  std::string lastError_;
  bool readOnly_ = false;
  bool reopenable_ = false;  // read-only only for a reason that may pass (see reopenWritable)
  // Keys already reported as holding a bad value, so a tampered key warns once, not per read.
  std::vector<std::string> warnedKeys_;

  friend struct PrefsOpener;
};

// The game's view of the store. The app installs the database it opened; until then (tools,
// tests) an in-memory one is created on first use. Main thread only.
class PreferenceStore {
 public:
  static int GetInt(const std::string& key, int defaultValue);
  // An absent key reads 0.
  static int GetInt(const std::string& key);
  // Writes at once. A write the backend refuses (a full disk, a read-only file) is kept in
  // memory, read back by GetInt and All, and tried again by later writes and by
  // RetryUnsaved; the game carries on. Returns whether the value reached the file.
  static bool SetInt(const std::string& key, int value);
  // Writes every value still waiting for the file. Returns how many still wait.
  static std::size_t RetryUnsaved();
  // How many values are not in the file yet, and one player-facing sentence about it (empty
  // when everything is saved).
  static std::size_t UnsavedCount();
  static std::string UnsavedNotice();

  // Installs the backend (not owned; it must outlive its use). nullptr uninstalls it, and the
  // next use starts a fresh in-memory store.
  static void use(PrefsDatabase* db);
  static PrefsDatabase& backend();
  static std::vector<std::pair<std::string, int>> All();
  // Returns whether the file was emptied (values waiting in memory are dropped either way).
  static bool Clear();
};

// A text quoted for a log line: escapes kept on one line, and past `limit` bytes cut short
// with the full length stated, so a hostile value cannot make one line megabytes long.
std::string quotedForLog(const std::string& s, std::size_t limit = 200);

}  // namespace engine
