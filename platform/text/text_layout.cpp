/*
 * Wraps coloured runs into lines and places them in a box. The runs are cut into blank, word and
 * newline tokens, the tokens are gathered into lines by measured width, and each line is merged
 * into one piece per colour stretch before alignment shifts it. The size search repeats that whole
 * layout at falling sizes until the result fits. Nothing is kept between calls, and widths come
 * only from the callback.
 */
#include "platform/text/text_layout.h"

#include <algorithm>

#include "platform/text/scripts.h"

namespace uitext {

namespace {
struct Token {
  std::string text;
  engine::Color color;
  bool space = false;
  bool newline = false;
};

// Each run is cut on its own, so a word that changes colour midway becomes two tokens and a line
// may break there. "ab  cd" gives "ab", two blanks as one token, then "cd".
std::vector<Token> tokenize(const std::vector<engine::TextRun>& runs) {
  std::vector<Token> out;
  for (const auto& run : runs) {
    std::size_t i = 0;
    const std::string& s = run.text;
    while (i < s.size()) {
      if (s[i] == '\n') {
        out.push_back({"", run.color, false, true});
        ++i;
        continue;
      }
      bool sp = s[i] == ' ' || s[i] == '\t';
      std::size_t j = i;
      while (j < s.size() && s[j] != '\n' && ((s[j] == ' ' || s[j] == '\t') == sp)) ++j;
      if (!sp) {
        // A Thai word has no space after it: each word is a token of its own, so a line can
        // break between them.
        std::string word = s.substr(i, j - i);
        std::size_t from = 0;
        for (std::size_t at : thaiWordBreaks(word)) {
          out.push_back({word.substr(from, at - from), run.color, false, false});
          from = at;
        }
        out.push_back({word.substr(from), run.color, false, false});
      } else {
        out.push_back({s.substr(i, j - i), run.color, sp, false});
      }
      i = j;
    }
  }
  return out;
}
}  // namespace

TextLayout layoutText(const std::vector<engine::TextRun>& runs, float boxWidth, float boxHeight,
                      int alignment, float lineHeight, const MeasureFn& measure) {
  TextLayout out;
  std::vector<Token> tokens = tokenize(runs);
  if (tokens.empty()) return out;

  // Break into lines of tokens.
  std::vector<std::vector<Token>> lines(1);
  float lineW = 0;
  for (Token& t : tokens) {
    if (t.newline) {
      lines.emplace_back();
      lineW = 0;
      continue;
    }
    float w = measure(t.text);
    // The first word on a line stays however wide it is, since lineW is still 0. In a box of 100
    // with 60 used, a word of 40.4 stays within the half-unit tolerance, while one of 41 wraps.
    if (!t.space && lineW > 0 && lineW + w > boxWidth + 0.5f) {
      // Trailing blanks do not count on the line they end.
      while (!lines.back().empty() && lines.back().back().space) lines.back().pop_back();
      lines.emplace_back();
      lineW = 0;
    }
    // Blanks straight after a newline are dropped, but those opening the first line are kept as an
    // indent.
    if (t.space && lines.back().empty() && lines.size() > 1 && lineW == 0) continue;
    lines.back().push_back(t);
    lineW += w;
  }
  for (auto& l : lines)
    while (!l.empty() && l.back().space) l.pop_back();

  // Alignment counts row by row: 5 gives row 1, column 2, which is middle right.
  int row = std::clamp(alignment, 0, 8) / 3, col = std::clamp(alignment, 0, 8) % 3;
  out.lines = static_cast<int>(lines.size());
  out.height = lineHeight * static_cast<float>(out.lines);
  float top0 = row == 0 ? 0 : row == 1 ? (boxHeight - out.height) * 0.5f : boxHeight - out.height;

  for (std::size_t li = 0; li < lines.size(); ++li) {
    // Merge neighbouring tokens of one colour, so kerning across them is the font's own.
    std::vector<TextPiece> pieces;
    for (const Token& t : lines[li]) {
      if (!pieces.empty() && pieces.back().color == t.color) {
        pieces.back().text += t.text;
      } else {
        TextPiece p;
        p.text = t.text;
        p.color = t.color;
        p.line = static_cast<int>(li);
        pieces.push_back(p);
      }
    }
    float x = 0;
    for (TextPiece& p : pieces) {
      // Measured again after merging, because kerning can make the joined text differ from the sum
      // of its tokens.
      p.width = measure(p.text);
      p.x = x;
      x += p.width;
    }
    float shift = col == 0 ? 0 : col == 1 ? (boxWidth - x) * 0.5f : boxWidth - x;
    for (TextPiece& p : pieces) {
      p.x += shift;
      p.top = top0 + lineHeight * static_cast<float>(li);
      if (!p.text.empty()) out.pieces.push_back(std::move(p));
    }
  }
  return out;
}

int fittedSize(const std::vector<engine::TextRun>& runs, float boxWidth, float boxHeight,
               int alignment, int pixelSize, const std::function<float(int)>& lineHeightAt,
               const std::function<float(const std::string&, int)>& measureAt) {
  const int smallest = std::max(4, pixelSize / 2);
  // From 40 the steps are 38, 36, 34, 32, 30, then one at a time to 21; the floor of 20 is
  // returned without being laid out.
  for (int px = pixelSize; px > smallest; px -= std::max(1, px / 16)) {
    TextLayout l = layoutText(runs, boxWidth, boxHeight, alignment, lineHeightAt(px),
                              [&](const std::string& t) { return measureAt(t, px); });
    bool fits = l.height <= boxHeight + 0.5f;
    // Both edges are checked because an overwide line sticks out on the left when right-aligned
    // and on both sides when centred.
    for (const TextPiece& p : l.pieces)
      fits = fits && p.x >= -0.5f && p.x + p.width <= boxWidth + 0.5f;
    if (fits) return px;
  }
  return smallest;
}

}  // namespace uitext
