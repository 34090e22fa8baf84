// tuktuk: the game, and the headless runner that QA scripts and the end-to-end tests drive.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner.h"
#ifdef TT_HAVE_DESKTOP
#include "app/desktop_main.h"
#endif
#include "app/build_info.h"
#include "game/core/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/content_root.h"

namespace {

// Where the content may be, in the order the game looks: what the player names first, then
// beside the installed executable, then the source tree of a developer build (named by a file
// the build writes beside the executable; installs never carry it).
std::vector<engine::ContentCandidate> contentCandidates(const app::Options& opts) {
  std::vector<engine::ContentCandidate> c;
  c.push_back({opts.contentDir, "--content", true});
  const char* env = std::getenv("TUKTUK_CONTENT_DIR");
  c.push_back({env ? env : "", "TUKTUK_CONTENT_DIR", env && *env});
  std::string exeDir = engine::executableDir();
  if (!exeDir.empty()) {
    c.push_back({exeDir + "/../share/tuktuk-town", "beside the executable", false});
    std::ifstream marker(exeDir + "/tuktuk-content-dir");
    std::string dev;
    if (marker && std::getline(marker, dev)) c.push_back({dev, "the build tree", false});
  }
  return c;
}

std::vector<std::string> sceneFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < scenes::kCount; ++i) files.push_back(scenes::fileFor(i));
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options opts;
  std::string error;
  if (!app::parseArgs(args, &opts, &error)) {
    std::cerr << "tuktuk: " << error << "\n";
    app::printUsage(std::cerr);
    return 2;
  }
  if (opts.help) {
    app::printUsage(std::cout);
    return 0;
  }
  if (opts.version) {
    std::cout << "tuktuk " << app::kVersion << " (commit " << app::kCommit << ")\n";
    return 0;
  }
  // --validate DIR checks DIR itself; everything else needs the game's own content.
  if (!(opts.validate && !opts.validateDir.empty())) {
    engine::ContentSearch found = engine::findContentRoot(contentCandidates(opts), sceneFiles());
    if (!found.found) {
      std::cerr << "tuktuk: " << found.error << "\n";
      return 2;
    }
    engine::setContentRoot(found.root);
  }
  if (opts.validate) return app::runValidate(opts);
  if (opts.autopilot) return app::runAutopilot(opts);
  if (opts.headless) return app::runHeadless(opts);
#ifdef TT_HAVE_DESKTOP
  return app::runDesktop(opts);
#endif

  // The window.
  std::cerr << "tuktuk: the game window is not built yet";
  if (!opts.script.empty()) {
    std::cerr << "; running the script headless\n";
    return app::runHeadless(opts);
  }
  std::cerr << "; run a scripted session with --headless --script FILE\n";
  return 1;
}
