// The analytics queue file under sharing, damage and I/O errors: two games on one file, another
// program holding its write lock, values that do not read back as the queue wrote them, and a
// disk that is full, read-only or out of reach.
#include "platform/analytics/event_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/analytics/payload.h"
#include "platform/base/log.h"

namespace {

namespace fs = std::filesystem;
using analytics::EventStore;

class QueueFile : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setStderrEnabled(false);
    char tmpl[] = "/tmp/tt-events.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/" + analytics::kEventsFileName;
  }
  void TearDown() override {
    for (const auto& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::log::setStderrEnabled(true);
  }

  // Every row of the file as another program sees it: uid -> body.
  std::vector<std::pair<std::string, std::string>> rows(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT uid, body FROM events ORDER BY seq", -1, &st, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  std::vector<std::string> asideFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos)
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A sound queue of `n` events, closed (its WAL checkpointed away).
  void soundQueue(int n, const std::string& file) {
    auto s = EventStore::openFile(file, nullptr, nullptr);
    ASSERT_TRUE(s->onDisk());
    for (int i = 0; i < n; ++i) ASSERT_TRUE(s->append(analytics::designBody("Old_" + std::to_string(i), 1)));
  }

  std::string dir_, file_;
  std::vector<std::string> mounts_;
};

// ---- Two games on one file ----------------------------------------------------------------

// Two stores on one file, writing in turn: each takes its sequence number from the file, so
// neither refuses the other's (the second used to lose every event to "UNIQUE constraint
// failed: events.seq").
TEST_F(QueueFile, TwoStoresOnOneFileKeepEveryEventOfBoth) {
  auto a = EventStore::openFile(file_, nullptr, nullptr);
  auto b = EventStore::openFile(file_, nullptr, nullptr);
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    std::string id;
    ASSERT_TRUE(a->append(analytics::designBody("A_" + std::to_string(i), 1), &id));
    ids.insert(id);
    ASSERT_TRUE(b->append(analytics::designBody("B_" + std::to_string(i), 1), &id));
    ids.insert(id);
  }
  EXPECT_EQ(a->kept() + b->kept(), 0u);
  EXPECT_EQ(ids.size(), 400u) << "every event has an id of its own";
  EXPECT_EQ(rows(file_).size(), 400u);
  EXPECT_EQ(a->installId(), b->installId());
}

// Two real processes appending as fast as they can at once: every event of both is in the file.
TEST_F(QueueFile, TwoProcessesKeepEveryEventOfBoth) {
  { auto make = EventStore::openFile(file_, nullptr, nullptr); }
  constexpr int kEach = 300;
  std::vector<pid_t> kids;
  for (char who : {'P', 'Q'}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int lost = 0;
      {
        auto s = EventStore::openFile(file_, nullptr, nullptr);
        for (int i = 0; i < kEach; ++i)
          if (!s->append(analytics::designBody(std::string(1, who) + "_" + std::to_string(i), 1)))
            ++lost;
        // What the other process's lock made wait is stored before the end.
        for (int tries = 0; tries < 500 && s->kept() > 0; ++tries) {
          s->retryKept();
          if (s->kept() > 0) ::usleep(10000);
        }
        lost += static_cast<int>(s->kept());
      }
      ::_exit(lost == 0 ? 0 : 1);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(k, &status, 0), k);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process lost events";
  }
  auto all = rows(file_);
  EXPECT_EQ(all.size(), 2u * kEach);
  std::set<std::string> ids, bodies;
  for (const auto& [id, body] : all) {
    ids.insert(id);
    bodies.insert(body);
  }
  EXPECT_EQ(ids.size(), 2u * kEach);
  EXPECT_EQ(bodies.size(), 2u * kEach);
}

// Another program holds the write lock: the first event waits briefly and is kept in memory;
// the ones after it join it without touching the file (one short wait, not one per event);
// once the lock goes, pump() stores them all, in order, and the journal gets their ids.
TEST_F(QueueFile, AHeldWriteLockKeepsEventsInMemoryUntilItGoes) {
  analytics::Analytics a;
  ASSERT_TRUE(a.open(dir_));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  for (int i = 0; i < 20; ++i) a.NewDesignEvent("Locked_" + std::to_string(i));
  EXPECT_EQ(a.journal().size(), 20u) << "no event is dropped";
  EXPECT_EQ(a.store()->kept(), 20u);
  EXPECT_EQ(a.store()->refusedWrites(), 1) << "only the first event waited for the lock";
  EXPECT_NE(a.store()->problem().find("locked"), std::string::npos) << a.store()->problem();
  a.pump(0.5, true);
  a.pump(1.6, true);  // a retry while the lock is still held: refused, kept
  EXPECT_EQ(a.store()->kept(), 20u);

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  a.pump(10, true);
  EXPECT_EQ(a.store()->kept(), 0u);
  auto stored = rows(file_);
  ASSERT_EQ(stored.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(stored[i].second.find("Locked_" + std::to_string(i) + "\""), std::string::npos);
    EXPECT_EQ(a.journal()[i].id, stored[i].first);
  }
  a.close();
}

// ---- Damaged but integral files ---------------------------------------------------------

struct Damage {
  const char* name;
  const char* sql;      // run on a sound queue of three events; what it changes stays in the -wal
  const char* whyHas;   // part of the reason given
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class DamagedQueue : public QueueFile, public ::testing::WithParamInterface<Damage> {};

// The file passes SQLite's integrity check but holds values the queue never writes: it is
// moved aside with its -wal and -shm (the damage lives in the -wal here), the game starts on a
// fresh queue, and nothing is deleted.
TEST_P(DamagedQueue, IsMovedAsideWithItsWalAndAFreshQueueStarts) {
  soundQueue(3, file_);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr), SQLITE_OK);
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, &msg), SQLITE_OK) << msg;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
  }
  ASSERT_TRUE(fs::exists(file_ + "-wal"));
  const auto walBytes = fs::file_size(file_ + "-wal");
  ASSERT_GT(walBytes, 0u);

  std::string notice, error;
  auto s = EventStore::openFile(file_, &notice, &error);
  ASSERT_TRUE(s->onDisk()) << notice;
  EXPECT_NE(notice.find("moved aside"), std::string::npos) << notice;
  EXPECT_NE(notice.find(GetParam().whyHas), std::string::npos) << notice;
  auto aside = asideFiles();
  ASSERT_GE(aside.size(), 2u) << "the file and its -wal";
  EXPECT_EQ(fs::file_size(dir_ + "/" + aside[0] + "-wal"), walBytes) << "the -wal went with it";
  EXPECT_TRUE(fs::exists(dir_ + "/" + aside[0] + "-shm"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s->append(analytics::designBody("New", 1)));
  EXPECT_EQ(s->count(), 3);
  EXPECT_EQ(s->kept(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedQueue,
    ::testing::Values(
        Damage{"DroppedIsNotANumber",
               "INSERT INTO meta VALUES('dropped', 'notanumber')", "is not a count"},
        Damage{"DroppedIsTooLarge",
               "INSERT INTO meta VALUES('dropped', '99999999999999999999999')", "is not a count"},
        Damage{"SequenceIsText", "UPDATE sqlite_sequence SET seq = 'x' WHERE name = 'events'",
               "last sequence number \"x\""},
        Damage{"SequenceNearTheEnd",
               "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'events'",
               "last sequence number"},
        Damage{"NullBodyFromAnotherLayout",
               "DROP TABLE events; CREATE TABLE events(seq INTEGER PRIMARY KEY AUTOINCREMENT, "
               "uid TEXT, body TEXT); INSERT INTO events VALUES(1, 'i-1', NULL)",
               "table events in another layout"},
        Damage{"OtherColumns",
               "DROP TABLE events; CREATE TABLE events(id INTEGER, payload BLOB)",
               "table events in another layout"},
        Damage{"SequenceTableOfAnotherLayout",
               "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
               "'CREATE TABLE sqlite_sequence(serv,seq)' WHERE name = 'sqlite_sequence'",
               "table sqlite_sequence"},
        Damage{"BodyIsABlob", "UPDATE events SET body = x'7b7d' WHERE seq = 2",
               "1 of its events are not text"},
        Damage{"InstallIdIsNotAnId", "UPDATE meta SET value = 'a b;c' WHERE key = 'install'",
               "install id"},
        Damage{"ATriggerOfItsOwn",
               "CREATE TRIGGER no_more BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'no'); "
               "END",
               "trigger no_more, not the queue's"},
        Damage{"NoMetaTable", "DROP TABLE meta", "no meta table"}),
    [](const auto& i) { return std::string(i.param.name); });

// A kill at any step of the move leaves, under the old name and under the new one, either no
// -wal or a -wal with its main file: a lone -wal would be replayed into the next fresh file.
TEST_F(QueueFile, AKillAtAnyStepOfTheMoveNeverLeavesAWalAlone) {
  for (int stop = 0; stop <= 6; ++stop) {
    SCOPED_TRACE("stopped after " + std::to_string(stop) + " steps");
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    for (const char* f : {"", "-wal", "-shm"}) std::ofstream(file_ + f) << "bytes of " << f;
    std::string movedTo, error;
    bool done = analytics::moveFileAside(file_, &movedTo, &error, stop);
    EXPECT_EQ(done, stop == 6) << error;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().string());
    for (const auto& n : names) {
      if (n.size() > 4 && n.compare(n.size() - 4, 4, "-wal") == 0) {
        EXPECT_TRUE(names.count(n.substr(0, n.size() - 4))) << n << " has no main file beside it";
        std::ifstream in(n);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes of -wal");
      }
    }
    // The WAL's bytes are always somewhere, with a main file.
    bool walSomewhere = false;
    for (const auto& n : names) walSomewhere = walSomewhere || n.find("-wal") != std::string::npos;
    EXPECT_TRUE(walSomewhere);
  }
}

// ---- I/O errors are not damage ----------------------------------------------------------

enum class Io { ReadOnlyMount, FullDisk, PathTooLong };
void PrintTo(Io io, std::ostream* os) {
  *os << (io == Io::ReadOnlyMount ? "ReadOnlyMount" : io == Io::FullDisk ? "FullDisk" : "PathTooLong");
}

class QueueIoError : public QueueFile, public ::testing::WithParamInterface<Io> {
 protected:
  // A mount namespace of this process's own, so the host never sees what is mounted.
  std::string privateMounts() {
    if (::unshare(CLONE_NEWNS) != 0)
      return std::string("a mount namespace cannot be made here (") + std::strerror(errno) + ")";
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return "";
  }
};

// The file stays exactly as it was (no .corrupt- copy), the message says what happened, events
// wait in memory, and once the disk takes writes again they are stored beside the old ones.
TEST_P(QueueIoError, LeavesTheFileAndKeepsEventsUntilItCanWrite) {
  std::string file = file_;
  std::string said;
  std::function<void()> mend;
  switch (GetParam()) {
    case Io::PathTooLong:
      file = dir_ + "/" + std::string(300, 'd') + "/" + analytics::kEventsFileName;
      said = "File name too long";
      break;
    case Io::ReadOnlyMount: {
      std::string why = privateMounts();
      if (!why.empty()) GTEST_SKIP() << "no read-only mount: " << why;
      soundQueue(3, file);
      ASSERT_EQ(::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
      mounts_.push_back(dir_);
      ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
          << std::strerror(errno);
      said = "Read-only file system";
      mend = [this] {
        ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0)
            << std::strerror(errno);
      };
      break;
    }
    case Io::FullDisk: {
      // A real 256 KiB tmpfs over the folder, filled to its last byte by another file.
      std::string why = privateMounts();
      if (!why.empty()) GTEST_SKIP() << "no small disk: " << why;
      ASSERT_EQ(::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k,mode=0755"), 0)
          << std::strerror(errno);
      mounts_.push_back(dir_);
      soundQueue(3, file);
      {
        int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        std::vector<char> block(4096, 'f');
        for (std::size_t n : {block.size(), std::size_t{1}})
          while (::write(fd, block.data(), n) > 0) {
          }
        ::close(fd);
      }
      said = "No space left on device";
      mend = [this] { ASSERT_EQ(::unlink((dir_ + "/filler").c_str()), 0); };
      break;
    }
  }
  std::error_code ec;
  const bool existed = fs::exists(file, ec);
  std::string before;
  if (existed) {
    std::ifstream in(file, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }

  analytics::Analytics a;
  engine::LogCapture log;
  ASSERT_TRUE(a.open(fs::path(file).parent_path().string()));
  for (int i = 0; i < 4; ++i) a.NewDesignEvent("Kept_" + std::to_string(i));
  EXPECT_EQ(a.journal().size(), 4u) << "nothing is dropped";
  EXPECT_EQ(a.store()->kept(), 4u);
  std::string lines;
  for (const auto& l : log.lines()) lines += l.text + "\n";
  EXPECT_TRUE(log.contains(said)) << "the message says what happened:\n" << lines;
  EXPECT_FALSE(log.contains("moved aside"));
  EXPECT_FALSE(log.contains("integrity"));
  EXPECT_TRUE(asideFiles().empty()) << "a sound file is not taken for a damaged one";
  if (existed) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "the file is untouched";
  }
  if (!mend) return;  // a path too long stays too long

  a.pump(1, true);
  EXPECT_EQ(a.store()->kept(), 4u) << "still refused";
  mend();
  a.pump(100, true);
  EXPECT_EQ(a.store()->kept(), 0u) << a.store()->problem();
  a.close();
  auto stored = rows(file);
  ASSERT_EQ(stored.size(), 7u) << "the three old events and the four kept ones";
  EXPECT_NE(stored[3].second.find("Kept_0"), std::string::npos);
  EXPECT_TRUE(asideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Disks, QueueIoError,
                         ::testing::Values(Io::ReadOnlyMount, Io::FullDisk, Io::PathTooLong),
                         [](const auto& i) {
                           return std::string(i.param == Io::ReadOnlyMount ? "ReadOnlyMount"
                                              : i.param == Io::FullDisk   ? "FullDisk"
                                                                          : "PathTooLong");
                         });

// A damaged file that cannot be moved (its folder is read-only) is reported as not moved, left
// where it is, and events wait in memory.
TEST_F(QueueFile, ADamagedFileThatCannotBeMovedIsSaidNotMoved) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no read-only mount: a mount namespace cannot be made here";
  std::ofstream(file_) << "this is not a database, but somebody's data";
  ASSERT_EQ(::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr), 0);
  mounts_.push_back(dir_);
  ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  std::string notice, error;
  auto s = EventStore::openFile(file_, &notice, &error);
  EXPECT_NE(notice.find("could not be moved aside"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("moved aside as"), std::string::npos) << notice;
  EXPECT_NE(notice.find("Read-only file system"), std::string::npos) << notice;
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_TRUE(s->append(analytics::designBody("Kept", 1)));
  EXPECT_EQ(s->kept(), 1u);
}

}  // namespace
