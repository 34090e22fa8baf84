// How the counters read and write numbers on their labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui_numbers {

// Nearest integer, halves to the even neighbour (2.5 -> "2", 3.5 -> "4"), plain digits with a
// leading '-' for negatives. Empty for NaN, infinities and values beyond the long long range.
std::string roundHalfEven(double v);
// Nearest integer, halves away from zero (2.5 -> "3"); the same limits.
std::string roundNoDecimals(double v);

// Reads a label as a number the way players type them: leading and trailing white space, a
// sign in front or behind (not both), "," as thousands separator after the first digit, "." as
// the decimal point. No exponents, currency or parentheses. Nullopt when the text is not such a
// number or its value does not fit a float.
std::optional<float> parseLabelNumber(std::string_view text);

}  // namespace ui_numbers
