// Finding the TrueType files the window draws text with.
//
// Each font the game uses has one entry in `fontFiles()`: the file's name and the folder a
// Debian font package installs it into under a system font root. A font is looked for first in
// the content root's fonts/ folder (the build tree and a non-Debian install carry their own
// copy there), then under each system font root ($XDG_DATA_HOME/fonts, then every
// $XDG_DATA_DIRS entry's fonts/, by default /usr/local/share/fonts and /usr/share/fonts), where
// the Debian packages the game depends on put them. Adding a font: content/README.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace uitext {

struct FontFile {
  std::string_view role;       // what the front end asks for: "ui"
  std::string_view file;       // the file's name: "DejaVuSans.ttf"
  std::string_view systemDir;  // under a system font root: "truetype/dejavu"
  std::string_view package;    // the Debian package that installs it there (for messages)
};

// Every font the game uses, one entry per file.
const std::vector<FontFile>& fontFiles();

// The entry for `role`, or nullptr when the game has no such font.
const FontFile* fontFileFor(std::string_view role);

// The system font roots in search order, from the XDG variables (`getenv` is the environment;
// a relative or empty value is ignored, as the XDG base-directory rules have it).
std::vector<std::string> systemFontRoots(const char* (*getenv)(const char*));

struct FontSearch {
  std::string path;                // the file found; empty when none was
  std::vector<std::string> tried;  // every path looked at, in order
  // When nothing was found: one line naming the font, the places tried and the package.
  std::string error() const;
  std::string_view file;
  std::string_view package;
};

// Looks for `font` in `contentRoot`/fonts, then in each of `systemRoots`/systemDir. A path is
// taken when it is a readable regular file.
FontSearch findFontFile(const FontFile& font, const std::string& contentRoot,
                        const std::vector<std::string>& systemRoots);

// The same, for the running game: its content root and this process's environment.
FontSearch findFontFile(const FontFile& font);

}  // namespace uitext
