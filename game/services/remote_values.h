// Reading the remote "adDelay" value. Pure, so tests and fuzzers can feed it anything.
#pragma once

#include <string>
#include <string_view>

namespace remote {

// The longest gap an "adDelay" value can ask for: one day.
inline constexpr float kMaxAdDelaySeconds = 86400;

// "" -> 0 (no gap). A decimal number ("30", "2.5", "1e2") -> its value. Anything else — not a
// number, trailing text, NaN, infinity, a negative value — reads as 0 and sets `warning`; a
// value over one day is clamped to one day (also with a warning).
float parseAdDelay(std::string_view text, std::string* warning);

}  // namespace remote
