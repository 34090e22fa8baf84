/*
 * Answers questions about the machine (memory, screen, network) and carries out app-level requests
 * such as quitting and opening links, all backed by one process-wide state object. A fact getter
 * looks for an override first and otherwise falls back to a system query or the native screen
 * values. A link passes the scheme check, then is either recorded (headless) or handed to a
 * spawned opener process. The pid of each spawned opener stays in the shared state until a later
 * call collects it. Nothing here takes a lock, so calls from several threads would race on that
 * state.
 */
#include "platform/engine/device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "platform/base/log.h"

#ifndef TT_VERSION
#define TT_VERSION "0.0"
#endif

// posix_spawn takes the environment as an argument; passing this one gives the opener the game's
// own variables.
extern char** environ;

namespace engine {

namespace {

constexpr const char* kDefaultPackageId = "com.tuktuktown.game";
constexpr const char* kOpener = "xdg-open";

struct Screen {
  int width = 1920;
  int height = 1080;
  float dpi = 96;
};

// An empty optional means no override, so overriding memory with 0 or the network with false still
// counts as an answer.
struct State {
  std::optional<int> memory;
  std::optional<bool> internet;
  std::optional<Screen> screen;
  Screen native;
  std::string packageId;
  bool quit = false;
  bool headless = false;
  Device::Input input = Device::Input::Keyboard;
  std::vector<std::string> urls;
  std::vector<pid_t> openers;
};

// Built on first call, so it can be used even while other statics are still being initialised.
State& state() {
  static State s;
  return s;
}

// Returns 0 for "unknown", which sends systemMemoryMB() on to /proc/meminfo. The product is taken
// in long long before dividing: 4194304 pages of 4096 bytes give 16384 MB.
int memoryFromSysconf() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  long long mb = static_cast<long long>(pages) * pageSize / (1024 * 1024);
  return static_cast<int>(std::min<long long>(mb, INT_MAX));
}

int memoryFromProc() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long kb = 0;
  while (in >> key) {
    if (key == "MemTotal:") {
      if (in >> kb && kb > 0) return static_cast<int>(std::min<long long>(kb / 1024, INT_MAX));
      return 0;
    }
    // Drops the rest of the line so that the next read starts on a key, not on a value or unit.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// An address that could carry traffic beyond this machine: not loopback, not link-local, not
// unspecified.
bool routable(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    // In host order the first octet sits in the top 8 bits, so the shifts by 24 and 16 below yield
    // the first one and the first two octets.
    std::uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    if (a == 0) return false;
    if ((a >> 24) == 127) return false;
    if ((a >> 16) == 0xA9FE) return false;  // 169.254/16
    return true;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_LINKLOCAL(&a))
      return false;
    return true;
  }
  return false;
}

// The list holds an entry per address rather than per interface, so one routable address on a
// running interface is enough. A failed query counts as offline.
bool interfacesOnline() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool online = false;
  for (ifaddrs* i = list; i && !online; i = i->ifa_next) {
    // Entries may come without an address, and routable() dereferences its argument.
    if (!i->ifa_addr) continue;
    unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    online = routable(i->ifa_addr);
  }
  ::freeifaddrs(list);
  return online;
}

// For log lines: a hostile link must not forge further lines or flood the log.
std::string printable(const std::string& s) {
  std::string out;
  // Reading bytes as unsigned keeps UTF-8 bytes (0x80 and up) out of the control range; as
  // negative chars they would be escaped.
  for (unsigned char ch : s) {
    // The limit is tested before each byte, so an escape may overshoot it: 199 characters plus a
    // 4-character escape make 203, then the dots end the text at 206.
    if (out.size() >= 200) {
      out += "...";
      break;
    }
    if (ch < 0x20 || ch == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// The opener's full path, searched on PATH the way execvp would (an empty entry is the
// current directory).
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The test is <= so that an empty last entry is still visited: for "/bin:" the second pass
  // starts at 5, the string's size, and yields the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    // Directories can carry the execute bit too, so the regular-file test is what rules them out.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// Collects exit statuses so finished openers do not linger as zombies. Without block it only
// polls; with block it waits for each pid in turn.
void reapOpeners(bool block) {
  auto& pids = state().openers;
  for (auto it = pids.begin(); it != pids.end();) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(*it, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
      ++it;  // still running
    } else {
      it = pids.erase(it);  // finished, or not ours to wait for any more
    }
  }
}

// True means the opener process was started, not that it managed to show the link.
bool launchOpener(const std::string& url) {
  std::string exe = findOnPath(kOpener);
  if (exe.empty()) {
    log::warning(std::string("cannot open link: no ") + kOpener + " on PATH");
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener has nothing to read from us; a terminal's input stays with the game.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv needs writable char pointers, so both strings are copied into locals that outlive the
  // spawn call.
  std::string arg0 = kOpener;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so the message is built from rc and not from
  // errno.
  if (rc != 0) {
    log::warning("cannot open link: starting " + exe + " failed: " + std::strerror(rc));
    return false;
  }
  state().openers.push_back(pid);
  return true;
}

}  // namespace

// --- Facts --------------------------------------------------------------------------------

int Device::systemMemoryMB() {
  if (state().memory) return *state().memory;
  int mb = memoryFromSysconf();
  return mb > 0 ? mb : memoryFromProc();
}

int Device::screenWidth() {
  return state().screen ? state().screen->width : state().native.width;
}

int Device::screenHeight() {
  return state().screen ? state().screen->height : state().native.height;
}

float Device::screenDpi() {
  return state().screen ? state().screen->dpi : state().native.dpi;
}

bool Device::internetReachable() {
  if (state().internet) return *state().internet;
  return interfacesOnline();
}

void Device::setNativeScreen(int width, int height, float dpi) {
  state().native = Screen{width, height, dpi};
}

void Device::overrideMemory(int mb) {
  state().memory = mb;
}
void Device::overrideInternet(bool reachable) {
  state().internet = reachable;
}
void Device::overrideScreen(int width, int height, float dpi) {
  state().screen = Screen{width, height, dpi};
}

Device::Input Device::inputInUse() {
  return state().input;
}
void Device::setInputInUse(Input in) {
  state().input = in;
}
const char* Device::inputName(Input in) {
  switch (in) {
    case Input::Keyboard:
      return "keyboard";
    case Input::Pad:
      return "pad";
    case Input::Touch:
      return "touch";
  }
  return "keyboard";
}

// Leaves the native screen, the input in use, the package identifier and the headless flag as they
// are.
void Device::clearOverrides() {
  state().memory.reset();
  state().internet.reset();
  state().screen.reset();
}

// --- App ----------------------------------------------------------------------------------

std::string Device::appVersion() {
  return TT_VERSION;
}

std::string Device::packageIdentifier() {
  if (!state().packageId.empty()) return state().packageId;
  const char* env = std::getenv("TUKTUK_PACKAGE_ID");
  if (env && *env) return env;
  return kDefaultPackageId;
}

void Device::setPackageIdentifier(std::string id) {
  state().packageId = std::move(id);
}

void Device::quit() {
  // Repeated requests log once, until clearQuitRequest() or reset() lowers the flag.
  if (!state().quit) log::info("quit requested");
  state().quit = true;
}
bool Device::quitRequested() {
  return state().quit;
}
void Device::clearQuitRequest() {
  state().quit = false;
}

// --- Links --------------------------------------------------------------------------------

bool Device::urlAllowed(const std::string& url) {
  if (url.find('\0') != std::string::npos) return false;  // cannot travel in an argv entry
  for (const char* prefix : {"http://", "https://", "market://"}) {
    std::size_t n = std::strlen(prefix);
    if (url.size() > n && url.compare(0, n, prefix) == 0) return true;
  }
  return false;
}

bool Device::openUrl(const std::string& url) {
  if (!urlAllowed(url)) {
    log::warning("refusing to open link \"" + printable(url) +
                 "\": only http://, https:// and market:// links are opened");
    return false;
  }
  // Comes after the scheme check, so refused links are not recorded in headless runs either.
  if (state().headless) {
    state().urls.push_back(url);
    log::info("link recorded (headless): " + printable(url));
    return true;
  }
  reapOpeners(false);
  return launchOpener(url);
}

void Device::setHeadless(bool headless) {
  state().headless = headless;
}
bool Device::headless() {
  return state().headless;
}
const std::vector<std::string>& Device::recordedUrls() {
  return state().urls;
}
void Device::clearRecordedUrls() {
  state().urls.clear();
}
void Device::waitForOpeners() {
  reapOpeners(true);
}

void Device::reset() {
  reapOpeners(false);
  // Child processes outlive a reset, so their pids are moved out before the state is replaced;
  // otherwise nothing could wait for them later.
  std::vector<pid_t> running = std::move(state().openers);
  state() = State{};
  state().openers = std::move(running);
}

}  // namespace engine
