#include "app/desktop_main.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "game/core/scenes.h"
#include "platform/desktop/front_end.h"
#include "platform/desktop/window.h"
#include "platform/engine/assets.h"
#include "platform/engine/data_dir.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"

namespace app {

namespace {

constexpr int kCannotStart = 2;

// The scene a played game opens on: $TUKTUK_START_SCENE when set, else the splash once the menu
// scenes exist, else the gameplay scene (a build whose menus have not landed yet).
int startScene() {
  if (const char* s = std::getenv("TUKTUK_START_SCENE"); s && *s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end && *end == '\0' && v >= 0 && v < scenes::kCount) return static_cast<int>(v);
    std::cerr << "tuktuk: TUKTUK_START_SCENE=" << s << " is not a scene build index (0.."
              << scenes::kCount - 1 << "); starting normally\n";
  }
  std::error_code ec;
  for (int i : {scenes::kSplash, scenes::kMainMenu})
    if (!std::filesystem::exists(engine::contentRoot() + "/" + scenes::fileFor(i), ec))
      return scenes::kGameplay;
  return scenes::kSplash;
}

bool vsyncWanted() {
  const char* v = std::getenv("TUKTUK_VSYNC");
  return !(v && std::string(v) == "0");
}

}  // namespace

int runDesktop(const Options& opts) {
  if (!desktop::displayAvailable()) {
    if (!opts.script.empty()) {
      std::cerr << "tuktuk: no display; running the script headless\n";
      return runHeadless(opts);
    }
    std::cerr << "tuktuk: no display ($DISPLAY and $WAYLAND_DISPLAY are unset); run a scripted "
                 "session with --headless --script FILE\n";
    return 1;
  }

  std::ifstream file;
  std::istream* script = nullptr;
  std::string scriptName;
  if (!opts.script.empty()) {
    if (opts.script == "-") {
      script = &std::cin;
      scriptName = "stdin";
    } else {
      file.open(opts.script);
      if (!file) {
        std::cerr << "tuktuk: cannot read script " << opts.script << "\n";
        return kCannotStart;
      }
      script = &file;
      scriptName = opts.script;
    }
  }

  std::string dataDir = opts.dataDir.empty() ? engine::defaultDataDir() : opts.dataDir;
  std::string err;
  if (!engine::ensureDir(dataDir, &err)) {
    std::cerr << "tuktuk: " << err << "\n";
    return kCannotStart;
  }
  if (!engine::log::openFile(dataDir + "/tuktuk.log"))
    engine::log::warning("cannot write the log file in " + dataDir + "; logging to stderr only");

  engine::OpenReport report;
  std::unique_ptr<engine::PrefsDatabase> prefs =
      engine::PrefsDatabase::openFile(dataDir + "/" + engine::kPrefsFileName, &report);
  if (!report.notice.empty()) engine::log::warning(report.notice);
  engine::PreferenceStore::use(prefs.get());

  // A script gets the headless runner's fixed device, so it plays the same game in a window as
  // without one; only the screen is the window's.
  if (script && !opts.realDevice) {
    engine::Device::setHeadless(true);
    engine::Device::overrideMemory(8192);
    engine::Device::overrideInternet(false);
  }

  int code = 0;
  {
    desktop::Window window;
    desktop::WindowOptions wo;
    wo.dataDir = dataDir;
    wo.vsync = vsyncWanted() && !script;
    if (!window.open(wo, &err)) {
      std::cerr << "tuktuk: " << err << "\n";
      engine::PreferenceStore::use(nullptr);
      if (script) {
        std::cerr << "tuktuk: running the script headless\n";
        return runHeadless(opts);
      }
      return 1;
    }
    // Declared after the store and the window: components writing prefs while they are
    // destroyed still have the store, and GL objects go before their context.
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    if (opts.seed) engine.random().seed(*opts.seed);

    desktop::FrontEndOptions fo;
    fo.notice = report.notice;
    desktop::FrontEnd front(engine, window, fo);
    if (!front.init(&err)) {
      std::cerr << "tuktuk: cannot draw: " << err << "\n";
      code = 1;
    } else if (script) {
      code = front.runScript(*script, scriptName, std::cout, std::cerr);
      std::cout.flush();
    } else {
      int scene = startScene();
      if (!engine.loadSceneNow(scene, &err)) {
        std::cerr << "tuktuk: " << err << "\n";
        code = kCannotStart;
      } else {
        code = front.play();
      }
    }
  }
  engine::PreferenceStore::use(nullptr);
  prefs.reset();
  engine::log::openFile("");
  return code;
}

}  // namespace app
