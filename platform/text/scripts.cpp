#include "platform/text/scripts.h"

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <memory>
#include <mutex>

namespace uitext {

namespace {

// One code point from UTF-8 at `i` (advancing it); a broken sequence reads as one byte.
char32_t next(std::string_view s, std::size_t* i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (*i + static_cast<std::size_t>(n) > s.size()) n = 1;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
  *i += static_cast<std::size_t>(n);
  return cp;
}

// The script a code point decides, or -1 for one that goes with its neighbours (blanks and
// joiners). Digits and punctuation are Latin: the Thai font has none of them, so "รับรางวัล 400"
// draws its number in the UI font.
int scriptOf(char32_t cp) {
  if ((cp >= 0x0900 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF)) return 1;
  if (cp >= 0x0E00 && cp <= 0x0E7F) return 2;
  if (cp == ' ' || cp == '\t' || cp == 0x00A0) return -1;
  if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x0964 || cp == 0x0965) return -1;
  return 0;
}

}  // namespace

const char* scriptTag(Script s) {
  return s == Script::Devanagari ? "Deva" : s == Script::Thai ? "Thai" : "Latn";
}

std::vector<ScriptRun> splitScripts(std::string_view s) {
  std::vector<ScriptRun> runs;
  std::string pending;  // neutral characters before the first decided one
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    int sc = scriptOf(next(s, &i));
    std::string_view ch = s.substr(at, i - at);
    if (sc < 0) {
      if (runs.empty()) pending.append(ch);
      else runs.back().text.append(ch);
      continue;
    }
    Script script = static_cast<Script>(sc);
    if (runs.empty() || runs.back().script != script) {
      runs.push_back({script, std::move(pending)});
      pending.clear();
    }
    runs.back().text.append(ch);
  }
  if (runs.empty() && !pending.empty()) runs.push_back({Script::Latin, std::move(pending)});
  return runs;
}

bool hasThai(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (scriptOf(next(s, &i)) == 2) return true;
  return false;
}

std::vector<std::size_t> thaiWordBreaks(std::string_view s) {
  std::vector<std::size_t> out;
  if (!hasThai(s)) return out;
  // libthai works on wide characters: remember where each one starts in the UTF-8.
  std::vector<thwchar_t> wide;
  std::vector<std::size_t> offset;
  for (std::size_t i = 0; i < s.size();) {
    offset.push_back(i);
    wide.push_back(static_cast<thwchar_t>(next(s, &i)));
  }
  wide.push_back(0);
  static std::mutex m;
  static std::unique_ptr<ThBrk, void (*)(ThBrk*)> brk(th_brk_new(nullptr), th_brk_delete);
  std::lock_guard<std::mutex> lock(m);
  if (!brk) return out;
  std::vector<int> pos(wide.size());
  int n = th_brk_wc_find_breaks(brk.get(), wide.data(), pos.data(), pos.size());
  for (int k = 0; k < n; ++k) {
    std::size_t w = static_cast<std::size_t>(pos[static_cast<std::size_t>(k)]);
    if (w == 0 || w >= offset.size()) continue;
    // Only between two Thai characters: spaces and other scripts break the usual way.
    std::size_t a = offset[w - 1], b = offset[w];
    std::size_t ia = a, ib = b;
    if (scriptOf(next(s, &ia)) == 2 && scriptOf(next(s, &ib)) == 2) out.push_back(b);
  }
  return out;
}

}  // namespace uitext
