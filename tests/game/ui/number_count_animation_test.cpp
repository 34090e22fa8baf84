/*
 * Covers a counter that reads its goal from its own label, sets the label to 0 and counts up by 50
 * a second, along with the parsing and rounding of label numbers. GetNumber starts a count and the
 * frames after it move it on. Two clocks are involved: the steps follow real time and go on during
 * a pause, while the 3.5 s limit on counting follows game time.
 */
#include "game/ui/number_count_animation.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "game/ui/number_format.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

class NumberCountAnimationTest : public game_testing::GameTest {
 protected:
  // The counter is not handed a label; it uses the Text on its own object, so both have to sit on
  // the same one.
  NumberCountAnimationTest() {
    obj = make("Coins");
    label = obj->addComponent<engine::Text>();
    counter = obj->addComponent<NumberCountAnimation>();
  }
  // Shows `text`, reads it as the number to count to, and counts from 0.
  void countTo(const std::string& text) {
    label->text = text;
    counter->GetNumber();
  }
  engine::GameObject* obj = nullptr;
  engine::Text* label = nullptr;
  NumberCountAnimation* counter = nullptr;
};

TEST_F(NumberCountAnimationTest, GetNumberTakesTheLabelAndShowsZero) {
  countTo("1,250");
  EXPECT_FLOAT_EQ(counter->originalValue, 1250);
  EXPECT_EQ(label->text, "0");
}

TEST_F(NumberCountAnimationTest, CountsUpAtFiftyPerSecondAndStopsOnTheNumber) {
  countTo("100");
  runFrames(10, 0.1);  // 1 s of real time
  EXPECT_EQ(label->text, "50");
  // At 5 units a frame, 25 frames would come to 125, so this also shows that the count stops at
  // its goal.
  runFrames(15, 0.1);
  EXPECT_EQ(label->text, "100");
  // targetValue holds the running number and originalValue the number being counted to.
  EXPECT_FLOAT_EQ(counter->targetValue, 100);
}

// Frames of 0.125 s (6.25 units each) so the 3.5 s limit falls exactly on a frame.
TEST_F(NumberCountAnimationTest, JumpsToTheEndAfterThreeAndAHalfSecondsOfCounting) {
  countTo("1000");
  // 27 frames of 6.25 units make 168.75, shown as 169; one more makes 175.
  runFrames(27, 0.125);  // 3.375 s: still counting at 50 per second
  EXPECT_EQ(label->text, "169");
  runFrames(1, 0.125);  // 3.5 s: the limit is reached; the jump shows on the next frame
  EXPECT_EQ(label->text, "175");
  runFrames(1, 0.125);
  EXPECT_EQ(label->text, "1000");
  // The timer stops at the limit and does not take in the frame that made the jump.
  EXPECT_FLOAT_EQ(counter->TimePassed, 3.5f);
}

TEST_F(NumberCountAnimationTest, InPauseCountsOnRealTimeButTheLimitStandsStill) {
  engine_->time().setTimeScale(0);
  countTo("1000");
  // 5 s at 50 a second is 250. The count is past 3.5 s of real time and still has not jumped,
  // because game time has not moved.
  runFrames(50, 0.1);  // 5 s of real time
  EXPECT_EQ(label->text, "250");
  EXPECT_FLOAT_EQ(counter->TimePassed, 0);
}

TEST_F(NumberCountAnimationTest, TargetBelowTheShownValueIsShownAtOnce) {
  // The running number is put above the goal by hand. The counter does not count downwards but
  // takes the goal at once.
  counter->targetValue = 50;
  counter->originalValue = 10;
  runFrames(1, 0.1);
  EXPECT_EQ(label->text, "10");
}

TEST_F(NumberCountAnimationTest, EndedAnimationStopsIt) {
  countTo("100");
  counter->endedAnimation = true;
  runFrames(10, 0.1);
  EXPECT_EQ(label->text, "0");
}

TEST_F(NumberCountAnimationTest, HidingAndShowingCountsFromZeroAgain) {
  countTo("100");
  runFrames(25, 0.1);
  ASSERT_EQ(label->text, "100");
  // Hiding the object already sets the running number back to 0; showing it starts the count
  // again.
  obj->setActive(false);
  EXPECT_FLOAT_EQ(counter->targetValue, 0);
  // Cleared by hand, so that the check below proves that showing the object sets it.
  counter->actNow = false;
  obj->setActive(true);
  EXPECT_TRUE(counter->actNow);
  runFrames(4, 0.1);
  EXPECT_EQ(label->text, "20");
}

TEST_F(NumberCountAnimationTest, LabelThatIsNotANumberChangesNothingAndWarns) {
  // Stores a known goal first, so the loop can see that a label it cannot read leaves that goal in
  // place.
  countTo("75");
  for (const char* text : {"", "TARGET: 40", "12 34", "--5"}) {
    // Emptied for each text, so a warning from an earlier one cannot satisfy the check.
    log_.clear();
    label->text = text;
    counter->GetNumber();
    EXPECT_EQ(label->text, text);
    EXPECT_FLOAT_EQ(counter->originalValue, 75) << text;
    EXPECT_TRUE(warned("is not a number")) << text;
  }
}

TEST_F(NumberCountAnimationTest, ObjectWithoutALabelWarnsInsteadOfCrashing) {
  auto* bare = make("Bare")->addComponent<NumberCountAnimation>();
  bare->GetNumber();
  // Both GetNumber and the frames after it have to cope with the missing label.
  runFrames(3, 0.1);
  EXPECT_TRUE(warned("has no Text"));
}

struct ParseCase {
  const char* text;
  std::optional<float> value;
};

TEST(LabelNumberParse, ReadsWhatPlayersTypeAndRejectsTheRest) {
  // Blanks around the number are dropped. A sign may stand before or after it, but not on both
  // sides, and a blank may separate it only at the end: 12 - is read as -12, while - 5 is refused.
  // Commas are skipped between whole digits whatever the grouping, so 1,00,000 is 100000, but not
  // at the start or after the decimal point. Exponents are refused, and so is a number too large
  // for a float.
  const ParseCase cases[] = {{"42", 42.0f},
                             {"  42\t\n", 42.0f},
                             {"-12", -12.0f},
                             {"+7", 7.0f},
                             {"12-", -12.0f},
                             {"12 -", -12.0f},
                             {"3.25", 3.25f},
                             {".5", 0.5f},
                             {"5.", 5.0f},
                             {"1,234.5", 1234.5f},
                             {"1,00,000", 100000.0f},
                             {"007", 7.0f},
                             // not numbers
                             {"", std::nullopt},
                             {"   ", std::nullopt},
                             {"-", std::nullopt},
                             {".", std::nullopt},
                             {"abc", std::nullopt},
                             {"1.2.3", std::nullopt},
                             {"- 5", std::nullopt},
                             {"--5", std::nullopt},
                             {"-5-", std::nullopt},
                             {",5", std::nullopt},
                             {"1.5,0", std::nullopt},
                             {"1e3", std::nullopt},
                             {"$5", std::nullopt},
                             {"(5)", std::nullopt},
                             {"5 5", std::nullopt},
                             {"NaN", std::nullopt},
                             {"Infinity", std::nullopt},
                             {"1000000000000000000000000000000000000000000", std::nullopt}};
  for (const ParseCase& c : cases) {
    // The quotes make blank and empty texts visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::optional<float> got = ui_numbers::parseLabelNumber(c.text);
    // Has to be an ASSERT, because the lines below dereference the expected value as soon as a
    // number was parsed.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.value);
    }
  }
}

TEST(LabelRounding, HalvesToEvenOrAwayFromZero) {
  EXPECT_EQ(ui_numbers::roundHalfEven(2.5), "2");
  EXPECT_EQ(ui_numbers::roundHalfEven(3.5), "4");
  EXPECT_EQ(ui_numbers::roundHalfEven(-2.5), "-2");
  // Rounds to zero without keeping the minus sign, so a label does not show -0.
  EXPECT_EQ(ui_numbers::roundHalfEven(-0.4), "0");
  EXPECT_EQ(ui_numbers::roundNoDecimals(2.5), "3");
  EXPECT_EQ(ui_numbers::roundNoDecimals(-2.5), "-3");
  // A number too large to format gives an empty text here, and so does NaN in the half-to-even
  // version below.
  EXPECT_EQ(ui_numbers::roundNoDecimals(1e30), "");
  EXPECT_EQ(ui_numbers::roundHalfEven(std::numeric_limits<double>::quiet_NaN()), "");
}

}  // namespace
