// The rides' behaviour on the player's vehicle, attached through the vehicle package's hooks: a
// collision the vehicle handles plays the current ride's complaint clip. (The other hook, the
// vehicle's audio root for pause, home and fail, is the level manager's: level_manager.cpp.)
#pragma once

namespace engine {
struct Collision;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace vehicle_hooks {

// Attaches the complaint. Called by the ride manager when it is created (before any vehicle
// starts); calling it again changes nothing.
void install();

void complainAboutCollision(vehicle::VehicleController& vehicle, const engine::Collision& hit);

}  // namespace vehicle_hooks
