// The script language: any text run as a scripted session of the headless game (the shipped
// content, an in-memory save, the pinned device). Waits and frame counts are kept short so
// that an input's time goes into parsing and commands, not into simulated minutes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/core/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/session.h"

namespace {

// Drops `wait` and `frames` lines that would run more than a couple of seconds of game.
std::string shortened(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  int scenes = 0;
  while (std::getline(in, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    std::string_view l = at == std::string::npos ? std::string_view{} : std::string_view(line).substr(at);
    auto starts = [&](std::string_view w) { return l.substr(0, w.size()) == w; };
    if (starts("wait") || starts("frames")) {
      std::string rest(l.substr(l.find_first_of(" \t") == std::string_view::npos
                                    ? l.size()
                                    : l.find_first_of(" \t")));
      double v = std::strtod(rest.c_str(), nullptr);
      if (!(v >= 0 && v <= (starts("wait") ? 2.0 : 120.0))) continue;
    }
    // A few scene loads per input; the rest of its time goes into the commands.
    if (starts("scene") && ++scenes > 2) continue;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  fuzz_support::quietLogs();
  static bool once = [] {
    engine::setContentRoot(TT_FUZZ_CONTENT_DIR);
    engine::Device::setHeadless(true);
    return true;
  }();
  (void)once;
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
  engine::Device::overrideScreen(1920, 1080, 96);
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    engine.random().seed(7);
    std::ostringstream out, err;
    engine::ScriptSession session(engine, out, err);
    session.runText(shortened(std::string(reinterpret_cast<const char*>(data), size)), "fuzz");
  }
  engine::PreferenceStore::use(nullptr);
  return 0;
}
