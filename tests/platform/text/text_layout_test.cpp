// Laying a text out in its box: wrapping, the nine alignments, colour runs and line breaks.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_layout.h"

namespace uitext {
namespace {

float mono(const std::string& s) {
  return static_cast<float>(s.size()) * 10;
}

TEST(TextLayout, WrapsAtWordsAndAlignsNineWays) {
  std::vector<engine::TextRun> runs{{"one two three", {1, 1, 1, 1}, false}};
  TextLayout l = layoutText(runs, 75, 100, 0, 20, mono);
  ASSERT_EQ(l.lines, 2);
  EXPECT_EQ(l.pieces[0].text, "one two");
  EXPECT_EQ(l.pieces[1].text, "three");
  EXPECT_EQ(l.pieces[1].top, 20);
  // Centre (4): block centred vertically, each line horizontally.
  l = layoutText(runs, 75, 100, 4, 20, mono);
  EXPECT_EQ(l.pieces[0].top, 30);
  EXPECT_EQ(l.pieces[0].x, 2.5f);
  EXPECT_EQ(l.pieces[1].x, 12.5f);
  // Bottom right (8).
  l = layoutText(runs, 75, 100, 8, 20, mono);
  EXPECT_EQ(l.pieces[0].top, 60);
  EXPECT_EQ(l.pieces[1].top, 80);
  EXPECT_EQ(l.pieces[1].x + l.pieces[1].width, 75);
}

TEST(TextLayout, ColourRunsStayApartAndNewlinesBreak) {
  engine::Color white{1, 1, 1, 1}, gold{1, 0.66f, 0, 1};
  auto runs = engine::parseRichText("TARGET: <color=#ffa800>$40</color>\nLVL: 3", white);
  TextLayout l = layoutText(runs, 1000, 100, 0, 20, mono);
  ASSERT_EQ(l.pieces.size(), 3u);
  EXPECT_EQ(l.pieces[0].text, "TARGET: ");
  EXPECT_EQ(l.pieces[1].text, "$40");
  EXPECT_NEAR(l.pieces[1].color.g, gold.g, 0.01);
  EXPECT_EQ(l.pieces[1].x, 80);
  EXPECT_EQ(l.pieces[2].line, 1);
  EXPECT_TRUE(layoutText({}, 100, 100, 4, 20, mono).pieces.empty());
  // A word wider than the box runs past it instead of looping.
  EXPECT_EQ(layoutText({{"Supercalifragilistic", white, false}}, 30, 100, 0, 20, mono).lines, 1);
}

}  // namespace

// A text that does not fit its box at its size is drawn smaller, as little smaller as fits,
// and never below half its size; one that fits keeps it.
TEST(FittedSize, ShrinksJustEnoughAndNoFurtherThanHalf) {
  // A font whose letters are as wide as half the size and whose lines are 1.2 sizes high.
  auto width = [](const std::string& t, int px) { return static_cast<float>(t.size()) * px * 0.5f; };
  auto line = [](int px) { return px * 1.2f; };
  const std::vector<engine::TextRun> word{{"SETTINGS", {1, 1, 1, 1}, false}};  // 8 letters
  EXPECT_EQ(uitext::fittedSize(word, 200, 60, 4, 40, line, width), 40) << "fits: 160 of 200";
  const int shrunk = uitext::fittedSize(word, 120, 60, 4, 40, line, width);
  EXPECT_LE(shrunk * 4, 120) << "8 letters of half a size each";
  EXPECT_GE(shrunk, 27) << "no smaller than it needs";
  EXPECT_EQ(uitext::fittedSize(word, 10, 60, 4, 40, line, width), 20) << "half, at the least";
  // Two lines where the box is tall enough for them: wrapping first, no shrinking.
  const std::vector<engine::TextRun> two{{"GET COINS", {1, 1, 1, 1}, false}};
  EXPECT_EQ(uitext::fittedSize(two, 100, 100, 4, 40, line, width), 40);
}

}  // namespace uitext
