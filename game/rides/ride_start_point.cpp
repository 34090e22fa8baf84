/*
 * Turns a slow pass through the trigger volume into the start of a ride. Entering and leaving only
 * set a flag; Update tests the speed on each frame while the flag is up, so a vehicle that comes
 * in fast can still brake inside. Once the ride is handed over, the object deactivates itself.
 */
#include "game/rides/ride_start_point.h"

#include "game/level/level_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
bool isPlayer(const engine::Collider& other) {
  return other.gameObject().compareTag("Player");
}
}  // namespace

RideStartPoint::RideStartPoint() {
  setHooks(kUpdate);
}

void RideStartPoint::Start() {
  CheckForSpeed = false;
}

void RideStartPoint::OnTriggerEnter(engine::Collider& other) {
  if (isPlayer(other)) CheckForSpeed = true;
}

void RideStartPoint::OnTriggerExit(engine::Collider& other) {
  if (isPlayer(other)) CheckForSpeed = false;
}

void RideStartPoint::Update() {
  if (!CheckForSpeed || !Ride) return;
  LevelManager* lm = LevelManager::instance;
  if (!lm || !lm->PlayerController) return;
  // Written as a negation so that NaN does not stop the vehicle either; 49.9 km/h starts the ride
  // and 50 does not.
  if (!(lm->PlayerController->speedKmh() < kStopSpeedKmh)) return;
  // A ride that cannot seat its passengers was already reported at its start-up.
  if (!Ride->canBoard()) return;

  for (Character* c : Ride->Characters) {
    if (c->SphereCollider) c->SphereCollider->setEnabled(false);
    c->setAnim("isWaving", false);
  }
  Ride->SetRide();
  if (Ride->RideCamera) Ride->RideCamera->setActive(true);
  if (lm->ControllerButtons) lm->ControllerButtons->setActive(false);
  if (CarManager::instance && CarManager::instance->PlayerRigidBody)
    CarManager::instance->PlayerRigidBody->isKinematic = true;
  CheckForSpeed = false;
  // ride_guide reads this pointer and takes an inactive start point as a ride no longer waiting.
  Ride->PassengerCollider = this;
  gameObject().setActive(false);
}

void RideStartPoint::reflect(engine::TypeBuilder<RideStartPoint>& t) {
  t.field("Ride", &RideStartPoint::Ride).field("CheckForSpeed", &RideStartPoint::CheckForSpeed);
}

static engine::TypeRegistrar<RideStartPoint> regRideStartPoint("RideStartPoint",
                                                               &RideStartPoint::reflect);
