// A fingerprint of the game's state for deterministic replays: every object (name, shown,
// world pose to the millimetre and tenth of a degree, components and whether they are enabled),
// the saved preferences, the scene, the frame count and the game clock. Two runs of the same
// inputs with the same seed give the same hash at every frame.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Engine;

std::uint64_t stateHash(const Engine& engine);
// The hash as 16 hex digits.
std::string stateHashText(const Engine& engine);

}  // namespace engine
