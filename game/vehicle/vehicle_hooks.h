// The game's two behaviours on the player's vehicle, attached through the vehicle package's
// hooks: the vehicle's audio root goes to LevelManager::instance->VehicleAudioRoot (so pause,
// home and fail can silence it), and a collision the vehicle handles plays the current ride's
// complaint clip.
#pragma once

namespace engine {
class GameObject;
struct Collision;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace vehicle_hooks {

// Attaches both behaviours. Called by the gameplay managers when they are created (before any
// vehicle starts); calling it again changes nothing.
void install();

void storeAudioRoot(vehicle::VehicleController& vehicle, engine::GameObject* audioRoot);
void complainAboutCollision(vehicle::VehicleController& vehicle, const engine::Collision& hit);

}  // namespace vehicle_hooks
