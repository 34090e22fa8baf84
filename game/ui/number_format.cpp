#include "game/ui/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ui_numbers {

namespace {
// Doubles that convert to long long without overflow (2^63 is the first that does not).
constexpr double kLimit = 9223372036854775808.0;

std::string integerText(double rounded) {
  if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit) return {};
  return std::to_string(static_cast<long long>(rounded));
}

bool isWhite(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::string roundHalfEven(double v) {
  if (!std::isfinite(v)) return {};
  // nearbyint uses the current rounding mode, which the game never changes from to-nearest-even.
  return integerText(std::nearbyint(v));
}

std::string roundNoDecimals(double v) {
  if (!std::isfinite(v)) return {};
  return integerText(std::round(v));
}

std::optional<float> parseLabelNumber(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && isWhite(s[i])) ++i;
  bool negative = false, signSeen = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    signSeen = true;
    ++i;  // no white space between a leading sign and the digits
  }
  std::string clean;  // digits and at most one '.', ready for from_chars
  bool anyDigit = false, pointSeen = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (isDigit(c)) {
      clean += c;
      anyDigit = true;
    } else if (c == ',' && anyDigit && !pointSeen) {
      // Group sizes are not checked: "1,00,000" is read as 100000.
    } else if (c == '.' && !pointSeen) {
      clean += c;
      pointSeen = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  for (; i < n; ++i) {
    char c = s[i];
    if (isWhite(c)) continue;
    if ((c == '+' || c == '-') && !signSeen) {
      negative = c == '-';
      signSeen = true;
      continue;
    }
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec != std::errc() || end != clean.data() + clean.size()) return std::nullopt;
  if (negative) value = -value;
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace ui_numbers
