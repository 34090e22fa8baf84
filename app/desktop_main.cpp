#include "app/desktop_main.h"

#include "game/autopilot/autopilot.h"
#include "game/level/level_manager.h"

#include "app/startup.h"
#include "app/services_setup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "game/core/scenes.h"
#include "platform/desktop/window/front_end.h"
#include "platform/desktop/window/window.h"
#include "platform/engine/assets.h"
#include "platform/engine/data_dir.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"

namespace app {

namespace {

// The scene a played game opens on: $TUKTUK_START_SCENE when set, else the splash.
int startScene() {
  if (const char* s = std::getenv("TUKTUK_START_SCENE"); s && *s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end && *end == '\0' && v >= 0 && v < scenes::kCount) return static_cast<int>(v);
    std::cerr << "tuktuk: TUKTUK_START_SCENE=" << s << " is not a scene build index (0.."
              << scenes::kCount - 1 << "); starting normally\n";
  }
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

  ScriptInput scriptInput;
  std::istream* script = nullptr;
  if (!opts.script.empty()) {
    if (!openScript(opts.script, &scriptInput)) return kCannotStart;
    script = scriptInput.stream;
  }
  SaveSession save;
  if (!save.open(opts.dataDir)) return kCannotStart;
  chooseShownLanguage(opts.lang, true);
  const std::string& dataDir = save.dataDir();
  std::string err;

  // A script gets the headless runner's fixed device, so it plays the same game in a window as
  // without one; only the screen is the window's.
  if (script && !opts.realDevice) {
    engine::Device::setHeadless(true);
    pinScriptedDevice(false);
  }

  int code = 0;
  {
    desktop::Window window;
    desktop::WindowOptions wo;
    wo.dataDir = dataDir;
    wo.vsync = vsyncWanted() && !script;
    wo.iconFile = engine::contentRoot() + "/icons/tuktuk-town-128.png";
    if (!window.open(wo, &err)) {
      std::cerr << "tuktuk: " << err << "\n";
      save.close();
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
    openServices(dataDir, {opts.remoteConfigUrl, opts.analyticsUrl}, opts.seed);

    desktop::FrontEndOptions fo;
    fo.notice = save.report().notice;
    // A scripted session shows its frames at most this often (real time); a slow software
    // renderer (CI under Xvfb) keeps its time for the game with a low rate.
    if (const char* f = std::getenv("TUKTUK_SCRIPT_FPS")) {
      char* end = nullptr;
      double v = std::strtod(f, &end);
      if (end != f && *end == '\0' && v >= 0.1 && v <= 240) fo.scriptPresentFps = v;
    }
    // F8: the autopilot drives as a demo, starting afresh with each scene.
    autopilot::Autopilot demo(engine);
    const void* demoScene = nullptr;
    fo.demoDriver = [&demo, &demoScene](float dt) {
      if (demoScene != LevelManager::instance) {
        demoScene = LevelManager::instance;
        demo.reset();
      }
      demo.step(dt);
    };
    desktop::FrontEnd front(engine, window, fo);
    if (!front.init(&err)) {
      std::cerr << "tuktuk: cannot draw: " << err << "\n";
      code = 1;
    } else if (script) {
      code = front.runScript(*script, scriptInput.name, std::cout, std::cerr);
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
  closeServices(/*waitForRequests=*/false);
  return code;
}

}  // namespace app
