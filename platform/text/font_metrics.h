// The UI's TrueType font, opened through SDL_ttf at any pixel size: the widths and heights the
// window's text renderer lays texts out with. SDL_ttf needs no window or video device (only
// FreeType underneath), so the headless game measures texts exactly as the window draws them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/text/scripts.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace uitext {

// The font file every UI text is drawn in (found by font_files.h), or "" when none is found.
std::string uiFontFile();

class FontMetrics {
 public:
  FontMetrics() = default;
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // Opens `file` (checked at one size); false with `error` when SDL_ttf or the file fails.
  bool open(const std::string& file, std::string* error);
  bool ready() const { return ready_; }
  const std::string& file() const { return file_; }

  // A font for the glyphs of `script` that the main one lacks (Devanagari, Thai); a script
  // with none is drawn with the main font.
  bool addFallback(Script script, const std::string& file, std::string* error);

  // The font at a pixel size (clamped to 4..256), or nullptr when it cannot be opened.
  TTF_Font* font(int pixelSize);
  // The font for a run of `script` at a pixel size, with the script set for shaping.
  TTF_Font* fontFor(Script script, int pixelSize);
  // A string drawn white on transparent, each script run in its own font and shaped (caller
  // frees it); nullptr when nothing can be drawn.
  SDL_Surface* render(const std::string& s, int pixelSize);
  // Whether the font is open at that size already.
  bool isOpen(int pixelSize) const;
  // Advance width of a string in pixels (0 without a font).
  float width(const std::string& s, int pixelSize);
  // Distance between baselines of two lines.
  float lineHeight(int pixelSize);
  // Height of a drawn line of glyphs (ascent + descent): the height of a rasterised piece.
  float glyphHeight(int pixelSize);

 private:
  std::string file_;
  bool ready_ = false;
  bool inited_ = false;
  std::map<int, TTF_Font*> fonts_;
  std::map<Script, std::string> fallbackFiles_;
  std::map<std::pair<Script, int>, TTF_Font*> fallbacks_;
};

// Gives `metrics` the Devanagari and Thai fonts the game ships with (found as font_files.h
// finds them); a missing one is logged and its script drawn with the main font.
void addScriptFallbacks(FontMetrics& metrics);

// The UI font of the current content root, opened on first use and kept for the run (the
// headless layout report measures with it); nullptr with `error` when it cannot be opened.
FontMetrics* sharedUiFont(std::string* error = nullptr);
// The same for any font of font_files.h by role ("ui", "display").
FontMetrics* sharedFont(std::string_view role, std::string* error = nullptr);

}  // namespace uitext
