/*
 * Checks the preference store from its in-memory facade down to the bytes on disk, then the choice
 * and creation of the data folder. The file tests share a fixture that gives each test a temporary
 * folder; they create or damage a save there, open it through PrefsDatabase::openFile, and judge
 * the result by the returned database, the OpenReport and the files left behind. The facade, the
 * writable probe and the log switch are process-wide, so teardown resets them. Crash tests fork a
 * child that dies partway through its work, and the parent then opens what it left. The data
 * folder tests change environment variables and put them back afterwards.
 */
#include "platform/engine/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/data_dir.h"
#include "platform/base/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// A path that cannot be opened gives an empty string, not an error, so a comparison with non-empty
// expected bytes also proves that the file exists.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream flushes and closes when it goes out of scope, so the bytes
// can be read by the time the call returns.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file with a plain connection, bypassing the store (to build or tamper files).
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT leaves only this helper, not the calling test, which carries on with its next
  // statement.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in: " << sql;
  // The message stays null when the SQL succeeds, and sqlite3_free accepts null.
  sqlite3_free(err);
  sqlite3_close(db);
}

// Gives each test an empty folder of its own with the save path inside it. The save itself is not
// created, so a test decides whether the store meets no file, a good one or a broken one.
class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/prefs_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/prefs.sqlite";
    log::setStderrEnabled(false);
  }
  void TearDown() override {
    log::setStderrEnabled(true);
    // The probe outlives the test that set it; left in place, it would make files look unwritable
    // to later tests.
    PrefsDatabase::setWritableProbe(nullptr);
    // The facade holds a plain pointer to a database owned by the test body, which has been
    // destroyed by now, so it must not carry over to the next test.
    PreferenceStore::use(nullptr);
    std::error_code ec;
    // One test takes write permission off the folder. Without it an ordinary user could not delete
    // the entries inside, so it is added back before the removal.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // Callers that do not care about the report may pass nothing; a local one stands in. The caller
  // owns the database, and dropping the pointer closes the file.
  std::unique_ptr<PrefsDatabase> open(OpenReport* report = nullptr) {
    OpenReport local;
    auto db = PrefsDatabase::openFile(file_, report ? report : &local);
    EXPECT_NE(db, nullptr);
    return db;
  }

  // A database written through the store, closed cleanly.
  void seed(const std::vector<std::pair<std::string, int32_t>>& values) {
    auto db = open();
    // The database is destroyed when this function returns, so the caller can tamper with the file
    // or change its permissions with no connection open.
    for (const auto& [k, v] : values) ASSERT_TRUE(db->set(k, v));
  }

  std::string dir_;
  std::string file_;
};

// --- The game-facing facade ---------------------------------------------------------------

TEST_F(PrefsFileTest, FacadeReadsDefaultsForAbsentKeysAndStoredValuesOtherwise) {
  // Declared before use() is called because the facade does not own its backend: the database has
  // to outlive every facade call in the test.
  auto db = PrefsDatabase::openInMemory();
  PreferenceStore::use(db.get());

  EXPECT_EQ(PreferenceStore::GetInt("MusicVolume", 4), 4);
  EXPECT_EQ(PreferenceStore::GetInt("consent"), 0);

  // A stored 0 is not absent: the default must not come back.
  PreferenceStore::SetInt("MusicVolume", 0);
  PreferenceStore::SetInt("consent", 1);
  PreferenceStore::SetInt("Coins", 250);
  PreferenceStore::SetInt("Coins", 300);
  EXPECT_EQ(PreferenceStore::GetInt("MusicVolume", 4), 0);
  EXPECT_EQ(PreferenceStore::GetInt("consent"), 1);
  EXPECT_EQ(PreferenceStore::GetInt("Coins", 0), 300);
  // Keys are case-sensitive.
  EXPECT_EQ(PreferenceStore::GetInt("coins", -1), -1);

  // The order is by byte value, so upper case sorts before lower case and "consent" comes after
  // "MusicVolume".
  EXPECT_THAT(PreferenceStore::All(),
              ElementsAre(Pair("Coins", 300), Pair("MusicVolume", 0), Pair("consent", 1)));
  EXPECT_EQ(&PreferenceStore::backend(), db.get());

  PreferenceStore::Clear();
  EXPECT_THAT(PreferenceStore::All(), IsEmpty());
  EXPECT_EQ(PreferenceStore::GetInt("Coins", 7), 7);
}

TEST_F(PrefsFileTest, FacadeWithoutBackendUsesAFreshInMemoryStore) {
  PreferenceStore::use(nullptr);
  PreferenceStore::SetInt("Coins", 5);
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 5);
  EXPECT_EQ(PreferenceStore::backend().path(), ":memory:");

  // Installing a real backend drops the session store; uninstalling starts a new one.
  auto db = PrefsDatabase::openInMemory();
  // Coins was 5 in the session store. Reading 0 here, and 0 again after uninstalling, shows that
  // nothing is copied either into the new backend or back out of it.
  PreferenceStore::use(db.get());
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 0);
  PreferenceStore::use(nullptr);
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 0);
}

// --- Persistence ---------------------------------------------------------------------------

TEST_F(PrefsFileTest, ValuesIncludingInt32ExtremesSurviveReopening) {
  // Mode is listed as 2 and overwritten with 1 below, so the reopened file must show the later
  // value. The two extremes would expose any narrowing or sign error on the way to disk.
  const std::vector<std::pair<std::string, int32_t>> values = {
      {"Coins", INT32_MAX}, {"Debt", INT32_MIN}, {"MinusOne", -1}, {"Zero", 0}, {"Mode", 2}};
  {
    auto db = open();
    PreferenceStore::use(db.get());
    for (const auto& [k, v] : values) PreferenceStore::SetInt(k, v);
    PreferenceStore::SetInt("Mode", 1);  // overwrite

    // Committed at once: a second connection sees every write while the first is still open.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM prefs", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Six writes were made to five keys; a count of 6 would mean the overwrite had added a row.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 5);
    sqlite3_finalize(stmt);
    sqlite3_close(other);
    // Detaches the facade before the database goes out of scope at the closing brace.
    PreferenceStore::use(nullptr);
  }

  OpenReport report;
  auto db = open(&report);
  EXPECT_FALSE(report.movedAside);
  EXPECT_FALSE(report.readOnly);
  EXPECT_THAT(report.notice, IsEmpty());
  EXPECT_THAT(db->all(), ElementsAre(Pair("Coins", INT32_MAX), Pair("Debt", INT32_MIN),
                                     Pair("MinusOne", -1), Pair("Mode", 1), Pair("Zero", 0)));
  EXPECT_EQ(db->get("Debt"), INT32_MIN);
  EXPECT_EQ(db->get("Absent"), std::nullopt);
}

TEST_F(PrefsFileTest, HostileKeysAreStoredVerbatim) {
  // The eleven keys cover SQL quoting, wildcards, case, UTF-8, the empty key and control bytes.
  // The accented key is split into two literals because "de" would otherwise be read as more hex
  // digits of the escape. The key with a NUL gives its length of 10 (3 + 1 + 6), since the
  // constructor would otherwise stop at the NUL.
  const std::vector<std::string> keys = {
      "'; DROP TABLE prefs; --",
      "Robert'); DELETE FROM prefs WHERE ('1'='1",
      "quote\"double",
      "semi;colon",
      "",
      "%_* like wildcards",
      "VehicleLock1",
      "vehiclelock1",
      "\xc3\xbcnic\xc3\xb6"
      "de",
      std::string("nul\0inside", 10),
      "line\nbreak",
  };
  {
    auto db = open();
    // Key i gets the value i + 100, so 100 to 110 are all different and two keys merged into one
    // would show up as a wrong value.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(db->set(keys[i], int32_t(i) + 100));
  }
  auto db = open();
  std::vector<std::pair<std::string, int32_t>> expected;
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(db->get(keys[i]), int32_t(i) + 100) << "key #" << i;
    expected.emplace_back(keys[i], int32_t(i) + 100);
  }
  // std::string compares bytes as unsigned, which is the order all() is expected to return,
  // including for the non-ASCII key.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(db->all(), expected);
}

TEST_F(PrefsFileTest, TamperedValuesReadAsAbsentWithAWarning) {
  seed({{"Coins", 10}});
  // The first two values lie one beyond the int32 range on either side. SQLite's INTEGER affinity
  // does not reject text or fractions, so 'lots' and 1.5 are really stored with those types and
  // the reader has to catch them.
  rawExec(file_,
          "INSERT INTO prefs VALUES('Huge', 2147483648), ('Tiny', -2147483649), "
          "('Text', 'lots'), ('Real', 1.5), ('Fine', 3)");

  LogCapture capture;
  auto db = open();
  EXPECT_EQ(db->get("Huge"), std::nullopt);
  EXPECT_EQ(db->get("Tiny"), std::nullopt);
  EXPECT_EQ(db->get("Text"), std::nullopt);
  EXPECT_EQ(db->get("Real"), std::nullopt);
  EXPECT_TRUE(capture.contains("\"Huge\" in " + file_ + " holds 2147483648", LogLevel::Warning));
  EXPECT_TRUE(capture.contains("\"Text\" in " + file_, LogLevel::Warning));
  // Bad rows are left out one by one; they do not hide the good rows around them or make the whole
  // file count as broken.
  EXPECT_THAT(db->all(), ElementsAre(Pair("Coins", 10), Pair("Fine", 3)));

  // The game writing the key again repairs it.
  ASSERT_TRUE(db->set("Huge", 5));
  EXPECT_EQ(db->get("Huge"), 5);
}

// A child writes an increasing counter and acknowledges each committed value through a pipe;
// it is killed mid-stream. Every acknowledged value must be on disk, and at most the one write
// in flight may have landed beyond it.
TEST_F(PrefsFileTest, AcknowledgedWritesSurviveSigkill) {
  // Carried through all three rounds, because they share one file and each child continues from
  // the value the previous one left.
  int32_t lastAcked = 0;
  for (int killAfter : {1, 37, 400}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      OpenReport report;
      auto db = PrefsDatabase::openFile(file_, &report);
      // The child reports trouble by exit status: 3 for a bad open, 2 for a refused write, 4 for a
      // failed acknowledgement. It uses _exit so that it never runs the parent's test teardown or
      // exit handlers.
      if (!db || report.movedAside || report.readOnly) ::_exit(3);
      for (int32_t i = db->get("counter").value_or(0) + 1;; ++i) {
        // A second key per write makes each commit touch more than one page.
        if (!db->set("counter", i) || !db->set("counter-" + std::to_string(i % 50), i)) {
          ::_exit(2);
        }
        // Sent only after both writes have returned success. Acknowledging earlier would let the
        // parent demand a value that was never committed.
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(4);
      }
    }
    ::close(fds[1]);
    int acks = 0;
    int32_t v;
    // Ends when the child is dead and the pipe is drained, which needs the parent's own copy of
    // the write end closed first. Acknowledgements already in the pipe at the kill are still read,
    // so lastAcked may pass the count that triggered it.
    while (::read(fds[0], &v, sizeof v) == sizeof v) {
      if (v != lastAcked + 1) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << "acknowledged " << v << " after " << lastAcked
                      << "; the counter must continue from the saved value";
      }
      lastAcked = v;
      if (++acks == killAfter) ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "writer exited on its own with status " << status;

    OpenReport report;
    auto db = open(&report);
    EXPECT_FALSE(report.movedAside) << "a killed writer must never leave a damaged file";
    std::optional<int32_t> saved = db->get("counter");
    ASSERT_TRUE(saved.has_value());
    EXPECT_GE(*saved, lastAcked);
    EXPECT_LE(*saved, lastAcked + 1);
    // Takes the value on disk, not the last acknowledged one. If 40 was acknowledged and 41 had
    // also landed, the next child starts at 42, and the check for v == lastAcked + 1 must expect
    // that.
    lastAcked = *saved;
  }
}

// --- Broken files --------------------------------------------------------------------------

struct BrokenFileCase {
  // Also becomes the suffix of the test name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  void (*make)(const std::string& file);
};
// GoogleTest finds this by overload and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const BrokenFileCase& c, std::ostream* os) {
  *os << c.name;
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The top byte of
// each step is used because the low bits of such a generator repeat after short periods.
void makeGarbage(const std::string& file) {
  std::string bytes(4096, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  writeBytes(file, bytes);
}
void makeText(const std::string& file) {
  writeBytes(file, "Coins=500\nMode=2\n");
}
// Builds a valid database large enough to span many pages, then cuts it in half. The header
// survives but describes pages that are gone. Journal mode DELETE keeps the rows in the main file,
// so no WAL is left that could fill them in.
void makeTruncated(const std::string& file) {
  std::string sql =
      "PRAGMA journal_mode=DELETE; BEGIN; "
      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
      "WITHOUT ROWID;";
  for (int i = 0; i < 600; ++i)
    sql += "INSERT INTO prefs VALUES('VehicleLock" + std::to_string(i) + "', " + std::to_string(i) +
           ");";
  rawExec(file, sql + "COMMIT;");
  fs::resize_file(file, fs::file_size(file) / 2);
}
void makeHeaderOnly(const std::string& file) {
  makeTruncated(file);
  // An SQLite header takes 100 bytes, so 60 leave even that incomplete.
  fs::resize_file(file, 60);
}
void makeForeignLayout(const std::string& file) {
  // A sound database whose prefs table has other columns: only a check of the layout, not of the
  // file format, can reject it.
  rawExec(file, "CREATE TABLE prefs(name TEXT, amount REAL); INSERT INTO prefs VALUES('a', 1.0)");
}
void makeGarbageWithSidecars(const std::string& file) {
  makeText(file);
  writeBytes(file + "-wal", "not a wal");
  writeBytes(file + "-shm", "not a shm");
}
// The file inside makes the folder non-empty and lets the test see that its contents moved along
// with it.
void makeDirectory(const std::string& file) {
  fs::create_directory(file);
  writeBytes(file + "/keep", "x");
}

// Uses WithParamInterface because PrefsFileTest already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class BrokenFileTest : public PrefsFileTest,
                       public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFileTest, IsMovedAsideAndTheStoreStartsFresh) {
  GetParam().make(file_);
  // Recorded before opening, since afterwards a fresh database file stands at this path.
  bool isDir = fs::is_directory(file_);
  const std::string original = isDir ? "" : readBytes(file_);
  std::vector<std::pair<std::string, std::string>> sidecars;
  for (const char* s : {"-wal", "-shm"}) {
    if (fs::exists(file_ + s)) sidecars.emplace_back(s, readBytes(file_ + s));
  }

  LogCapture capture;
  OpenReport report;
  auto db = open(&report);

  ASSERT_TRUE(report.movedAside);
  // The dots in the path are escaped so that they match only dots. The suffix must have the form
  // of .corrupt-20260101-000000: eight digits, a dash, six digits.
  EXPECT_TRUE(std::regex_match(report.movedTo,
                               std::regex(std::regex_replace(file_, std::regex("\\."), "\\.") +
                                          "\\.corrupt-[0-9]{8}-[0-9]{6}")))
      << report.movedTo;
  EXPECT_EQ(report.notice, "Your saved progress could not be read and was moved to " +
                               report.movedTo + "; starting fresh.");
  EXPECT_FALSE(report.readOnly);
  EXPECT_TRUE(capture.contains(file_, LogLevel::Error));
  // Nothing is lost: the old bytes and their sidecars sit under the new name.
  // (Compared as bools: a mismatch would print kilobytes of binary.)
  if (isDir) {
    EXPECT_EQ(readBytes(report.movedTo + "/keep"), "x");
  } else {
    EXPECT_TRUE(readBytes(report.movedTo) == original) << "moved file differs from the original";
  }
  for (const auto& [suffix, bytes] : sidecars) {
    EXPECT_TRUE(readBytes(report.movedTo + suffix) == bytes) << suffix << " differs";
  }

  // A fresh, working, persistent store.
  EXPECT_THAT(db->all(), IsEmpty());
  ASSERT_TRUE(db->set("Coins", 9));
  // Closes the fresh store so that the next open reads the value from disk and proves that the
  // replacement is not itself taken for a broken file.
  db.reset();
  OpenReport again;
  db = open(&again);
  EXPECT_FALSE(again.movedAside);
  EXPECT_THAT(again.notice, IsEmpty());
  EXPECT_EQ(db->get("Coins"), 9);
}

INSTANTIATE_TEST_SUITE_P(Prefs, BrokenFileTest,
                         ::testing::Values(BrokenFileCase{"GarbageBytes", makeGarbage},
                                           BrokenFileCase{"TextFile", makeText},
                                           BrokenFileCase{"TruncatedDatabase", makeTruncated},
                                           BrokenFileCase{"HeaderOnly", makeHeaderOnly},
                                           BrokenFileCase{"ForeignTableLayout", makeForeignLayout},
                                           BrokenFileCase{"GarbageWithWalAndShm",
                                                          makeGarbageWithSidecars},
                                           BrokenFileCase{"DirectoryInTheWay", makeDirectory}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving an unreadable save aside is several changes to the folder. The process is killed
// before each one in turn (and once not at all), then the game starts again: every time, the
// database and the WAL holding values only it has are found together under one name, and the
// fresh save works. (A WAL left beside no database is deleted by SQLite with its values when it
// makes a fresh save there.)
TEST_F(PrefsFileTest, AKillAtAnyStepOfAMoveAsideKeepsTheWalWithItsDatabase) {
  const std::string mainBytes(4096, 'Z');
  const std::string walBytes = "frames of values that only the WAL holds";
  const std::string shmBytes = "its index";
  // No step count is written down: the loop goes on until a child gets through the whole move
  // without being killed, so added steps are covered by themselves.
  for (int killAt = 0;; ++killAt) {
    SCOPED_TRACE("killed before step " + std::to_string(killAt));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeBytes(file_, mainBytes);
    writeBytes(file_ + "-wal", walBytes);
    writeBytes(file_ + "-shm", shmBytes);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The probe lambda captures nothing and reaches the counter through static storage. Both are
      // set in the child only, so the parent's later open runs without a probe.
      static int stepsLeft;
      stepsLeft = killAt;
      PrefsDatabase::setMoveStepProbe([](const std::string&) {
        // With killAt = 2 the calls see 2, 1 and 0, so the child dies at the third call, after two
        // steps were allowed to proceed.
        if (stepsLeft-- == 0) ::_exit(9);
      });
      auto db = PrefsDatabase::openFile(file_, nullptr);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 9 means the probe stopped the child; 0 means it came to the end of the move, and this
    // round is the last.
    const bool killed = WEXITSTATUS(status) == 9;

    OpenReport again;
    auto db = open(&again);
    EXPECT_FALSE(again.readOnly);
    ASSERT_TRUE(db->set("Coins", 5));
    db.reset();
    bool together = false;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string p = e.path().string();
      // The fresh save is skipped by name. Any other entry counts if it has the old database bytes
      // and the old WAL bytes sit under the same name plus "-wal", whichever name the move or its
      // recovery chose.
      together |= p != file_ && readBytes(p) == mainBytes && fs::exists(p + "-wal") &&
                  readBytes(p + "-wal") == walBytes;
    }
    EXPECT_TRUE(together) << "the database and its WAL are no longer side by side anywhere";
    if (!killed) break;
  }
}

// Sidecars found beside no database (a move cut short by an older game, a database deleted by
// hand) are never left for a fresh save to delete: they go back beside the moved-aside database
// that lacks them, or aside on their own.
TEST_F(PrefsFileTest, LoneSidecarsAreKeptAwayFromAFreshSave) {
  struct Case {
    const char* name;
    bool movedAsideEarlier;
    // Matched as a prefix: a whole file name in the first case, and only the fixed beginning in
    // the second, where the rest of the name is not known beforehand.
    std::string lands;  // where the WAL ends up
  };
  for (const Case& c : {Case{"BackWithItsDatabase", true, "prefs.sqlite.corrupt-20260101-000000-wal"},
                        Case{"AsideOnItsOwn", false, "prefs.sqlite.orphan-"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.movedAsideEarlier) writeBytes(dir_ + "/prefs.sqlite.corrupt-20260101-000000", "old");
    writeBytes(file_ + "-wal", "lone wal");
    auto db = open();
    ASSERT_TRUE(db->set("Coins", 3));
    db.reset();
    std::string found;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      // rfind with position 0 tests for a prefix. The length check comes before the subtraction,
      // which would wrap around for a name shorter than four characters.
      if (name.rfind(c.lands, 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, "-wal") == 0)
        found = e.path().string();
    }
    ASSERT_FALSE(found.empty()) << "the WAL is gone";
    EXPECT_EQ(readBytes(found), "lone wal");
  }
}

TEST_F(PrefsFileTest, RepeatedBreakageNeverOverwritesAnEarlierMovedFile) {
  std::vector<std::string> moved;
  for (const char* text : {"first", "second", "third"}) {
    writeBytes(file_, text);
    OpenReport report;
    // The returned database is dropped at once, which closes the fresh save before the next round
    // overwrites it with text.
    open(&report);
    ASSERT_TRUE(report.movedAside);
    moved.push_back(report.movedTo);
  }
  // Move names carry a time in whole seconds, and three quick rounds can share one second, so the
  // names must be kept apart by more than the clock.
  EXPECT_EQ(readBytes(moved[0]), "first");
  EXPECT_EQ(readBytes(moved[1]), "second");
  EXPECT_EQ(readBytes(moved[2]), "third");
}

TEST_F(PrefsFileTest, EmptyFilesAndUnrelatedTablesAreNotBroken) {
  // SQLite treats a file of zero bytes as a new, empty database, so there is nothing to move
  // aside.
  writeBytes(file_, "");
  {
    OpenReport report;
    auto db = open(&report);
    EXPECT_FALSE(report.movedAside);
    EXPECT_TRUE(db->set("Coins", 1));
  }
  rawExec(file_, "CREATE TABLE packageState(x); INSERT INTO packageState VALUES(1)");
  OpenReport report;
  auto db = open(&report);
  EXPECT_FALSE(report.movedAside);
  EXPECT_EQ(db->get("Coins"), 1);
}

// --- Read-only files -------------------------------------------------------------------------

TEST_F(PrefsFileTest, ReadOnlyFileLoadsButRefusesWritesAndKeepsOldValues) {
  seed({{"Coins", 42}, {"Mode", 2}});
  // Makes the file count as unwritable without touching its permissions, so the test works for
  // root too. It is set after seeding, which needs to write.
  PrefsDatabase::setWritableProbe([](const std::string&) { return false; });

  LogCapture capture;
  OpenReport report;
  auto db = open(&report);
  EXPECT_TRUE(report.readOnly);
  EXPECT_TRUE(db->readOnly());
  EXPECT_FALSE(report.movedAside);
  EXPECT_THAT(report.notice, HasSubstr(file_));
  EXPECT_EQ(db->get("Coins"), 42);
  EXPECT_THAT(db->all(), ElementsAre(Pair("Coins", 42), Pair("Mode", 2)));

  EXPECT_FALSE(db->set("Coins", 43));
  EXPECT_THAT(db->lastError(), HasSubstr("\"Coins\" = 43 to " + file_));
  EXPECT_THAT(db->lastError(), HasSubstr("read-only"));
  EXPECT_TRUE(capture.contains("\"Coins\" = 43 to " + file_, LogLevel::Error));
  EXPECT_FALSE(db->set("New", 1));
  EXPECT_FALSE(db->clear());
  EXPECT_EQ(db->get("Coins"), 42);

  // The facade over a read-only store keeps working: the refused write is kept for the
  // session (the game goes on with it) and the file keeps its old value.
  PreferenceStore::use(db.get());
  EXPECT_FALSE(PreferenceStore::SetInt("Coins", 44));
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 44);
  EXPECT_EQ(PreferenceStore::UnsavedCount(), 1u);
  EXPECT_EQ(db->get("Coins"), 42);
  PreferenceStore::use(nullptr);
  db.reset();

  PrefsDatabase::setWritableProbe(nullptr);
  db = open();
  // Reopened with the real check, the file shows that none of the refused changes (43, 44, the New
  // key or the clear) reached it late.
  EXPECT_THAT(db->all(), ElementsAre(Pair("Coins", 42), Pair("Mode", 2)));
}

TEST_F(PrefsFileTest, ReadOnlyEmptyFileIsAnEmptyStore) {
  // Such a file has no prefs table, and a read-only open cannot create one, so reads must cope
  // without it.
  writeBytes(file_, "");
  PrefsDatabase::setWritableProbe([](const std::string&) { return false; });
  OpenReport report;
  auto db = open(&report);
  EXPECT_TRUE(report.readOnly);
  EXPECT_THAT(db->all(), IsEmpty());
  EXPECT_EQ(db->get("Coins"), std::nullopt);
  EXPECT_FALSE(db->set("Coins", 1));
  EXPECT_THAT(db->lastError(), HasSubstr(file_));
}

TEST_F(PrefsFileTest, UncreatableFileLeavesASessionStoreAndSaysSo) {
  PrefsDatabase::setWritableProbe([](const std::string&) { return false; });
  OpenReport report;
  auto db = open(&report);
  EXPECT_FALSE(fs::exists(file_));
  // With no file to read and no way to create one, the store falls back to memory; the path shows
  // it and the notice still names the file that was wanted.
  EXPECT_EQ(db->path(), ":memory:");
  EXPECT_THAT(report.notice, HasSubstr(file_));
  EXPECT_TRUE(db->set("Coins", 3));  // the session still plays normally
  EXPECT_EQ(db->get("Coins"), 3);
}

// What an unprivileged player sees with a 0444 file in a 0555 directory, as one line.
std::string readOnlySummary(const std::string& file) {
  OpenReport report;
  auto db = PrefsDatabase::openFile(file, &report);
  std::ostringstream s;
  // Operands of << are evaluated from left to right since C++17, so the first read comes before
  // the refused write and the second after it. An absent key would print as -1.
  s << "readOnly=" << report.readOnly << " moved=" << report.movedAside
    << " coins=" << db->get("Coins").value_or(-1) << " set=" << db->set("Coins", 1)
    << " coinsAfter=" << db->get("Coins").value_or(-1) << " error=" << db->lastError();
  return s.str();
}

// Real permissions, not the probe: root ignores them, so as root the check runs in a child
// that has dropped to "nobody". This is the case where SQLite cannot create the -shm file.
TEST_F(PrefsFileTest, FileInReadOnlyDirectoryWithRealPermissions) {
  seed({{"Coins", 42}});
  ASSERT_FALSE(fs::exists(file_ + "-wal")) << "a clean close removes the WAL";
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  // mkdtemp creates the folder for its owner alone. Mode 0555 removes writing but also lets
  // another user enter it, which the child below needs after dropping root.
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);

  std::string summary;
  if (::geteuid() != 0) {
    summary = readOnlySummary(file_);
  } else {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      // The group goes first, because once the user id is given up the process may no longer
      // change its group. Status 77 tells the parent to skip the test, not fail it.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      std::string line = readOnlySummary(file_);
      // A failed expectation in the child would not be recorded in the parent, so the child only
      // sends its summary and the parent does the checking.
      ssize_t n = ::write(fds[1], line.data(), line.size());
      ::_exit(n == ssize_t(line.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) summary.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_THAT(summary, HasSubstr("readOnly=1 moved=0 coins=42 set=0 coinsAfter=42 error="));
  EXPECT_THAT(summary, HasSubstr("\"Coins\" = 1 to " + file_));
  EXPECT_EQ(::access(file_.c_str(), F_OK), 0);
}

// --- Data dir ------------------------------------------------------------------------------

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // Copied into a string because the pointer from getenv may stop being valid once the
      // variable is changed. The order of names here fixes the indexes used in TearDown.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    restore("XDG_DATA_HOME", saved_[0]);
    restore("HOME", saved_[1]);
  }
  // An unset variable and an empty one are different states: nullopt removes the variable, while
  // "" sets it to nothing. The test below relies on both.
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(name, v->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(DataDirTest, FollowsXdgDataHomeRules) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  // A trailing slash must not be doubled. Unset, empty and relative values all fall back to
  // .local/share under HOME, so "relative/data" is ignored and not resolved against the working
  // directory.
  const Case cases[] = {
      {"/srv/data", "/srv/data/tuktuk-town"},
      {"/srv/data/", "/srv/data/tuktuk-town"},
      {std::nullopt, "/home/player/.local/share/tuktuk-town"},
      {"", "/home/player/.local/share/tuktuk-town"},
      {"relative/data", "/home/player/.local/share/tuktuk-town"},
  };
  ::setenv("HOME", "/home/player", 1);
  for (const Case& c : cases) {
    restore("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(defaultDataDir(), c.expected) << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)");
  }
}

TEST_F(DataDirTest, EnsureDirCreatesNestedDirsAndNamesThePathOnFailure) {
  char tmpl[] = "/tmp/data_dir_test.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  const std::string nested = root + "/a/b/tuktuk-town";
  std::string error;
  EXPECT_TRUE(ensureDir(nested, &error)) << error;
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(ensureDir(nested, &error)) << "an existing directory is fine";

  writeBytes(root + "/file", "x");
  // A plain file at the path is a failure even though something exists there; in the next check it
  // stands in the place of a parent folder. Both errors must name the path that was asked for.
  EXPECT_FALSE(ensureDir(root + "/file", &error));
  EXPECT_THAT(error, HasSubstr(root + "/file"));
  EXPECT_FALSE(ensureDir(root + "/file/sub", &error));
  EXPECT_THAT(error, HasSubstr(root + "/file/sub"));
  EXPECT_FALSE(ensureDir("", &error));
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine
