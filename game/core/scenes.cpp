/*
 * Maps build indices to scene files and teaches the engine to load them. For the gameplay scene
 * the source installed here first asks levelFileToPlay which level is due, then filters the
 * scene's includes down to that one.
 */
#include "game/core/scenes.h"

#include <algorithm>
#include <filesystem>

#include "game/core/keys.h"
#include "game/core/modes.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/engine/scene_file.h"

namespace scenes {

std::string levelFileToPlay() {
  using engine::PreferenceStore;
  const bool time =
      PreferenceStore::GetInt(keys::kMode, keys::defaults::kMode) == modes::kTime;
  const std::string prefix = std::string("levels/") + (time ? "time_" : "classic_");
  int level = PreferenceStore::GetInt(time ? keys::kCurrentTimeLevel : keys::kCurrentLevel,
                                      time ? keys::defaults::kCurrentTimeLevel
                                           : keys::defaults::kCurrentLevel);
  int count = 0;
  // Numbering must have no gaps: with files 1, 2 and 4 the count stops at 2, and a stored level 4
  // plays level 2.
  while (std::filesystem::exists(engine::contentRoot() + "/" + prefix +
                                 std::to_string(count + 1) + ".json"))
    ++count;
  if (count == 0) return {};
  return prefix + std::to_string(std::clamp(level, 1, count)) + ".json";
}

std::string fileFor(int buildIndex) {
  switch (buildIndex) {
    case kSplash:
      return "scenes/splash.json";
    case kMainMenu:
      return "scenes/menu.json";
    case kLoading:
      return "scenes/loading.json";
    case kGameplay:
      return "scenes/gameplay.json";
    default:
      return {};
  }
}

void install(engine::Engine& engine) {
  // Returns false with the reason in *error, both for an unknown index and for a file that fails
  // to load.
  engine.setSceneSource([](int index, engine::Engine& e, std::string* error) {
    std::string file = fileFor(index);
    if (file.empty()) {
      *error = "there is no scene with build index " + std::to_string(index);
      return false;
    }
    std::vector<engine::SceneError> errors;
    engine::IncludeFilter filter;
    if (index == kGameplay) {
      // Only the level about to be played is read; the others stay empty placeholders.
      filter = [chosen = levelFileToPlay()](const std::string& include) {
        // rfind from position 0 is a starts-with test, so includes outside levels/ pass untouched.
        // An empty chosen lets no level in.
        return include.rfind("levels/", 0) != 0 || include == chosen;
      };
    }
    if (engine::instantiateSceneFile(file, e, &errors, filter)) return true;
    std::string text;
    for (auto& err : errors) text += "\n  " + err.text();
    *error = std::to_string(errors.size()) + " error(s) in " + file + ":" + text;
    return false;
  });
}

}  // namespace scenes
