/*
 * Reads and writes the window's size and fullscreen flag as JSON. Loading checks each value into a
 * local state and hands it over only when all pass; saving goes through a temporary file that
 * replaces the old one.
 */
#include "platform/desktop/window/window_state.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace desktop {

bool loadWindowState(const std::string& path, WindowState* state, std::string* error) {
  std::ifstream in(path);
  if (!in) return true;
  std::stringstream ss;
  ss << in.rdbuf();
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why + "; using the default window size";
    *state = WindowState{};
    return false;
  };
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  WindowState s;
  for (const char* key : {"width", "height"}) {
    // An absent key keeps its default: {"width": 1600} gives 1600 x 720.
    if (!j.contains(key)) continue;
    const auto& v = j[key];
    if (!v.is_number_integer()) return fail(std::string("\"") + key + "\" is not a whole number");
    // Read wide, so that a value such as 5000000000 meets the range check before it is narrowed to
    // int.
    long long n = v.get<long long>();
    if (n < kMinWindowSide || n > kMaxWindowSide)
      return fail(std::string("\"") + key + "\" = " + std::to_string(n) + " is outside " +
                  std::to_string(kMinWindowSide) + ".." + std::to_string(kMaxWindowSide));
    (std::string(key) == "width" ? s.width : s.height) = static_cast<int>(n);
  }
  if (j.contains("fullscreen")) {
    if (!j["fullscreen"].is_boolean()) return fail("\"fullscreen\" is not true or false");
    s.fullscreen = j["fullscreen"].get<bool>();
  }
  *state = s;
  return true;
}

bool saveWindowState(const std::string& path, const WindowState& state, std::string* error) {
  nlohmann::json j = {
      {"width", state.width}, {"height", state.height}, {"fullscreen", state.fullscreen}};
  // The temporary file sits beside the target, so the rename stays within one directory.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out) {
      if (error) *error = tmp + ": cannot be written";
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    if (error) *error = path + ": cannot be replaced";
    return false;
  }
  return true;
}

}  // namespace desktop
