// tuktuk --headless --autopilot: every chosen level played by the autopilot in a fresh engine
// on the virtual clock, with a preference store in memory (the player's save is never read or
// written), one JSON line per level on stdout.
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "app/services_setup.h"
#include "app/startup.h"
#include "game/core/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/content_root.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/session.h"

namespace app {

namespace {

// Levels of a mode shipped in the content root: levels/classic_N.json, N from 1 on.
int shippedLevels(const std::string& prefix) {
  // Counts up from 1 and stops at the first missing number: with classic_1, classic_2 and
  // classic_4 on disk the result is 2. No files at all gives 0.
  int n = 0;
  while (std::filesystem::exists(engine::contentRoot() + "/levels/" + prefix + "_" +
                                 std::to_string(n + 1) + ".json"))
    ++n;
  return n;
}

}  // namespace

int runAutopilot(const Options& opts) {
  engine::Device::setHeadless(true);
  // Pinned whatever opts.realDevice says, screen included, so results do not depend on the
  // machine.
  pinScriptedDevice(true);
  struct Mode {
    int id;
    std::string name;
  };
  std::vector<Mode> modes;
  // An empty mode passes both tests, so classic is played first and then time. The ids 1 and 2 go
  // into the Mode preference and into each level's seed.
  if (opts.autopilotMode.empty() || opts.autopilotMode == "classic") modes.push_back({1, "classic"});
  if (opts.autopilotMode.empty() || opts.autopilotMode == "time") modes.push_back({2, "time"});

  int failures = 0;
  int played = 0;
  for (const Mode& m : modes) {
    int count = shippedLevels(m.name);
    int first = 1, last = count;
    if (!opts.autopilotLevel.empty() && opts.autopilotLevel != "all") {
      // parseArgs lets through only "all" or a whole int from 1 up, so stoi gets a number it can
      // convert.
      first = last = std::stoi(opts.autopilotLevel);
      if (first > count) {
        std::cerr << "tuktuk: --level " << first << ": there are " << count << " " << m.name
                  << " levels\n";
        return kCannotStart;
      }
    }
    for (int level = first; level <= last; ++level) {
      // A new store per level keeps what one level saves out of the next. It is declared outside
      // the inner block so that it outlives the engine, whose components may still write prefs
      // while being destroyed.
      auto prefs = engine::PrefsDatabase::openInMemory();
      engine::PreferenceStore::use(prefs.get());
      std::ostringstream out, err;
      int code = 0;
      {
        engine::Engine engine;
        engine::PhysicsWorld physics(engine);
        scenes::install(engine);
        // The seed depends on the run's seed, the level and the mode, not on what was played
        // before, so a level gets the same seed alone or among all. With the default seed 1,
        // classic level 3 gets 1000003 + 21 + 1 = 1000025 and time level 3 gets 1000026.
        engine.random().seed(opts.seed.value_or(1) * 1000003ULL + static_cast<std::uint64_t>(level) * 7 +
                             static_cast<std::uint64_t>(m.id));
        engine::ScriptSession session(engine, out, err);
        std::ostringstream script;
        // The prefs lines come before the scene line so that mode and level are in the store when
        // the scene loads.
        script << "prefs set Mode " << m.id << "\n"
               << "prefs set " << (m.id == 1 ? "CurrentLevel" : "CurrentTimeLevel") << " "
               << level << "\n"
               << "prefs set FirstTimeGameplay 0\n"
               << "scene 3\n"
               << "autopilot play 900\n";
        code = session.runText(script.str(), m.name + "_" + std::to_string(level));
      }
      // Unhooked before prefs is destroyed at the end of this pass, or the global store would
      // point at a dead database.
      engine::PreferenceStore::use(nullptr);
      ++played;
      nlohmann::json line;
      std::istringstream lines(out.str());
      for (std::string l; std::getline(lines, l);) {
        // With exceptions off, a line that is not JSON becomes a discarded value, fails is_object
        // and is skipped. If several autopilot lines appear, the last one is kept.
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_object() && j.value("ref", "") == "autopilot") line = j;
      }
      // A null line means the session printed no autopilot result. The session's own error text is
      // shown only in this case.
      if (code != 0 || line.is_null()) {
        std::cerr << err.str();
        std::cout << nlohmann::json{{"mode", m.name}, {"level", level}, {"result", "error"}}.dump()
                  << "\n";
        ++failures;
        continue;
      }
      line.erase("ref");
      std::cout << engine::ScriptSession::exactText(line) << "\n" << std::flush;
      // A level that ran but was not cleared still has its JSON line printed; it only adds to the
      // failures that decide the exit code.
      if (line.value("result", "") != "cleared") ++failures;
    }
  }
  std::cerr << "tuktuk: autopilot: " << (played - failures) << " of " << played
            << " level(s) cleared\n";
  return failures ? 1 : 0;
}

}  // namespace app
