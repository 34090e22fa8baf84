// tuktuk: the game, and the headless runner that QA scripts and the end-to-end tests drive.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner.h"
#ifdef TT_HAVE_DESKTOP
#include "app/desktop_main.h"
#endif
#include "platform/engine/assets.h"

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
#ifdef TT_DEFAULT_CONTENT_DIR
  engine::setContentRoot(TT_DEFAULT_CONTENT_DIR);
#endif
  if (!opts.contentDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(opts.contentDir, ec)) {
      std::cerr << "tuktuk: --content " << opts.contentDir << ": not a directory\n";
      return 2;
    }
    engine::setContentRoot(std::filesystem::absolute(opts.contentDir).lexically_normal().string());
  }
  if (opts.validate) return app::runValidate(opts);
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
