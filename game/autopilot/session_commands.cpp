// Scripted-session commands: `autopilot on|off` hands the wheel to the autopilot (or takes it
// back, with the inputs released), `autopilot play [SECONDS]` runs frames until the level
// clears or fails (at most SECONDS of game time, 900 unless given) and prints its report as
// one JSON line (ref "autopilot"), and `autopilot tour` hides the level's rides and hands the
// wheel over to drive the town's junctions in turn (a real drive for benchmarks, no stops for
// rides).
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
      if (wheel->pilot->touring()) wheel->pilot->setTouring(false);
      if (!wheel->on) {
        wheel->on = true;
        wheel->scene = LevelManager::instance;
        wheel->pilot->reset();
      }
    } else if (what == "tour" && l.words.size() == 2) {
      LevelManager* lm = LevelManager::instance;
      if (!lm) s.bad("autopilot tour: the scene has no LevelManager");
      // The rides' start points would stop the vehicle below 50 km/h: none is shown.
      const int idx = lm->CurrentLevel - 1;
      if (idx >= 0 && static_cast<std::size_t>(idx) < lm->LevelsRidesParent.size())
        if (engine::GameObject* rides = lm->LevelsRidesParent[static_cast<std::size_t>(idx)])
          rides->setActive(false);
      wheel->on = true;
      wheel->scene = LevelManager::instance;
      wheel->pilot->reset();
      wheel->pilot->setTouring(true);
    } else if (what == "off" && l.words.size() == 2) {
      wheel->on = false;
      if (LevelManager* lm = LevelManager::instance; lm && lm->PlayerController)
        lm->PlayerController->setInputs(0, 0, 0);
    } else if (what == "play" && l.words.size() <= 3) {
      double limit = l.words.size() == 3 ? s.parseNumber(l.words[2], "SECONDS", 1, 36000) : 900;
      if (!LevelManager::instance) s.bad("autopilot play: the scene has no LevelManager");
      if (wheel->pilot->touring()) wheel->pilot->setTouring(false);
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
      s.bad("autopilot takes on, off, tour or play [SECONDS]");
    }
  });
});

}  // namespace
}  // namespace autopilot
