// Which writing system each stretch of a text is in, and where a Thai text may break.
//
// A text is split into runs of one script: Devanagari (Hindi), Thai, or everything else (Latin,
// digits, punctuation, which the Thai and Devanagari fonts may lack). Blanks go with the run
// they follow, so "लक्ष्य: 40" is a Devanagari run and a Latin one. Each run is measured and drawn with a font that has its glyphs and
// shaped (HarfBuzz, under SDL_ttf) with its script set, so conjuncts and vowel marks form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace uitext {

enum class Script { Latin, Devanagari, Thai };

struct ScriptRun {
  Script script = Script::Latin;
  std::string text;
};

std::vector<ScriptRun> splitScripts(std::string_view utf8);
// True when the text holds any Thai letter.
bool hasThai(std::string_view utf8);
// ISO 15924 code for SDL_ttf / HarfBuzz: "Latn", "Deva", "Thai".
const char* scriptTag(Script s);

// Thai is written without spaces between words: the byte offsets, inside `utf8`, where a line
// may break between two Thai words (found by libthai's dictionary). Empty for other scripts.
std::vector<std::size_t> thaiWordBreaks(std::string_view utf8);

}  // namespace uitext
