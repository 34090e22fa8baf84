// The window mode of `tuktuk` (no --headless): the game in an SDL2/OpenGL window, or a scripted
// session drawn in one when --script is given.
#pragma once

#include "app/runner.h"

namespace app {

// Exit codes as runHeadless. Without a display it says so; a script then runs headless.
int runDesktop(const Options& opts);

}  // namespace app
