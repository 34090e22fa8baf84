#include "game/rides/vehicle_hooks.h"

#include "game/rides/ride.h"
#include "game/rides/ride_manager.h"
#include "platform/engine/audio.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicle_hooks {

void complainAboutCollision(vehicle::VehicleController&, const engine::Collision&) {
  // CurrentRide keeps the last ride after it has ended, so passengers complain from the first
  // bargaining of the scene on.
  RideManager* rm = RideManager::instance;
  if (!rm || !rm->CurrentRide) return;
  Ride& ride = *rm->CurrentRide;
  if (ride.RideAudioSource && ride.WarnForCollidingDialouge)
    ride.RideAudioSource->PlayOneShot(ride.WarnForCollidingDialouge);
}

void install() {
  // Assigned when the scene's managers wake rather than from a static initialiser: the hooks
  // are statics of another translation unit and may not be constructed yet at that point.
  vehicle::VehicleController::onHandledCollision = &complainAboutCollision;
}

}  // namespace vehicle_hooks
