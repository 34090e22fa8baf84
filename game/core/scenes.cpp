#include "game/core/scenes.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"

namespace scenes {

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
  engine.setSceneSource([](int index, engine::Engine& e, std::string* error) {
    std::string file = fileFor(index);
    if (file.empty()) {
      *error = "there is no scene with build index " + std::to_string(index);
      return false;
    }
    std::vector<engine::SceneError> errors;
    if (engine::instantiateSceneFile(file, e, &errors)) return true;
    std::string text;
    for (auto& err : errors) text += "\n  " + err.text();
    *error = std::to_string(errors.size()) + " error(s) in " + file + ":" + text;
    return false;
  });
}

}  // namespace scenes
