/*
 * Turns the player's arrival at the destination into the end of the current ride. The minimap
 * marker follows this object's enabled state, and the first "Player" collider to enter while
 * RunTriggers is set freezes the vehicle, calls EndRide on RideManager's CurrentRide and switches
 * this object off. RideManager must therefore still hold the ride being driven.
 */
#include "game/rides/ride_end_point.h"

#include "game/level/level_manager.h"
#include "game/rides/ride.h"
#include "game/rides/ride_manager.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/minimap/minimap_marker.h"

namespace {
void showMarker(minimap::MinimapMarker* marker, bool shown) {
  // The marker goes with the scene too; while it is being torn down there is nothing to show.
  if (marker && !marker->destroyed()) marker->gameObject().setActive(shown);
}
}  // namespace

RideEndPoint::RideEndPoint() {
  setHooks(0);
}

void RideEndPoint::Start() {
  RunTriggers = true;
}

void RideEndPoint::OnEnable() {
  showMarker(minimap_Item, true);
}

void RideEndPoint::OnDisable() {
  if (destroyed()) return;
  showMarker(minimap_Item, false);
}

void RideEndPoint::OnTriggerEnter(engine::Collider& other) {
  if (!RunTriggers || !other.gameObject().compareTag("Player")) return;
  // Cleared before the other steps, so that a second collider tagged Player cannot end the ride
  // again.
  RunTriggers = false;
  if (LevelManager* lm = LevelManager::instance; lm && lm->DrivingCanvas)
    lm->DrivingCanvas->setActive(false);
  if (CarManager::instance && CarManager::instance->PlayerRigidBody)
    CarManager::instance->PlayerRigidBody->isKinematic = true;
  if (RideManager::instance && RideManager::instance->CurrentRide)
    RideManager::instance->CurrentRide->EndRide();
  // Comes last, as it also brings on OnDisable, which hides the marker.
  gameObject().setActive(false);
}

void RideEndPoint::reflect(engine::TypeBuilder<RideEndPoint>& t) {
  t.field("minimap_Item", &RideEndPoint::minimap_Item)
      .field("RunTriggers", &RideEndPoint::RunTriggers);
}

static engine::TypeRegistrar<RideEndPoint> regRideEndPoint("RideEndPoint", &RideEndPoint::reflect);
