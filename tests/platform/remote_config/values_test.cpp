/*
 * Feeds reply bodies to parseValues and checks the verdict, the error text and the number of
 * values kept. A reply is taken as a whole or not at all: one entry that is not a string rejects
 * the others too.
 */
#include "platform/remote_config/values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ValuesCase {
  std::string name;
  friend void PrintTo(const ValuesCase& c, std::ostream* os) { *os << c.name; }
  std::string body;
  bool ok;
  std::string errorHas;
  std::size_t count;
};

class RemoteConfigValues : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(RemoteConfigValues, AcceptOnlyAnObjectOfStrings) {
  // The cap of 64 bytes keeps the oversize row short: its body is 6 + 80 + 2 = 88 bytes.
  auto r = remote_config::parseValues(GetParam().body, 64);
  EXPECT_EQ(r.ok, GetParam().ok) << r.error;
  EXPECT_NE(r.error.find(GetParam().errorHas), std::string::npos) << r.error;
  EXPECT_EQ(r.values.size(), GetParam().count);
}

// NullValue holds a good "a" beside the null "b" and still expects zero values. The byte 0xff
// cannot occur in UTF-8, so BadUtf8 fails as JSON.
INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteConfigValues,
    ::testing::Values(
        ValuesCase{"ThreeStrings", R"({"adDelay":"30","maxRect":"","openAd":"2"})", true, "", 3},
        ValuesCase{"EmptyObject", "{}", true, "", 0},
        ValuesCase{"OverTheCap", "{\"k\":\"" + std::string(80, 'x') + "\"}", false,
                   "over the limit of 64 bytes", 0},
        ValuesCase{"NotJson", "adDelay=30", false, "not JSON", 0},
        ValuesCase{"TopLevelString", "\"30\"", false, "the reply is a string, not a JSON object", 0},
        ValuesCase{"NullValue", R"({"a":"1","b":null})", false, "\"b\" is null", 0},
        ValuesCase{"NestedObject", R"({"a":{"b":"c"}})", false, "\"a\" is an object", 0},
        ValuesCase{"BoolValue", R"({"a":true})", false, "a boolean", 0},
        ValuesCase{"TrailingGarbage", R"({"a":"1"} x)", false, "not JSON", 0},
        ValuesCase{"BadUtf8", "{\"a\":\"\xff\"}", false, "not JSON", 0}),
    [](const auto& i) { return i.param.name; });

}  // namespace
