// Laying out a UI text in its rectangle: rich-text colour runs, line breaks, word wrap at the
// rectangle's width, and the nine alignments (rows top, middle, bottom; columns left, centre,
// right). Pure: the width of a string comes from a callback, so tests need no font.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/ui.h"

namespace uitext {

// A stretch of one colour on one line. x is from the box's left edge, top from the box's top
// edge (downwards), both in the same units as the measure.
struct TextPiece {
  std::string text;
  engine::Color color;
  float x = 0;
  float top = 0;
  float width = 0;
  int line = 0;
};

struct TextLayout {
  std::vector<TextPiece> pieces;
  int lines = 0;
  float height = 0;
};

using MeasureFn = std::function<float(const std::string&)>;

// Words longer than the box are not broken; they run past its edge. An empty text lays out
// no piece.
TextLayout layoutText(const std::vector<engine::TextRun>& runs, float boxWidth, float boxHeight,
                      int alignment, float lineHeight, const MeasureFn& measure);

// The largest pixel size, from `pixelSize` down to about half of it, at which the text fits
// its box: no line wider than the box, the lines no taller than it (a longer translation
// shrinks rather than runs out). `lineHeightAt` and `measureAt` give the font's figures at a
// size. A text that fits at no size gets the smallest one tried.
int fittedSize(const std::vector<engine::TextRun>& runs, float boxWidth, float boxHeight,
               int alignment, int pixelSize, const std::function<float(int)>& lineHeightAt,
               const std::function<float(const std::string&, int)>& measureAt);

}  // namespace uitext
