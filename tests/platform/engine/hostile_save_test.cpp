// The headless game started on a hostile save: whatever is in the data dir, the game starts,
// says what happened in one line naming the file, and never deletes the old file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifdef TT_TUKTUK_EXE
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
void sql(const std::string& file, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}
// Rows in the prefs table (-1 when the file cannot be read as a database).
long long rowCount(const std::string& file) {
  sqlite3* db = nullptr;
  long long n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

const char* kTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";

// A WAL save whose last commits are still in its -wal file (as a killed game leaves it).
void walSave(const std::string& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string text = std::string("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") + kTable +
                     "INSERT INTO prefs VALUES('Coins', 700);";
  ASSERT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Copy the files while the connection still holds the WAL, then drop the connection.
  fs::copy_file(file, file + ".keep");
  fs::copy_file(file + "-wal", file + "-wal.keep");
  sqlite3_close(db);
  fs::rename(file + ".keep", file);
  fs::rename(file + "-wal.keep", file + "-wal");
  fs::remove(file + "-shm");
}

struct SaveCase {
  const char* name;
  // Builds the data dir (dir: the data dir path, not yet created).
  void (*make)(const std::string& dir);
  bool asNobody;        // real permissions: run as an unprivileged user
  std::string printed;  // what "print prefs" shows
  std::string says;     // a part of the one line that says what happened ("" for none)
  bool movedAside;      // the old file sits beside under another name
  // The data dir is a real tmpfs of 256 KiB, filled to the last byte before the game starts
  // (where a mount namespace can be made: root; otherwise skipped, and FullDiskTest covers the
  // full disk by an injected SQLite error).
  bool onFullDisk = false;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

std::string save(const std::string& dir) {
  return dir + "/prefs.sqlite";
}

std::vector<SaveCase> saveCases() {
  return {
      {"TruncatedFile",
       [](const std::string& d) {
         fs::create_directories(d);
         std::string text = std::string("PRAGMA journal_mode=DELETE;BEGIN;") + kTable;
         for (int i = 0; i < 500; ++i)
           text +=
               "INSERT INTO prefs VALUES('K" + std::to_string(i) + "', " + std::to_string(i) + ");";
         sql(save(d), text + "COMMIT;");
         fs::resize_file(save(d), fs::file_size(save(d)) / 2);
       },
       false, "{\"ref\":\"prefs\"}", "could not be read and was moved to", true},
      {"RandomBytes",
       [](const std::string& d) {
         fs::create_directories(d);
         std::string bytes(8192, '\0');
         unsigned x = 99;
         for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
         spit(save(d), bytes);
       },
       false, "{\"ref\":\"prefs\"}", "could not be read and was moved to", true},
      {"EmptyFile",
       [](const std::string& d) {
         fs::create_directories(d);
         spit(save(d), "");
       },
       false, "{\"ref\":\"prefs\"}", "", false},
      {"OtherSchema",
       [](const std::string& d) {
         fs::create_directories(d);
         sql(save(d),
             "CREATE TABLE prefs(name TEXT, amount REAL); INSERT INTO prefs VALUES('a', 1);");
       },
       false, "{\"ref\":\"prefs\"}", "could not be read and was moved to", true},
      {"WrongValueTypes",
       [](const std::string& d) {
         fs::create_directories(d);
         sql(save(d), std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) "
                                  "WITHOUT ROWID; INSERT INTO prefs VALUES('Coins', 'lots'), "
                                  "('Mode', 2.5), ('Level', x'00ff'), ('Sound', 1);"));
       },
       false, "{\"ref\":\"prefs\",\"Sound\":1}", "\"Coins\" in", false},
      {"HugeValues",
       [](const std::string& d) {
         fs::create_directories(d);
         sql(save(d), std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) "
                                  "WITHOUT ROWID; INSERT INTO prefs VALUES('Coins', 1099511627776),"
                                  " ('Big', printf('%.*c', 50000000, 'x')), ('Mode', 2);"));
       },
       false, "{\"ref\":\"prefs\",\"Mode\":2}", "(50000000 bytes in all)", false},
      {"DataDirIsAFile", [](const std::string& d) { spit(d, "not a folder"); }, false,
       "{\"ref\":\"prefs\"}", "Your progress cannot be saved", false},
      {"ReadOnlyDataDir",
       [](const std::string& d) {
         fs::create_directories(d);
         sql(save(d), std::string(kTable) + "INSERT INTO prefs VALUES('Coins', 55);");
         ::chmod(save(d).c_str(), 0444);
         ::chmod(d.c_str(), 0555);
       },
       true, "{\"ref\":\"prefs\",\"Coins\":55}", "was loaded, but it cannot be saved", false},
      {"WalSaveInReadOnlyDataDir",
       [](const std::string& d) {
         fs::create_directories(d);
         walSave(save(d));
         ::chmod(save(d).c_str(), 0444);
         ::chmod((save(d) + "-wal").c_str(), 0444);
         ::chmod(d.c_str(), 0555);
       },
       true, "{\"ref\":\"prefs\",\"Coins\":700}", "was loaded, but it cannot be saved", false},
      {"FullDisk",
       [](const std::string& d) {
         fs::create_directories(d);
         sql(save(d), std::string(kTable) + "INSERT INTO prefs VALUES('Coins', 55);");
       },
       false, "{\"ref\":\"prefs\",\"Coins\":55}", "was loaded, but it cannot be saved", false,
       true},
  };
}

class HostileSaveTest : public ::testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/hostile_save.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ::chmod(root_.c_str(), 0755);
    fs::create_directories(root_ + "/content/scenes");
    // The game only takes a content folder that holds a scene; these runs never load it.
    std::ofstream(root_ + "/content/scenes/gameplay.json") << "{\"objects\": []}\n";
  }
  void TearDown() override {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec))
      ::chmod(it->path().c_str(), 0755);
    fs::remove_all(root_, ec);
  }
  std::string root_;
};

TEST_P(HostileSaveTest, TheGameStartsSaysWhatHappenedAndKeepsTheOldFile) {
  const SaveCase& c = GetParam();
  const std::string dir = root_ + "/data";
  c.make(dir);
  const bool isFile = fs::is_regular_file(dir);
  const std::string before = isFile ? slurp(dir) : slurp(save(dir));
  const long long rowsBefore = isFile ? -1 : rowCount(save(dir));

  std::string prefix;
  if (c.asNobody && ::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  spit(root_ + "/in.tts", "print prefs\n");
  std::string cmd = prefix + "'" TT_TUKTUK_EXE "' --headless --data-dir '" + dir + "' --content '" +
                    root_ + "/content' --script '" + root_ + "/in.tts' >'" + root_ +
                    "/out.txt' 2>'" + root_ + "/err.txt'";
  if (c.onFullDisk) {
    if (std::system("unshare -m true 2>/dev/null") != 0)
      GTEST_SKIP() << "no real full disk: a mount namespace cannot be made here (needs root)";
    // In a mount namespace of its own, a tmpfs goes over the data dir (hiding the files below,
    // which stay as they are), takes a copy of the save, and is filled to its last byte; the game
    // runs on it, and what it leaves is copied out before the namespace goes.
    fs::copy(dir, root_ + "/src");
    spit(root_ + "/full.sh",
         "set -e\nmount --make-rprivate /\nmount -t tmpfs -o size=256k tmpfs \"$1\"\n"
         "cp -a \"$2\"/. \"$1\"/\n"
         "dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null || true\n"
         "dd if=/dev/zero of=\"$1/filler\" bs=1 oflag=append conv=notrunc 2>/dev/null || true\n"
         "set +e\nsh -c \"$3\"\nrc=$?\ncp \"$1/prefs.sqlite\" \"$4\"\nexit $rc\n");
    std::string quoted;
    for (char ch : cmd) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    cmd = "unshare -m sh '" + root_ + "/full.sh' '" + dir + "' '" + root_ + "/src' '" + quoted +
          "' '" + root_ + "/after.sqlite'";
  }
  int status = std::system(cmd.c_str());
  std::string out = slurp(root_ + "/out.txt"), err = slurp(root_ + "/err.txt");

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err;
  EXPECT_EQ(out, c.printed + "\n");
  // One line says it, naming the file (or the folder that could not be made), and no line is
  // more than a few hundred bytes whatever the save holds.
  std::istringstream lines(err);
  int saying = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);
    if (!c.says.empty() && line.find(c.says) != std::string::npos &&
        line.find(isFile ? dir : save(dir)) != std::string::npos)
      ++saying;
  }
  if (!c.says.empty()) {
    EXPECT_GE(saying, 1) << err.substr(0, 2000);
  }

  // The old bytes are kept: in place, or beside under a new name.
  if (isFile) {
    EXPECT_EQ(slurp(dir), before);
  } else if (c.onFullDisk) {
    EXPECT_TRUE(slurp(root_ + "/after.sqlite") == before) << "the save must be left as it was";
  } else if (c.movedAside) {
    bool found = false;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0)
        found = found || slurp(e.path().string()) == before;
    EXPECT_TRUE(found) << "the old file must sit beside, unchanged";
  } else if (c.asNobody) {
    EXPECT_TRUE(slurp(save(dir)) == before) << "the save must be left as it was";
  } else {
    // Opened for writing (the game may switch the file to WAL): every row is still there
    // (an empty file had none).
    if (rowsBefore >= 0) {
      EXPECT_EQ(rowCount(save(dir)), rowsBefore);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, HostileSaveTest, ::testing::ValuesIn(saveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
