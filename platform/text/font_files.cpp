/*
 * Turns a font role into a path on disk. A table gives each role its file name, folder and
 * package; the search joins these with the content root and the system roots, probes the
 * candidates in order and stops at the first readable file. The result carries the paths tried,
 * from which the failure message is built on request.
 */
#include "platform/text/font_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/engine/assets.h"

namespace uitext {

namespace fs = std::filesystem;

// The table is built once and lives until exit, so pointers into it and the views of its string
// literals stay valid.
const std::vector<FontFile>& fontFiles() {
  static const std::vector<FontFile> kFonts = {
      {"ui", "DejaVuSans.ttf", "truetype/dejavu", "fonts-dejavu-core"},
      // Titles and buttons: a rounded display face.
      {"display", "Comfortaa-Bold.ttf", "truetype/comfortaa", "fonts-comfortaa"},
      // Glyphs the UI font lacks: Hindi and Thai texts are drawn with these.
      {"devanagari", "NotoSansDevanagari-Regular.ttf", "truetype/noto", "fonts-noto-core"},
      {"thai", "NotoSansThai-Regular.ttf", "truetype/noto", "fonts-noto-core"},
  };
  return kFonts;
}

const FontFile* fontFileFor(std::string_view role) {
  for (const FontFile& f : fontFiles())
    if (f.role == role) return &f;
  return nullptr;
}

std::vector<std::string> systemFontRoots(const char* (*getenv)(const char*)) {
  std::vector<std::string> roots;
  auto absolute = [](const char* v) { return v && v[0] == '/'; };
  // HOME counts only when XDG_DATA_HOME is not an absolute path; with neither, there is no
  // per-user root.
  const char* dataHome = getenv("XDG_DATA_HOME");
  if (absolute(dataHome)) {
    roots.push_back(std::string(dataHome) + "/fonts");
  } else if (const char* home = getenv("HOME"); absolute(home)) {
    roots.push_back(std::string(home) + "/.local/share/fonts");
  }
  const char* dirs = getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  // A list of "/a/:b::/c" yields /a/fonts and /c/fonts: the trailing slash is trimmed, the
  // relative and the empty entry are dropped.
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir[0] == '/') roots.push_back(dir + "/fonts");
    start = end + 1;
  }
  return roots;
}

namespace {

// Opening the file tests permission, which the file type alone does not show; the error_code keeps
// a failed status call from throwing.
bool readableFile(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(p, ec))) return false;
  std::ifstream probe(p, std::ios::binary);
  return static_cast<bool>(probe);
}

}  // namespace

std::string FontSearch::error() const {
  if (!path.empty()) return {};
  std::string places;
  for (const std::string& t : tried) places += (places.empty() ? "" : ", ") + t;
  return "font " + std::string(file) + " not found (looked in " + places + "; the package " +
         std::string(package) + " installs it)";
}

FontSearch findFontFile(const FontFile& font, const std::string& contentRoot,
                        const std::vector<std::string>& systemRoots) {
  FontSearch out;
  out.file = font.file;
  out.package = font.package;
  std::vector<fs::path> candidates;
  // With an empty root the join would give a path relative to the working directory, so that
  // candidate is left out.
  if (!contentRoot.empty()) candidates.push_back(fs::path(contentRoot) / "fonts" / font.file);
  for (const std::string& root : systemRoots)
    candidates.push_back(fs::path(root) / font.systemDir / font.file);
  for (const fs::path& p : candidates) {
    std::string s = p.lexically_normal().string();
    out.tried.push_back(s);
    if (readableFile(p)) {
      out.path = s;
      return out;
    }
  }
  return out;
}

FontSearch findFontFile(const FontFile& font) {
  return findFontFile(font, engine::contentRoot(),
                      systemFontRoots([](const char* n) -> const char* { return std::getenv(n); }));
}

}  // namespace uitext
