// The window's remembered size, kept as a small JSON file in the data dir (window.json) so that
// the game opens the way the player left it.
#pragma once

#include <string>

namespace desktop {

inline constexpr const char kWindowStateFile[] = "window.json";

struct WindowState {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

// Sizes outside these bounds are not believed (a hand-edited or foreign file).
constexpr int kMinWindowSide = 320;
constexpr int kMaxWindowSide = 16384;

// Reads `path` into `state`. A missing file leaves the defaults and returns true; a broken one
// (not JSON, wrong types, absurd sizes) leaves the defaults and returns false with `error`
// naming the file and what is wrong.
bool loadWindowState(const std::string& path, WindowState* state, std::string* error);
// Writes atomically (temp file, then rename).
bool saveWindowState(const std::string& path, const WindowState& state, std::string* error);

}  // namespace desktop
