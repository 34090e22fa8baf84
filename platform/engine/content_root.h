// Finding the content root: the folder that holds the scenes, levels, models, sounds and fonts.
//
// The game looks in a list of places and takes the first that really holds the scene files. A
// place the player named (a command-line flag or an environment variable) is authoritative: if it
// is wrong the search stops there with an error naming it, rather than quietly playing content
// from somewhere else. Places the game guesses (beside the installed executable, the build tree)
// are skipped when they do not hold the scenes. Used once at start-up by app/main.cpp.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct ContentCandidate {
  std::string dir;     // may be empty: the candidate is not there (flag not given, ...)
  std::string origin;  // how it was found, for messages: "--content", "TUKTUK_CONTENT_DIR", ...
  bool explicitChoice = false;  // named by the player: a wrong one is an error, not skipped
};

struct ContentSearch {
  bool found = false;
  std::string root;                // the chosen folder, absolute and normalised
  std::string origin;              // the candidate's origin
  std::vector<std::string> tried;  // one line per place looked at and why it was not taken
  std::string error;               // when !found: a one-line reason naming the path(s)
};

// `sceneFiles` are the scene files by build index, relative to a candidate; a place holds
// content when it holds at least one of them, readable (a QA content folder may carry only the
// scene it tests).
ContentSearch findContentRoot(const std::vector<ContentCandidate>& candidates,
                              const std::vector<std::string>& sceneFiles);

// The folder of the running executable (through /proc/self/exe); empty when it cannot be read.
std::string executableDir();

}  // namespace engine
