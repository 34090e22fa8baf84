// The four scenes by build index, and the scene files behind them.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace scenes {

constexpr int kSplash = 0;
constexpr int kMainMenu = 1;
constexpr int kLoading = 2;
constexpr int kGameplay = 3;
constexpr int kCount = 4;

// "scenes/gameplay.json" for kGameplay...; empty for an unknown index.
std::string fileFor(int buildIndex);

// The level file the gameplay scene reads ("levels/time_4.json"): the stored mode's stored
// level, or the nearest level that exists, as LevelManager picks it. Empty without levels.
std::string levelFileToPlay();

// Makes `engine` load scenes from their files; the gameplay scene reads only the level file
// of levelFileToPlay() (the other levels are empty placeholders, their references null).
void install(engine::Engine& engine);

}  // namespace scenes
