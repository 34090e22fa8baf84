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

// Makes `engine` load scenes from their files.
void install(engine::Engine& engine);

}  // namespace scenes
