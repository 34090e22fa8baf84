/*
 * Works out the folder for the game's own files from the environment, with the account database
 * and then a relative path as fallbacks, and creates folders on request. defaultDataDir() only
 * builds a path; nothing exists on disk until ensureDir() is called with it.
 */
#include "platform/engine/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/log.h"

namespace engine {

namespace {

const char* absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty and relative values all come back as null, so callers need one test.
  return v && v[0] == '/' ? v : nullptr;
}

std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string under(const std::string& dir, const char* name) {
  // The root already ends in a slash; elsewhere one is added, so "/data//" after trimming gives
  // /data/tuktuk-town.
  return dir == "/" ? dir + name : dir + "/" + name;
}

}  // namespace

std::string defaultDataDir() {
  if (const char* xdg = absoluteEnv("XDG_DATA_HOME")) {
    return under(withoutTrailingSlashes(xdg), "tuktuk-town");
  }
  std::string home;
  if (const char* h = absoluteEnv("HOME")) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    // Services and some sandboxes run without HOME; the account's home is the next best.
    home = pw->pw_dir;
  } else {
    log::warning("data dir: neither XDG_DATA_HOME nor HOME is usable; using ./tuktuk-town");
    return "tuktuk-town";
  }
  return under(under(under(withoutTrailingSlashes(home), ".local"), "share"), "tuktuk-town");
}

bool ensureDir(const std::string& path, std::string* error) {
  auto failed = [&](const std::string& why) {
    if (error) *error = "cannot create directory " + path + ": " + why;
    return false;
  };
  if (path.empty()) return failed("empty path");
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The return value of create_directories is also false for a folder that already exists, so ec
  // decides.
  if (ec) return failed(ec.message());
  if (!std::filesystem::is_directory(path, ec)) return failed("a file of that name is in the way");
  return true;
}

}  // namespace engine
