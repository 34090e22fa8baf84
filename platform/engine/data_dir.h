// Where the game keeps what it writes: the prefs file and the log.
#pragma once

#include <string>

namespace engine {

// The saved-progress file inside the data dir.
inline constexpr const char kPrefsFileName[] = "prefs.sqlite";

// $XDG_DATA_HOME/tuktuk-town, or ~/.local/share/tuktuk-town when XDG_DATA_HOME is unset,
// empty or relative (the XDG rules say to ignore a relative value).
std::string defaultDataDir();

// mkdir -p. On failure fills *error (when given) with a message naming the path.
bool ensureDir(const std::string& path, std::string* error);

}  // namespace engine
