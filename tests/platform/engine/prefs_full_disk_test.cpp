// A disk that fills up under the save, two ways: a real tmpfs of 512 KiB filled to the last page
// by another file (where this process may mount one: root, in a mount namespace of its own), and
// SQLite's own file layer wrapped so that, on demand, every write, truncate and shared-memory map
// fails with SQLITE_FULL (everywhere). Nothing saved before is lost, refused values stay in play
// and are written once there is room again, and a save that cannot be opened for writing is
// still loaded.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// --- A file layer whose disk can fill up ---------------------------------------------------

bool gDiskFull = false;
// The stock layer, and below it a changed copy. The copy has static storage because SQLite keeps
// the pointer for as long as the layer is registered.
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gFullVfs;

// SQLite allocates szOsFile bytes for an open file and passes them around as a sqlite3_file. base
// must stay the first member so that the same address can be read as a FullFile. real points to a
// second block, which holds the stock layer's own file.
struct FullFile {
  sqlite3_file base;
  sqlite3_file* real;
};
// One table serves the wrapped files and is filled anew on each open. That works because the
// functions find the real file's own table through realOf() and keep no state of a file here.
sqlite3_io_methods gMethods;

sqlite3_file* realOf(sqlite3_file* f) {
  return reinterpret_cast<FullFile*>(f)->real;
}

// Frees the block that fullOpen allocated for the real file; the FullFile around it is SQLite's
// memory.
int fullClose(sqlite3_file* f) {
  sqlite3_file* r = realOf(f);
  int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  std::free(r);
  return rc;
}
int fullRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  // Reads pass through on a full disk too, so what was saved before can still be loaded.
  return realOf(f)->pMethods->xRead(realOf(f), buf, n, at);
}
int fullWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  // Refused before the real file is touched, so a failed write leaves no partial bytes behind.
  if (gDiskFull) return SQLITE_FULL;
  return realOf(f)->pMethods->xWrite(realOf(f), buf, n, at);
}
int fullTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (gDiskFull) return SQLITE_FULL;
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fullSync(sqlite3_file* f, int flags) {
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fullSize(sqlite3_file* f, sqlite3_int64* size) {
  return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fullLock(sqlite3_file* f, int level) {
  return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fullUnlock(sqlite3_file* f, int level) {
  return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fullCheckLock(sqlite3_file* f, int* out) {
  return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fullControl(sqlite3_file* f, int op, void* arg) {
  return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fullSector(sqlite3_file* f) {
  return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fullDevice(sqlite3_file* f) {
  return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// A full disk cannot give the -shm file its pages.
int fullShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  // SQLite's unix layer opens the -shm file inside xShmMap and not through xOpen, so the check in
  // fullOpen would not stop it.
  if (gDiskFull) return SQLITE_FULL;
  return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int fullShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fullShmBarrier(sqlite3_file* f) {
  realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fullShmUnmap(sqlite3_file* f, int deleteFlag) {
  return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}

int fullOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* ff = reinterpret_cast<FullFile*>(file);
  // A null table tells SQLite not to call xClose. It stays null on the failing returns below,
  // which is why they release the real file themselves.
  ff->base.pMethods = nullptr;
  ff->real = static_cast<sqlite3_file*>(std::calloc(1, static_cast<size_t>(gReal->szOsFile)));
  // Creating a file is what gets refused: one that exists still opens, and so does a temporary
  // file, for which SQLite passes a null name.
  if (gDiskFull && (flags & SQLITE_OPEN_CREATE) && name && ::access(name, F_OK) != 0) {
    std::free(ff->real);
    return SQLITE_CANTOPEN;  // no room for a new file
  }
  int rc = gReal->xOpen(gReal, name, ff->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    // The block was zeroed, so a table found here was set by the stock layer, which then expects a
    // close even though its open failed.
    if (ff->real->pMethods) ff->real->pMethods->xClose(ff->real);
    std::free(ff->real);
    return rc;
  }
  gMethods = *ff->real->pMethods;
  // Version 2 includes the shared-memory calls that write-ahead logging needs. Version 3 adds
  // xFetch and xUnfetch, which are not wrapped: the stock functions would get a FullFile and
  // misread it as their own structure.
  gMethods.iVersion = std::min(gMethods.iVersion, 2);
  gMethods.xClose = fullClose;
  gMethods.xRead = fullRead;
  gMethods.xWrite = fullWrite;
  gMethods.xTruncate = fullTruncate;
  gMethods.xSync = fullSync;
  gMethods.xFileSize = fullSize;
  gMethods.xLock = fullLock;
  gMethods.xUnlock = fullUnlock;
  gMethods.xCheckReservedLock = fullCheckLock;
  gMethods.xFileControl = fullControl;
  gMethods.xSectorSize = fullSector;
  gMethods.xDeviceCharacteristics = fullDevice;
  gMethods.xShmMap = fullShmMap;
  gMethods.xShmLock = fullShmLock;
  gMethods.xShmBarrier = fullShmBarrier;
  gMethods.xShmUnmap = fullShmUnmap;
  ff->base.pMethods = &gMethods;
  return SQLITE_OK;
}

// --- A real small disk ----------------------------------------------------------------------

// Mounts a tmpfs of `kib` KiB on `dir` in a mount namespace of this process's own (so the host
// never sees it). "" when mounted, otherwise why not.
std::string mountTmpfs(const std::string& dir, int kib) {
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("a mount namespace cannot be made here (") + std::strerror(errno) +
           "; mounting needs CAP_SYS_ADMIN)";
  // A new namespace can still pass mount events on to the one it was copied from, so the whole
  // tree is made private before the tmpfs is mounted, not after.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + std::strerror(errno);
  const std::string opts = "size=" + std::to_string(kib) + "k,mode=0755";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0)
    return std::string("a tmpfs cannot be mounted: ") + std::strerror(errno);
  return "";
}

// Writes `file` until the disk refuses a byte more. Returns the errno that stopped it.
int fillDisk(const std::string& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return errno;
  std::vector<char> block(4096, 'f');
  int why = 0;
  // Whole blocks first, then single bytes to use up what a block no longer fits into. A short
  // write counts as progress; an error ends the pass, and the last one is returned.
  for (std::size_t n : {block.size(), std::size_t{1}}) {
    while (true) {
      ssize_t w = ::write(fd, block.data(), n);
      if (w < 0) {
        why = errno;
        break;
      }
    }
  }
  ::close(fd);
  return why;
}

enum class Disk { Injected, Tmpfs };
void PrintTo(Disk d, std::ostream* os) {
  *os << (d == Disk::Tmpfs ? "RealTmpfs" : "InjectedSqliteFull");
}

class FullDiskTest : public ::testing::TestWithParam<Disk> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/prefs_full.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/prefs.sqlite";
    log::setStderrEnabled(false);
    // The tmpfs is mounted over dir_, so file_ lies on it with its path unchanged. TearDown runs
    // after a skip too, and mounted_ and registered_ tell it what to undo.
    if (GetParam() == Disk::Tmpfs) {
      std::string why = mountTmpfs(dir_, 512);
      if (!why.empty()) GTEST_SKIP() << "no real small disk: " << why;
      mounted_ = true;
      return;
    }
    gReal = sqlite3_vfs_find("unix");
    ASSERT_NE(gReal, nullptr);
    gFullVfs = *gReal;
    gFullVfs.zName = "full-disk";
    gFullVfs.szOsFile = static_cast<int>(sizeof(FullFile));
    gFullVfs.xOpen = fullOpen;
    gFullVfs.pNext = nullptr;
    // The 1 makes this the default layer, so a database opened without naming a layer goes through
    // it.
    ASSERT_EQ(sqlite3_vfs_register(&gFullVfs, 1), SQLITE_OK);
    registered_ = true;
    gDiskFull = false;
  }
  void TearDown() override {
    PreferenceStore::use(nullptr);
    gDiskFull = false;
    if (registered_) {
      sqlite3_vfs_unregister(&gFullVfs);
      // Registering the stock layer again with 1 makes it the default for the tests that follow.
      sqlite3_vfs_register(gReal, 1);
    }
    // Has to come before the directory is removed, since a mount point in use cannot be deleted.
    // MNT_DETACH works even while files on it are open.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    log::setStderrEnabled(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void fill() {
    if (GetParam() == Disk::Injected) {
      gDiskFull = true;
      return;
    }
    ASSERT_EQ(fillDisk(dir_ + "/filler"), ENOSPC);
  }
  void makeRoom() {
    if (GetParam() == Disk::Injected) {
      gDiskFull = false;
      return;
    }
    // fillDisk has closed the file, so removing its name gives the pages back.
    ASSERT_EQ(::unlink((dir_ + "/filler").c_str()), 0);
  }
  std::string dir_, file_;
  bool mounted_ = false, registered_ = false;
};

TEST_P(FullDiskTest, RefusedWritesStayInPlayAndAreSavedOnceThereIsRoom) {
  OpenReport report;
  auto db = PrefsDatabase::openFile(file_, &report);
  ASSERT_FALSE(report.readOnly) << report.notice;
  PreferenceStore::use(db.get());
  ASSERT_TRUE(PreferenceStore::SetInt("Coins", 100));
  EXPECT_EQ(PreferenceStore::UnsavedNotice(), "");

  fill();
  EXPECT_FALSE(PreferenceStore::SetInt("Coins", 250));
  EXPECT_FALSE(PreferenceStore::SetInt("UnlockedLevels", 2));
  // The game goes on with what it earned; the player is told, naming the file.
  EXPECT_EQ(PreferenceStore::GetInt("Coins", 0), 250);
  EXPECT_EQ(PreferenceStore::GetInt("UnlockedLevels", 1), 2);
  EXPECT_EQ(PreferenceStore::UnsavedCount(), 2u);
  EXPECT_THAT(PreferenceStore::UnsavedNotice(), HasSubstr(file_));
  EXPECT_THAT(PreferenceStore::All(), ::testing::ElementsAre(::testing::Pair("Coins", 250),
                                                             ::testing::Pair("UnlockedLevels", 2)));
  // Asks the database directly, past the store, which already answers 250.
  EXPECT_EQ(db->get("Coins"), 100) << "what was saved before stays";
  // The result is the number of values still unsaved: 2 on the full disk, 0 once there is room.
  EXPECT_EQ(PreferenceStore::RetryUnsaved(), 2u);

  makeRoom();
  EXPECT_EQ(PreferenceStore::RetryUnsaved(), 0u);
  EXPECT_EQ(PreferenceStore::UnsavedNotice(), "");
  // Detached first, so that the store does not point to the database destroyed next. Opening the
  // file again then shows that the values are on the disk and not just in memory.
  PreferenceStore::use(nullptr);
  db.reset();

  auto again = PrefsDatabase::openFile(file_, &report);
  EXPECT_EQ(again->get("Coins"), 250);
  EXPECT_EQ(again->get("UnlockedLevels"), 2);
}

TEST_P(FullDiskTest, AWriteAfterRoomIsBackSavesTheOlderRefusedOnesFirst) {
  auto db = PrefsDatabase::openFile(file_, nullptr);
  PreferenceStore::use(db.get());
  fill();
  EXPECT_FALSE(PreferenceStore::SetInt("Coins", 7));
  makeRoom();
  // RetryUnsaved() is not called here: writing Mode has to carry the refused Coins along.
  EXPECT_TRUE(PreferenceStore::SetInt("Mode", 2));
  EXPECT_EQ(PreferenceStore::UnsavedCount(), 0u);
  EXPECT_EQ(db->get("Coins"), 7);
  EXPECT_EQ(db->get("Mode"), 2);
}

TEST_P(FullDiskTest, AReadableSaveIsLoadedReadOnlyWhenItCannotBeOpenedForWriting) {
  {
    auto db = PrefsDatabase::openFile(file_, nullptr);
    ASSERT_TRUE(db->set("Coins", 4200));
    ASSERT_TRUE(db->set("UnlockedLevels", 9));
  }
  // The database was closed at the end of the scope above. With a -shm file left over, opening for
  // writing might succeed on the full disk and the read-only path would not be reached.
  ASSERT_FALSE(fs::exists(file_ + "-shm"));
  fill();
  OpenReport report;
  auto db = PrefsDatabase::openFile(file_, &report);
  EXPECT_TRUE(report.readOnly);
  // A save that cannot be written is not a damaged one, so it must stay under its own name.
  EXPECT_FALSE(report.movedAside);
  EXPECT_EQ(db->get("Coins"), 4200);
  EXPECT_EQ(db->get("UnlockedLevels"), 9);
  EXPECT_THAT(report.notice, HasSubstr("was loaded, but it cannot be saved"));
  EXPECT_THAT(report.notice, HasSubstr(file_));
  EXPECT_TRUE(fs::exists(file_));
}

// A save opened read-only because the disk was full at start is written once there is room:
// the store opens the file for writing again with a connection of its own, and what the player
// earned meanwhile reaches the file instead of being dropped at exit.
TEST_P(FullDiskTest, ASaveOpenedReadOnlyOnAFullDiskIsWrittenOnceThereIsRoom) {
  {
    auto db = PrefsDatabase::openFile(file_, nullptr);
    ASSERT_TRUE(db->set("Coins", 4200));
  }
  fill();
  OpenReport report;
  auto db = PrefsDatabase::openFile(file_, &report);
  ASSERT_TRUE(report.readOnly) << report.notice;
  EXPECT_THAT(report.notice, HasSubstr("the game keeps new progress and saves it once it can"));
  PreferenceStore::use(db.get());
  EXPECT_FALSE(PreferenceStore::SetInt("Coins", 4300));
  EXPECT_FALSE(PreferenceStore::SetInt("Mode", 2));
  EXPECT_EQ(PreferenceStore::RetryUnsaved(), 2u) << "still no room";
  EXPECT_TRUE(db->readOnly());

  makeRoom();
  EXPECT_EQ(PreferenceStore::RetryUnsaved(), 0u);
  EXPECT_FALSE(db->readOnly());
  EXPECT_TRUE(PreferenceStore::SetInt("UnlockedLevels", 3));
  PreferenceStore::use(nullptr);
  db.reset();

  auto again = PrefsDatabase::openFile(file_, &report);
  EXPECT_FALSE(report.readOnly);
  EXPECT_EQ(again->get("Coins"), 4300);
  EXPECT_EQ(again->get("Mode"), 2);
  EXPECT_EQ(again->get("UnlockedLevels"), 3);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::Values(Disk::Tmpfs, Disk::Injected),
                         [](const auto& info) {
                           // These names match those of PrintTo above, so a test's name and its
                           // printed parameter agree.
                           return info.param == Disk::Tmpfs ? std::string("RealTmpfs")
                                                            : std::string("InjectedSqliteFull");
                         });

}  // namespace
}  // namespace engine
