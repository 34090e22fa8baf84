/*
 * Opens fonts through SDL_ttf, measures text with them and draws it in white. Both measuring and
 * drawing cut a string into runs by script and take each run's font from fontFor, which picks the
 * script's fallback file or else the main font. Opened sizes are cached by pixel size and belong
 * to the object. open must come first, since it starts SDL_ttf, and addFallback may follow;
 * sharedFont keeps that order and holds one object per role.
 */
#include "platform/text/font_metrics.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/base/log.h"
#include "platform/text/font_files.h"

namespace uitext {

std::string uiFontFile() {
  // Found as the window finds it: the content's copy, else the system font package's.
  const FontFile* ui = fontFileFor("ui");
  return ui ? findFontFile(*ui).path : std::string();
}

// Fonts are closed before TTF_Quit, which may shut the library down. A null in fallbacks_ marks a
// size that failed to open.
FontMetrics::~FontMetrics() {
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  for (auto& [k, f] : fallbacks_)
    if (f) TTF_CloseFont(f);
  if (inited_) TTF_Quit();
}

bool FontMetrics::open(const std::string& file, std::string* error) {
  if (!inited_) {
    // SDL_ttf counts its users: every FontMetrics holds one until it goes.
    if (TTF_Init() != 0) {
      if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
      return false;
    }
    inited_ = true;
  }
  // The cache is keyed by size alone, so the sizes of the former file must go. TTF_Font pointers
  // that font() handed out before this are dead afterwards.
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  file_ = file;
  ready_ = false;
  TTF_Font* f = TTF_OpenFont(file.c_str(), 24);
  if (!f) {
    if (error) *error = file + ": cannot open the font (" + TTF_GetError() + ")";
    return false;
  }
  fonts_[24] = f;
  ready_ = true;
  return true;
}

// Sizes are clamped first, so 2 and 4 share one entry. A failed open is not cached: the next call
// tries, and logs, again.
TTF_Font* FontMetrics::font(int px) {
  px = std::clamp(px, 4, 256);
  auto it = fonts_.find(px);
  if (it != fonts_.end()) return it->second;
  if (!ready_) return nullptr;
  TTF_Font* f = TTF_OpenFont(file_.c_str(), px);
  if (!f) {
    engine::log::warning("UI: " + file_ + " at " + std::to_string(px) + " px: " + TTF_GetError());
    return nullptr;
  }
  fonts_[px] = f;
  return f;
}

bool FontMetrics::isOpen(int px) const {
  return fonts_.count(std::clamp(px, 4, 256)) != 0;
}

bool FontMetrics::addFallback(Script script, const std::string& file, std::string* error) {
  // Opened only to prove that the file loads; fontFor opens the sizes it needs.
  TTF_Font* f = TTF_OpenFont(file.c_str(), 24);
  if (!f) {
    if (error) *error = file + ": cannot open the font (" + TTF_GetError() + ")";
    return false;
  }
  TTF_CloseFont(f);
  fallbackFiles_[script] = file;
  return true;
}

TTF_Font* FontMetrics::fontFor(Script script, int px) {
  px = std::clamp(px, 4, 256);
  TTF_Font* f = nullptr;
  auto file = fallbackFiles_.find(script);
  if (file == fallbackFiles_.end()) {
    f = font(px);
  } else {
    auto key = std::make_pair(script, px);
    auto it = fallbacks_.find(key);
    if (it != fallbacks_.end()) {
      f = it->second;
    } else {
      f = TTF_OpenFont(file->second.c_str(), px);
      if (!f) engine::log::warning("UI: " + file->second + ": " + TTF_GetError());
      // A null is stored too, so a size that fails is logged once and not on every call.
      fallbacks_[key] = f;
    }
  }
  // The script and direction for HarfBuzz: conjuncts and vowel marks are formed by it.
  if (f) {
    // Set on every call, because scripts without a fallback share one TTF_Font and its last user
    // may have set another script.
    TTF_SetFontScriptName(f, scriptTag(script));
    TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
  }
  return f;
}

float FontMetrics::width(const std::string& s, int px) {
  // Without the main font the width is 0, even for text a fallback could draw.
  if (s.empty() || !font(px)) return 0;
  float total = 0;
  for (const ScriptRun& r : splitScripts(s)) {
    TTF_Font* f = fontFor(r.script, px);
    int w = 0, h = 0;
    if (f && TTF_SizeUTF8(f, r.text.c_str(), &w, &h) == 0) total += static_cast<float>(w);
  }
  return total;
}

// The caller frees the returned surface. The result is null when no run could be drawn or the
// joined surface cannot be created.
SDL_Surface* FontMetrics::render(const std::string& s, int px) {
  const SDL_Color white{255, 255, 255, 255};
  std::vector<ScriptRun> runs = splitScripts(s);
  if (runs.size() == 1) {
    TTF_Font* f = fontFor(runs[0].script, px);
    return f ? TTF_RenderUTF8_Blended(f, runs[0].text.c_str(), white) : nullptr;
  }
  // Several scripts: each run drawn in its font, side by side on one baseline.
  struct Part {
    SDL_Surface* surf;
    int ascent;
  };
  std::vector<Part> parts;
  int width = 0, above = 0, below = 0;
  for (const ScriptRun& r : runs) {
    TTF_Font* f = fontFor(r.script, px);
    if (!f) continue;
    SDL_Surface* p = TTF_RenderUTF8_Blended(f, r.text.c_str(), white);
    if (!p) continue;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(p, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(p);
    if (!rgba) continue;
    // Runs with ascents 20 and 26 and heights 28 and 36 give above = 26 and below = 10: a surface
    // 36 high, with the first run placed at y = 6 so that the baselines meet.
    const int asc = TTF_FontAscent(f);
    parts.push_back({rgba, asc});
    width += rgba->w;
    above = std::max(above, asc);
    below = std::max(below, rgba->h - asc);
  }
  if (parts.empty()) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, above + below),
                                                    32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    int x = 0;
    for (Part& p : parts) {
      // Copies the run's alpha as it is instead of blending it with the transparent ground.
      SDL_SetSurfaceBlendMode(p.surf, SDL_BLENDMODE_NONE);
      SDL_Rect at{x, above - p.ascent, p.surf->w, p.surf->h};
      SDL_BlitSurface(p.surf, nullptr, out, &at);
      x += p.surf->w;
    }
  }
  for (Part& p : parts) SDL_FreeSurface(p.surf);
  return out;
}

float FontMetrics::lineHeight(int px) {
  TTF_Font* f = font(px);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(px);
}

float FontMetrics::glyphHeight(int px) {
  TTF_Font* f = font(px);
  return f ? static_cast<float>(TTF_FontHeight(f)) : static_cast<float>(px);
}

void addScriptFallbacks(FontMetrics& metrics) {
  for (auto [role, script] : {std::pair{"devanagari", Script::Devanagari},
                              std::pair{"thai", Script::Thai}}) {
    const FontFile* f = fontFileFor(role);
    if (!f) continue;
    FontSearch found = findFontFile(*f);
    std::string why;
    if (found.path.empty()) {
      engine::log::warning("UI: " + found.error() + "; its script shows as empty boxes");
    } else if (!metrics.addFallback(script, found.path, &why)) {
      engine::log::warning("UI: " + why);
    }
  }
}

FontMetrics* sharedFont(std::string_view role, std::string* error) {
  static std::map<std::string, std::unique_ptr<FontMetrics>, std::less<>> shared;
  const FontFile* entry = fontFileFor(role);
  // The file is looked up on every call, even when the font is already open, so a changed path is
  // noticed. The same object is then reopened: FontMetrics pointers stay valid, TTF_Font pointers
  // from its font() do not.
  std::string file = entry ? findFontFile(*entry).path : std::string();
  if (file.empty()) {
    if (error) *error = entry ? findFontFile(*entry).error() : "the game has no " + std::string(role) + " font";
    return nullptr;
  }
  auto& m = shared[std::string(role)];
  if (m && m->ready() && m->file() == file) return m.get();
  if (!m) m = std::make_unique<FontMetrics>();
  if (!m->open(file, error)) return nullptr;
  addScriptFallbacks(*m);
  return m.get();
}

FontMetrics* sharedUiFont(std::string* error) { return sharedFont("ui", error); }

}  // namespace uitext
