/*
 * Turns the remote text into a gap between 0 and 86400 seconds, replacing unusable input with a
 * limit and an optional warning instead of failing.
 */
#include "game/services/remote_values.h"

#include <charconv>
#include <cmath>

namespace remote {

float parseAdDelay(std::string_view text, std::string* warning) {
  if (warning) warning->clear();
  if (text.empty()) return 0;
  // Quotes the input for a warning: at most 32 bytes, with control and non-ASCII bytes turned into
  // '?', so remote text cannot break up a log line.
  auto shown = [&] {
    std::string s(text.substr(0, 32));
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return "\"" + s + (text.size() > 32 ? "...\"" : "\"");
  };
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v,
                                   std::chars_format::general);
  // from_chars leaves v unchanged here, so the text itself decides: "1e999" gives 86400, "-1e999"
  // gives 0 with a warning, and "1e-999" gives 0 silently.
  if (ec == std::errc::result_out_of_range) {
    // Too large (or too small) to hold: huge reads as a day, tiny as nothing.
    bool negative = !text.empty() && text[0] == '-';
    bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                text.find("e-") != std::string_view::npos;
    if (negative || tiny) {
      if (warning && negative) *warning = "adDelay " + shown() + " is negative; using 0";
      return 0;
    }
    if (warning) *warning = "adDelay " + shown() + " is over one day; using 86400";
    return kMaxAdDelaySeconds;
  }
  // The end check rejects trailing text: "30s" parses as 30 but stops at 's', so it reads as 0.
  if (ec != std::errc() || end != text.data() + text.size()) {
    if (warning) *warning = "adDelay " + shown() + " is not a decimal number; using 0";
    return 0;
  }
  // from_chars accepts "inf" and "nan" as valid numbers, so they have to be caught here.
  if (!std::isfinite(v)) {
    if (warning) *warning = "adDelay " + shown() + " is not a finite number; using 0";
    return 0;
  }
  if (v < 0) {
    if (warning) *warning = "adDelay " + shown() + " is negative; using 0";
    return 0;
  }
  if (v > kMaxAdDelaySeconds) {
    if (warning) *warning = "adDelay " + shown() + " is over one day; using 86400";
    return kMaxAdDelaySeconds;
  }
  return static_cast<float>(v);
}

}  // namespace remote
