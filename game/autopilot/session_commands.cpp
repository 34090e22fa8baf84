// Scripted-session commands: `autopilot on|off` hands the wheel to the autopilot (or takes it
// back, with the inputs released), and `autopilot play [SECONDS]` runs frames until the level
// clears or fails (at most SECONDS of game time, 900 unless given) and prints its report as
// one JSON line (ref "autopilot").
#include <memory>
#include <string>

#include "game/autopilot/autopilot.h"
#include "game/level/level_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/session.h"
#include "platform/vehicle/vehicle_controller.h"

namespace autopilot {
namespace {

struct Wheel {
  std::unique_ptr<Autopilot> pilot;
  bool on = false;
  const void* scene = nullptr;  // the LevelManager it started on
};

engine::SessionExtension gCommands([](engine::ScriptSession& session) {
  auto wheel = std::make_shared<Wheel>();
  engine::Engine& eng = session.engine();
  wheel->pilot = std::make_unique<Autopilot>(eng);

  session.addFrameHook([wheel](double dt) {
    if (!wheel->on) return;
    // A reloaded scene is a new level: start the report afresh.
    if (wheel->scene != LevelManager::instance) {
      wheel->scene = LevelManager::instance;
      wheel->pilot->reset();
    }
    wheel->pilot->step(dt);
  });

  session.addCommand("autopilot", [wheel](engine::ScriptSession& s, const engine::ScriptLine& l) {
    const std::string what = l.words.size() >= 2 ? l.words[1] : "";
    if (what == "on" && l.words.size() == 2) {
      if (!wheel->on) {
        wheel->on = true;
        wheel->scene = LevelManager::instance;
        wheel->pilot->reset();
      }
    } else if (what == "off" && l.words.size() == 2) {
      wheel->on = false;
      if (LevelManager* lm = LevelManager::instance; lm && lm->PlayerController)
        lm->PlayerController->setInputs(0, 0, 0);
    } else if (what == "play" && l.words.size() <= 3) {
      double limit = l.words.size() == 3 ? s.parseNumber(l.words[2], "SECONDS", 1, 36000) : 900;
      if (!LevelManager::instance) s.bad("autopilot play: the scene has no LevelManager");
      if (!wheel->on) {
        wheel->on = true;
        wheel->scene = LevelManager::instance;
        wheel->pilot->reset();
      }
      engine::Engine& e = s.engine();
      double until = e.time().gameTime() + limit;
      while (!wheel->pilot->finished() && e.time().gameTime() < until && !s.quit()) {
        s.runFrames(30);
        if (wheel->scene != LevelManager::instance) break;
      }
      wheel->pilot->refreshReport();
      s.emit("autopilot", wheel->pilot->report().toJson());
    } else {
      s.bad("autopilot takes on, off or play [SECONDS]");
    }
  });
});

}  // namespace
}  // namespace autopilot
