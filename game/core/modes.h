// The two game modes, as stored under "Mode" (default classic). Each mode has its own level
// list, current level and unlocked count.
#pragma once

namespace modes {

inline constexpr int kClassic = 1;
inline constexpr int kTime = 2;

}  // namespace modes
