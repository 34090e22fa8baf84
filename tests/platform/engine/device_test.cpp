/*
 * Checks Device from the outside: which links it agrees to open, what the opener process receives,
 * and how device facts, the package identifier and the quit flag respond to being set and cleared.
 * Link tests put a recording shell script first on PATH, call openUrl, wait for the openers to
 * end, then read back the file the script wrote in a per-test directory. Device's state is shared
 * by the whole process, so the fixture resets it before and after each test, and environment
 * changes are undone when their scoped objects end.
 */
#include "platform/engine/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the change because the pointer from getenv may not survive
  // setenv. An empty optional removes the variable, while an empty string leaves it set to
  // nothing; the package identifier test uses both.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // A variable that did not exist before is removed again, not left behind as an empty string.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setStderrEnabled(false);
    Device::reset();
    // mkdtemp replaces the six X's in place, so the template must be a writable array. If it
    // fails, the assertion leaves SetUp with dir_ empty and the test body is skipped.
    char tmpl[] = "/tmp/device_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // An opener that is still running could write into dir_ while it is being deleted, so the wait
    // comes first.
    Device::waitForOpeners();
    Device::reset();
    // With an error_code, a failed removal is stored in ec and does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A stand-in for the desktop opener, first on PATH: it writes each argument it was given,
  // NUL-terminated, to argv.out.
  std::string installFakeOpener() {
    fs::create_directories(dir_ + "/bin");
    std::string script = dir_ + "/bin/xdg-open";
    // The script writes to a .tmp file and renames it, so argv.out appears only once it is
    // complete. The stream is a temporary that closes at the end of this statement, before
    // anything can run the script. Callers keep the old PATH behind this directory because the
    // script itself needs mv.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << argvFile()
                          << ".tmp'\n"
                          << "mv '" << argvFile() << ".tmp' '" << argvFile() << "'\n";
    ::chmod(script.c_str(), 0755);
    return dir_ + "/bin";
  }
  std::string argvFile() const { return dir_ + "/argv.out"; }
  // Splits the recording at its NUL bytes: for a, NUL, b, space, c, NUL it stores "a" at i = 1,
  // moves start to 2, then stores "b c" at i = 5. Spaces and newlines stay inside an argument,
  // empty arguments are kept, bytes after the last NUL are dropped, and a missing file gives an
  // empty list.
  std::vector<std::string> recordedArgv() const {
    std::ifstream in(argvFile(), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') {
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    }
    return args;
  }

  std::string dir_;
  LogCapture log_;
};

// --- Which links are opened ---------------------------------------------------------------

TEST_F(DeviceTest, RefusesEveryLinkOutsideTheThreeSchemesAndRunsNothing) {
  ScopedEnv path("PATH", installFakeOpener() + ":" + std::getenv("PATH"));
  // The near misses cover wrong case, leading characters, missing slashes, and a scheme with
  // nothing after it. The last entry passes its length, 30, because a plain literal would end at
  // the NUL and leave a 20-character link that is allowed.
  const std::vector<std::string> refused = {
      "javascript:alert(1)",
      "file:///etc/passwd",
      "data:text/html,<script>alert(1)</script>",
      "HTTP://example.com/",
      "Https://example.com/",
      "MARKET://details?id=x",
      " http://example.com/",
      "\thttps://example.com/",
      "\nhttps://example.com/",
      "-https://example.com/",
      "http:example.com",
      "https:/example.com",
      "market:details?id=x",
      "http://",
      "https://",
      "market://",
      "httpx://example.com",
      "markets://details",
      "ftp://example.com/",
      "mailto:someone@example.com",
      "xdg-open",
      "",
      std::string("https://example.com/\0;rm -rf ~", 30),
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    // Cleared for each link so that the previous link's warning cannot satisfy the check below.
    log_.clear();
    EXPECT_FALSE(Device::urlAllowed(url));
    EXPECT_FALSE(Device::openUrl(url));
    EXPECT_TRUE(log_.contains("refusing to open link", LogLevel::Warning));
  }
  // A wrongly started opener gets time to write its file; without the wait, a missing file would
  // prove little.
  Device::waitForOpeners();
  EXPECT_FALSE(fs::exists(argvFile())) << "the opener ran for a refused link";

  // The second pass shows that headless mode does not record a link before refusing it.
  Device::setHeadless(true);
  for (const std::string& url : refused) EXPECT_FALSE(Device::openUrl(url));
  EXPECT_THAT(Device::recordedUrls(), IsEmpty());
}

TEST_F(DeviceTest, HeadlessRunsRecordAllowedLinksInOrderAndStartNothing) {
  ScopedEnv path("PATH", installFakeOpener() + ":" + std::getenv("PATH"));
  // In this mode true means the link was accepted and recorded, not that an opener was launched.
  Device::setHeadless(true);
  EXPECT_TRUE(Device::openUrl("https://play.example.com/store/apps/details?id=a"));
  EXPECT_TRUE(Device::openUrl("market://details?id=com.tuktuktown.game"));
  EXPECT_TRUE(Device::openUrl("http://example.com/privacy"));
  EXPECT_THAT(Device::recordedUrls(),
              ElementsAre("https://play.example.com/store/apps/details?id=a",
                          "market://details?id=com.tuktuktown.game", "http://example.com/privacy"));
  Device::waitForOpeners();
  EXPECT_FALSE(fs::exists(argvFile()));
}

// The opener must receive the link as one argument, byte for byte: nothing may have been
// split, expanded or run on the way.
TEST_F(DeviceTest, TheOpenerGetsTheLinkAsExactlyOneUntouchedArgument) {
  ScopedEnv path("PATH", installFakeOpener() + ":" + std::getenv("PATH"));
  std::string marker = dir_ + "/pwned";
  // The entries with touch would create the marker file if a shell evaluated them. The others hold
  // separators, quotes, globs, newlines or sheer length (20 + 10 * 1024 = 10260 characters), which
  // would reach the opener altered or in pieces if the link were split or cut.
  const std::vector<std::string> urls = {
      "https://example.com/a?x=1&y=2",
      "https://example.com/;touch " + marker + ";",
      "https://example.com/$(touch " + marker + ")",
      "https://example.com/`touch " + marker + "`",
      "http://example.com/with spaces  and\ttabs",
      "https://example.com/line1\nline2\n",
      "market://details?id=com.x&referrer=utm_source%3Dcom.y",
      "https://example.com/'single'\"double\"|pipe>redirect<*glob?",
      "https://example.com/--help",
      "https://example.com/" + std::string(10 * 1024, 'a'),
      "market://details?id=com.x\"; touch " + marker + "; echo \"",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // Without this, the previous link's recording could be read when the opener wrote nothing.
    fs::remove(argvFile());
    ASSERT_TRUE(Device::openUrl(url));
    Device::waitForOpeners();
    EXPECT_THAT(recordedArgv(), ElementsAre(url));
  }
  EXPECT_FALSE(fs::exists(marker)) << "a shell interpreted a link";
}

TEST_F(DeviceTest, AMissingOpenerIsAWarningNotACrash) {
  fs::create_directories(dir_ + "/empty");
  // PATH is replaced, not extended, so an opener installed on the machine cannot be found either.
  ScopedEnv path("PATH", dir_ + "/empty");
  EXPECT_FALSE(Device::openUrl("https://example.com/"));
  EXPECT_TRUE(log_.contains("no xdg-open on PATH", LogLevel::Warning));
}

// --- Facts and overrides ------------------------------------------------------------------

TEST_F(DeviceTest, MemoryComesFromTheOperatingSystem) {
  // Each pass reads the first word of a line and skips the rest. On a match the condition fails
  // before the skip, which leaves the stream at the number.
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long kb = 0;
  while (in >> key && key != "MemTotal:") in.ignore(1 << 20, '\n');
  // Fails if the key was never found. For kb = 8388608 the check below expects 8192 MB, within
  // 81.92 + 2 = 83.92 MB.
  ASSERT_TRUE(in >> kb);
  // Two views of the same figure; they differ only by rounding and reserved pages.
  EXPECT_NEAR(Device::systemMemoryMB(), kb / 1024.0, kb / 1024.0 * 0.01 + 2);
}

TEST_F(DeviceTest, OverridesReplaceEachFactUntilCleared) {
  // Read before any override, straight after the reset in SetUp, so these are the values that
  // clearing and resetting must bring back.
  const int osMemory = Device::systemMemoryMB();
  const bool osInternet = Device::internetReachable();
  const int nativeW = Device::screenWidth(), nativeH = Device::screenHeight();
  const float nativeDpi = Device::screenDpi();

  struct Case {
    int memory;
    bool internet;
    int w, h;
    float dpi;
  };
  // Both sides of the game's memory thresholds (2048, 4096), both network states, and a
  // screen that reports no density at all.
  for (const Case& c : {Case{2048, false, 1280, 720, 320}, Case{2049, true, 2400, 1080, 480},
                        Case{4097, !osInternet, 800, 480, 0}, Case{0, osInternet, 1, 1, 160}}) {
    SCOPED_TRACE(c.memory);
    Device::overrideMemory(c.memory);
    Device::overrideInternet(c.internet);
    Device::overrideScreen(c.w, c.h, c.dpi);
    EXPECT_EQ(Device::systemMemoryMB(), c.memory);
    EXPECT_EQ(Device::internetReachable(), c.internet);
    EXPECT_EQ(Device::screenWidth(), c.w);
    EXPECT_EQ(Device::screenHeight(), c.h);
    EXPECT_EQ(Device::screenDpi(), c.dpi);
  }

  // An override outlives a change of the native screen; clearing shows the native one again.
  Device::setNativeScreen(1366, 768, 110);
  // The last case left an overridden width of 1, which still hides the new native 1366.
  EXPECT_EQ(Device::screenWidth(), 1);
  Device::clearOverrides();
  EXPECT_EQ(Device::systemMemoryMB(), osMemory);
  EXPECT_EQ(Device::internetReachable(), osInternet);
  EXPECT_EQ(Device::screenWidth(), 1366);
  EXPECT_EQ(Device::screenHeight(), 768);
  EXPECT_EQ(Device::screenDpi(), 110);
  // clearOverrides kept the 1366 x 768 native screen; reset drops that as well and returns to the
  // values read at the start.
  Device::reset();
  EXPECT_EQ(Device::screenWidth(), nativeW);
  EXPECT_EQ(Device::screenHeight(), nativeH);
  EXPECT_EQ(Device::screenDpi(), nativeDpi);
}

// An empty string counts as absent at both levels: an empty variable falls through to the default,
// and an empty setting falls through to the variable.
TEST_F(DeviceTest, PackageIdentifierSettingBeatsEnvironmentBeatsDefault) {
  struct Case {
    std::optional<std::string> env;
    std::string set;
    std::string want;
  };
  for (const Case& c : {Case{std::nullopt, "", "com.tuktuktown.game"},
                        Case{std::string(""), "", "com.tuktuktown.game"},
                        Case{std::string("org.example.qa"), "", "org.example.qa"},
                        Case{std::string("org.example.qa"), "com.set.here", "com.set.here"},
                        Case{std::nullopt, "com.set.here", "com.set.here"}}) {
    SCOPED_TRACE(c.want);
    // Scoped to one pass, so each case starts from the machine's own environment. The empty
    // optional also removes a value that the developer may have exported.
    ScopedEnv env("TUKTUK_PACKAGE_ID", c.env);
    Device::setPackageIdentifier(c.set);
    EXPECT_EQ(Device::packageIdentifier(), c.want);
  }
}

TEST_F(DeviceTest, VersionComesFromTheBuildAndQuitIsAFlagForTheMainLoop) {
  EXPECT_EQ(Device::appVersion(), "1.3");
  EXPECT_FALSE(Device::quitRequested());
  // The process carries on after this call; the request stays readable until it is cleared.
  Device::quit();
  EXPECT_TRUE(Device::quitRequested());
  Device::clearQuitRequest();
  EXPECT_FALSE(Device::quitRequested());
}

}  // namespace
}  // namespace engine
