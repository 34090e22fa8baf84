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
}  // namespace uitext
