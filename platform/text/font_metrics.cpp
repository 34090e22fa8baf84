#include "platform/text/font_metrics.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <memory>

#include "platform/base/log.h"
#include "platform/text/font_files.h"

namespace uitext {

std::string uiFontFile() {
  // Found as the window finds it: the content's copy, else the system font package's.
  const FontFile* ui = fontFileFor("ui");
  return ui ? findFontFile(*ui).path : std::string();
}

FontMetrics::~FontMetrics() {
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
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

float FontMetrics::width(const std::string& s, int px) {
  TTF_Font* f = font(px);
  if (!f || s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

float FontMetrics::lineHeight(int px) {
  TTF_Font* f = font(px);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(px);
}

float FontMetrics::glyphHeight(int px) {
  TTF_Font* f = font(px);
  return f ? static_cast<float>(TTF_FontHeight(f)) : static_cast<float>(px);
}

FontMetrics* sharedUiFont(std::string* error) {
  static std::unique_ptr<FontMetrics> shared;
  std::string file = uiFontFile();
  if (file.empty()) {
    const FontFile* ui = fontFileFor("ui");
    if (error) *error = ui ? findFontFile(*ui).error() : "the game has no UI font";
    return nullptr;
  }
  if (shared && shared->ready() && shared->file() == file) return shared.get();
  if (!shared) shared = std::make_unique<FontMetrics>();
  if (!shared->open(file, error)) return nullptr;
  return shared.get();
}

}  // namespace uitext
