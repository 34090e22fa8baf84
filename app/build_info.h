// What this build is: the game's version (one number, from the top-level CMakeLists.txt's
// project() line) and the git commit it was built from ("unknown" outside a checkout). The
// definitions are written by cmake/build_info.cmake on every build, so the commit never goes stale.
#pragma once

namespace app {
extern const char* const kVersion;
extern const char* const kCommit;
}  // namespace app
