/*
 * Runs a counting label in frames of 0.1 s and checks the text it shows on the way from a start to
 * an end number. With the one-second count used here, the value after t seconds is start + (end -
 * start) * t, rounded half to even, and it holds the end value once the time is up. Counting
 * begins with StartCount() and follows game time, so a pause freezes it.
 */
#include "game/ui/count_up_text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

class CountUpTextTest : public game_testing::GameTest {
 protected:
  CountUpTextTest() {
    auto* obj = make("Fare");
    label = obj->addComponent<engine::Text>();
    // A marker text that lets a test tell a label that was not written from one showing 0.
    label->text = "untouched";
    counter = obj->addComponent<CountUpText>();
    counter->targetText = label;
  }
  engine::Text* label = nullptr;
  CountUpText* counter = nullptr;
};

struct CountCase {
  float start, end;
  int frames;  // of 0.1 s after StartCount at time 0
  const char* shown;
};

// "From0To5After7Frames", "From0ToMinus5After11Frames".
std::string caseName(const CountCase& c) {
  // gtest accepts only letters, digits and underscores in these names, so a minus sign is spelled
  // out. The cast drops fractions, so rows that differ only by a fraction would get the same name.
  auto number = [](float v) {
    return (v < 0 ? "Minus" : "") + std::to_string(static_cast<int>(std::fabs(v)));
  };
  return "From" + number(c.start) + "To" + number(c.end) + "After" + std::to_string(c.frames) +
         "Frames";
}
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << caseName(c);
}

class CountUpTextTableTest : public CountUpTextTest,
                             public ::testing::WithParamInterface<CountCase> {};

// Halves go to the even neighbour: 0.5 -> 0, 2.5 -> 2, 3.5 -> 4, and the same below zero.
TEST_P(CountUpTextTableTest, ShowsTheRoundedValueAtEachMoment) {
  const CountCase& c = GetParam();
  counter->startValue = c.start;
  counter->endValue = c.end;
  counter->StartCount();
  // From 0 to 5, five frames give 2.5, shown as 2, and seven give 3.5, shown as 4.
  runFrames(c.frames, 0.1);
  EXPECT_EQ(label->text, c.shown) << c.start << "->" << c.end << " after " << c.frames;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountUpTextTableTest,
    ::testing::Values(
        // up 0 -> 5 over 1 s
        CountCase{0, 5, 1, "0"}, CountCase{0, 5, 5, "2"}, CountCase{0, 5, 7, "4"},
        CountCase{0, 5, 10, "5"}, CountCase{0, 5, 30, "5"},
        // down 5 -> 0: 3.5 at 0.3 s, 2.5 at 0.5 s
        CountCase{5, 0, 3, "4"}, CountCase{5, 0, 5, "2"}, CountCase{5, 0, 12, "0"},
        // below zero: a leading minus, halves still to even
        CountCase{0, -5, 5, "-2"}, CountCase{0, -5, 7, "-4"}, CountCase{0, -5, 11, "-5"}),
    [](const auto& info) { return caseName(info.param); });

TEST_F(CountUpTextTest, DoesNothingUntilStarted) {
  runFrames(10, 0.1);
  EXPECT_EQ(label->text, "untouched");
}

TEST_F(CountUpTextTest, StandsStillWhileTheGameIsPaused) {
  counter->startValue = 0;
  counter->endValue = 100;
  counter->StartCount();
  runFrames(3, 0.1);
  EXPECT_EQ(label->text, "30");
  // Frames keep coming but game time stands still. Without the pause, twenty more frames would
  // have finished the count.
  engine_->time().setTimeScale(0);
  runFrames(20, 0.1);
  EXPECT_EQ(label->text, "30");
  engine_->time().setTimeScale(1);
  // Two frames add 20 to the 30 already reached, so the count resumes where it stopped and does
  // not jump ahead by the paused time.
  runFrames(2, 0.1);
  EXPECT_EQ(label->text, "50");
}

TEST_F(CountUpTextTest, ZeroOrNegativeDurationShowsTheEndValueAtOnce) {
  // Neither duration can serve as a divisor for progress, so the end value is expected after a
  // single frame.
  for (float duration : {0.0f, -2.0f}) {
    counter->duration = duration;
    counter->startValue = 3;
    counter->endValue = 42;
    counter->StartCount();
    runFrames(1, 0.1);
    EXPECT_EQ(label->text, "42") << duration;
    EXPECT_FLOAT_EQ(counter->value(), 42) << duration;
  }
}

}  // namespace
