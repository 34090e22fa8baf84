/*
 * Checks how an upload body is parsed and refused, and how an event is summed up. Each BatchCase
 * pairs a body with the verdict parseBatch() should give and a part of the error it should report.
 * A separate test builds a progression event with progressionBody() and compares its summary()
 * with the exact text.
 */
#include "platform/analytics/payload.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BatchCase {
  std::string name;
  // A friend defined in the class is found by argument-dependent lookup, so gtest prints the
  // case's name instead of its raw bytes.
  friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
  std::string body;
  bool ok;
  std::string errorHas;
};

class AnalyticsBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(AnalyticsBatch, IsCheckedAsTheCollectorChecksIt) {
  analytics::ParsedBatch b;
  std::string err;
  // The last argument limits the events in a batch; 3 is small enough for TooMany to exceed with
  // four.
  EXPECT_EQ(analytics::parseBatch(GetParam().body, &b, &err, 3), GetParam().ok) << err;
  // Only a part of the message is compared. Searching for an empty text succeeds at position 0, so
  // such a case checks the verdict alone.
  EXPECT_NE(err.find(GetParam().errorHas), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AnalyticsBatch,
    ::testing::Values(
        BatchCase{"TwoEvents",
                  R"({"events":[{"id":"a-1","event":{"service":"design","name":"MainMenu_V13"}},)"
                  R"({"id":"a-2","event":{"service":"progression","name":"Splash_V13"}}]})",
                  true, ""},
        BatchCase{"Empty", R"({"events":[]})", true, ""},
        BatchCase{"NotJson", "events", false, "not a JSON object"},
        BatchCase{"NoArray", R"({"events":{}})", false, "no \"events\" array"},
        BatchCase{"MissingId", R"({"events":[{"event":{"service":"app","name":"x"}}]})", false,
                  "events[0] has no id"},
        BatchCase{"BadService", R"({"events":[{"id":"1","event":{"service":"sql","name":"x"}}]})",
                  false, "not app, progression or design"},
        BatchCase{"NameWithQuote",
                  R"({"events":[{"id":"1","event":{"service":"app","name":"a'b"}}]})", false,
                  "only letters"},
        BatchCase{"TooMany", R"({"events":[{"id":"1","event":{"service":"app","name":"a"}},)"
                             R"({"id":"2","event":{"service":"app","name":"a"}},)"
                             R"({"id":"3","event":{"service":"app","name":"a"}},)"
                             R"({"id":"4","event":{"service":"app","name":"a"}}]})",
                  false, "over 3"}),
    [](const auto& i) { return i.param.name; });

TEST(AnalyticsPayload, ProgressionSummaryKeepsStatusAndNamesWithoutTheClock) {
  std::string body = analytics::progressionBody(analytics::ProgressionStatus::Complete,
                                                {"Splash_V13", "count_1"}, 1234.5);
  // The text is compared whole, so key order counts as well. "name" repeats the first of the
  // names, and the 1234.5 passed in must not appear.
  EXPECT_EQ(analytics::summary(body),
            R"({"name":"Splash_V13","names":["Splash_V13","count_1"],"service":"progression","status":"Complete"})");
}

}  // namespace
