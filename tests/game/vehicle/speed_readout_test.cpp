#include "game/vehicle/speed_readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// The readout's words come from the scene; the number goes where "{0}" stands, rounded to a
// whole km/h, and a speed that is not a number or below zero reads 0.
struct LabelCase {
  const char* name;
  const char* format;
  float kmh;
  const char* want;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class SpeedLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SpeedLabel, PutsTheWholeSpeedIntoTheWords) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(SpeedReadout::label(c.format, c.kmh), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, SpeedLabel,
    ::testing::Values(LabelCase{"RoundsDown", "{0} km/h", 23.4f, "23 km/h"},
                      LabelCase{"RoundsUp", "{0} km/h", 29.6f, "30 km/h"},
                      LabelCase{"Standstill", "{0} km/h", 0, "0 km/h"},
                      LabelCase{"NegativeReadsZero", "{0} km/h", -3, "0 km/h"},
                      LabelCase{"NotANumberReadsZero", "{0} km/h",
                                std::numeric_limits<float>::quiet_NaN(), "0 km/h"},
                      LabelCase{"WordsBeforeTheNumber", "Speed: {0}", 12, "Speed: 12"},
                      LabelCase{"EveryPlace", "{0} ({0})", 7, "7 (7)"},
                      LabelCase{"NoPlaceShowsTheWords", "km/h", 40, "km/h"},
                      LabelCase{"ABraceAloneStays", "{1} {0", 5, "{1} {0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
