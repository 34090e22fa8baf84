// Texts in several scripts: split into runs of one script, Thai broken into words, and drawn
// with fonts that have their glyphs, shaped: a Devanagari conjunct is one narrower form, and
// Thai vowel and tone marks stack on their consonant instead of taking room of their own.
#include "platform/text/scripts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/i18n.h"
#include "platform/text/font_files.h"
#include "platform/text/font_metrics.h"
#include "platform/text/text_layout.h"

namespace {

using uitext::Script;

struct Split {
  const char* name;
  std::string text;
  std::vector<std::pair<Script, std::string>> runs;
};
void PrintTo(const Split& s, std::ostream* os) { *os << s.name; }

class ScriptSplit : public testing::TestWithParam<Split> {};

TEST_P(ScriptSplit, RunsOfOneScriptWithNeutralsInTheRunTheySitIn) {
  std::vector<std::pair<Script, std::string>> got;
  for (const auto& r : uitext::splitScripts(GetParam().text)) got.emplace_back(r.script, r.text);
  EXPECT_EQ(got, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Text, ScriptSplit,
    testing::Values(
        Split{"Latin", "TARGET: 40/100", {{Script::Latin, "TARGET: 40/100"}}},
        Split{"HindiWithNumbers", "लक्ष्य: 40/100", {{Script::Devanagari, "लक्ष्य"}, {Script::Latin, ": 40/100"}}},
        Split{"ThaiWithANumberAndPunctuation", "รับรางวัล  400!", {{Script::Thai, "รับรางวัล  "}, {Script::Latin, "400!"}}},
        Split{"LeadingNumber", "40 सिक्के", {{Script::Latin, "40 "}, {Script::Devanagari, "सिक्के"}}},
        Split{"ThaiThenLatin", "ตุ๊กตุ๊ก TOWN", {{Script::Thai, "ตุ๊กตุ๊ก "}, {Script::Latin, "TOWN"}}},
        Split{"LatinThenHindi", "OK ठीक", {{Script::Latin, "OK "}, {Script::Devanagari, "ठीक"}}},
        Split{"OnlyNeutrals", "2600/-", {{Script::Latin, "2600/-"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThaiWords, BreakBetweenWordsNeverInsideOne) {
  const std::string s = "ขับช้าๆเข้าไปที่ผู้โดยสาร";  // drive slowly to the passenger
  std::vector<std::size_t> breaks = uitext::thaiWordBreaks(s);
  ASSERT_GE(breaks.size(), 3u);
  for (std::size_t b : breaks) {
    ASSERT_LT(b, s.size());
    // Never inside a UTF-8 sequence, nor before a combining mark (a vowel or tone above or
    // below belongs to the consonant before it).
    EXPECT_NE(static_cast<unsigned char>(s[b]) & 0xC0, 0x80) << b;
    const std::string next = s.substr(b, 3);
    for (const char* mark : {"\u0E31", "\u0E34", "\u0E35", "\u0E36", "\u0E37", "\u0E38", "\u0E39",
                             "\u0E47", "\u0E48", "\u0E49", "\u0E4A", "\u0E4B", "\u0E4C"})
      EXPECT_NE(next, mark) << "a break before a mark at " << b;
  }
  EXPECT_TRUE(uitext::thaiWordBreaks("TUK-TUK TOWN").empty());
  EXPECT_TRUE(uitext::thaiWordBreaks("चलाओ - मोलभाव करो").empty());
}

TEST(ThaiWords, ALongThaiLineWrapsAtWordsInANarrowBox) {
  const std::string s = "ผ่านด่านคลาสสิกเพื่อปลดล็อก";  // clear the classic level to unlock
  // Each code point one unit wide: the box takes about a third of the sentence.
  auto measure = [](const std::string& t) {
    float n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n;
  };
  const float total = measure(s);
  uitext::TextLayout l =
      uitext::layoutText({{s, {1, 1, 1, 1}, false}}, total / 3 + 2, 100, 0, 10, measure);
  EXPECT_GE(l.lines, 3) << "wrapped, though it has no space";
  std::string joined;
  for (const auto& p : l.pieces) joined += p.text;
  EXPECT_EQ(joined, s) << "nothing lost or doubled at the breaks";
}

// The shipped fonts, as the game finds them (skipped where the font package is missing).
class ShapedText : public testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    const uitext::FontFile* ui = uitext::fontFileFor("ui");
    ASSERT_NE(ui, nullptr);
    std::string file = uitext::findFontFile(*ui).path;
    if (file.empty()) GTEST_SKIP() << "no UI font";
    ASSERT_TRUE(metrics.open(file, &err)) << err;
    for (const char* role : {"devanagari", "thai"})
      if (uitext::findFontFile(*uitext::fontFileFor(role)).path.empty())
        GTEST_SKIP() << "fonts-noto-core is not installed";
    uitext::addScriptFallbacks(metrics);
  }
  uitext::FontMetrics metrics;
};

TEST_F(ShapedText, ADevanagariConjunctIsNarrowerThanItsLettersApart) {
  // क + ् + ष form the conjunct क्ष: one glyph, narrower than क and ष side by side.
  const float conjunct = metrics.width("क्ष", 48);
  const float apart = metrics.width("क", 48) + metrics.width("ष", 48);
  EXPECT_GT(conjunct, 0);
  EXPECT_LT(conjunct, apart * 0.85f);
}

TEST_F(ShapedText, ThaiMarksStackOnTheirConsonantAndInkAboveAndBelowIt) {
  // ตุ๊ก: the vowel below and the tone mark above take no width of their own.
  EXPECT_NEAR(metrics.width("ตุ๊ก", 48), metrics.width("ตก", 48), 2.0f);
  SDL_Surface* plain = metrics.render("ตก", 48);
  SDL_Surface* marked = metrics.render("ตุ๊ก", 48);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(marked, nullptr);
  auto inkRows = [](SDL_Surface* s, int* top, int* bottom) {
    SDL_Surface* a = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    *top = a->h;
    *bottom = -1;
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w / 2; ++x) {  // the first consonant's half
        const auto* px = static_cast<const std::uint32_t*>(a->pixels) + y * (a->pitch / 4) + x;
        if ((*px >> 24) > 128) {
          *top = std::min(*top, y);
          *bottom = std::max(*bottom, y);
        }
      }
    SDL_FreeSurface(a);
  };
  int pt, pb, mt, mb;
  inkRows(plain, &pt, &pb);
  inkRows(marked, &mt, &mb);
  EXPECT_LT(mt, pt - 3) << "the tone mark inks above the consonant";
  EXPECT_GT(mb, pb + 3) << "the vowel inks below it";
  SDL_FreeSurface(plain);
  SDL_FreeSurface(marked);
}

// Every character of every shipped translation is drawn by a font that has it: no empty box
// for a Thai text's number or a Hindi text's punctuation.
TEST_F(ShapedText, EveryCharacterOfEveryTranslationHasItsGlyph) {
  for (const char* lang : {"es", "hi", "th"}) {
    std::vector<engine::i18n::CatalogError> errors;
    auto cat = engine::i18n::Catalog::load(
        std::string(TT_TEST_CONTENT_DIR) + "/locale/" + lang + ".po", &errors);
    ASSERT_TRUE(cat.has_value()) << lang;
    for (const auto& e : cat->entries()) {
      for (const uitext::ScriptRun& r : uitext::splitScripts(e.str)) {
        TTF_Font* f = metrics.fontFor(r.script, 32);
        ASSERT_NE(f, nullptr);
        for (std::size_t i = 0; i < r.text.size();) {
          // Decode one code point.
          unsigned char c = static_cast<unsigned char>(r.text[i]);
          int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
          std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
          for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(r.text[i + k]) & 0x3F);
          i += static_cast<std::size_t>(n);
          if (cp == '\n' || cp == 0x200B || cp == 0x200C || cp == 0x200D) continue;
          EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp))
              << lang << ".po:" << e.line << ": U+" << std::hex << cp << " in \"" << r.text << "\"";
        }
      }
    }
  }
}

TEST_F(ShapedText, MixedScriptsDrawInOnePieceAsWideAsMeasured) {
  const std::string s = "OK ठीक ไทย";
  SDL_Surface* img = metrics.render(s, 40);
  ASSERT_NE(img, nullptr);
  EXPECT_NEAR(static_cast<float>(img->w), metrics.width(s, 40), 2.0f);
  SDL_FreeSurface(img);
}

}  // namespace
