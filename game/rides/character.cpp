/*
 * Makes a passenger react to the player's vehicle and disappear once its trip is over. Trigger
 * events start and stop the wave, while Update turns the passenger towards the vehicle or hides
 * it. Two flags steer this from outside: Ride lets only its first passenger call, and sets
 * hasReached when the passengers get off.
 */
#include "game/rides/character.h"

#include "game/rides/ride.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/render.h"

namespace {
bool isPlayer(const engine::Collider& other) {
  return other.gameObject().compareTag("Player");
}
}  // namespace

Character::Character() {
  setHooks(kUpdate);
}

void Character::setAnim(const char* parameter, bool value) {
  if (animator) animator->SetBool(parameter, value);
}

void Character::OnTriggerEnter(engine::Collider& other) {
  // Both trigger handlers depend on this flag. If it is cleared while the vehicle is inside the
  // trigger, leaving no longer ends the wave, so the code that clears it must reset isWaving.
  if (!isPlayer(other) || !CanCallTukTuk) return;
  setAnim("isWaving", true);
  if (ride && ride->RideAudioSource && ride->CallForRakshawDialouge)
    ride->RideAudioSource->PlayOneShot(ride->CallForRakshawDialouge);
}

void Character::OnTriggerExit(engine::Collider& other) {
  if (!isPlayer(other) || !CanCallTukTuk) return;
  setAnim("isWaving", false);
}

void Character::Update() {
  // Hiding waits until the mesh is out of view so the passenger does not vanish before the
  // player's eyes. Without a mesh this step never runs.
  if (hasReached && mesh && !engine::isVisibleToAnyCamera(*mesh)) {
    gameObject().setActive(false);
    return;
  }
  if (!CarManager::instance || !CanCallTukTuk) return;
  engine::Vec3 own = transform().position();
  engine::Vec3 vehicle = CarManager::instance->transform().position();
  // The height difference is dropped. A passenger at (2, 0, 3) and a vehicle at (5, 1, 7) give (3,
  // 0, 4), a length of 5.
  engine::Vec3 toward{vehicle.x - own.x, 0, vehicle.z - own.z};
  // With the vehicle practically at the same spot there is no direction to face, so the last
  // rotation stays.
  if (toward.length() < 1e-4f) return;
  // Only the yaw: the caller stays upright however the vehicle sits on the road.
  float yaw = engine::Quat::lookRotation(toward).eulerAngles().y;
  transform().setRotation(engine::Quat::euler(0, yaw, 0));
}

void Character::SEtChartersdbdjskf() {
  auto* trigger = gameObject().addComponent<engine::SphereCollider>();
  trigger->isTrigger = true;
  trigger->radius = 8.64f;
  SphereCollider = trigger;
  animator = gameObject().getComponent<engine::Animator>();
  // Only the first child is searched. If it has no mesh renderer, mesh stays null and Update will
  // not hide the passenger after drop-off.
  engine::GameObject* first = gameObject().child(0);
  mesh = first ? first->getComponent<engine::MeshRenderer>() : nullptr;
}

// Searches up the hierarchy, so the passenger must already be placed under its ride.
void Character::AssignRide() {
  ride = gameObject().getComponentInParent<Ride>();
}

void Character::reflect(engine::TypeBuilder<Character>& t) {
  t.field("ride", &Character::ride)
      .field("animator", &Character::animator)
      .field("SphereCollider", &Character::SphereCollider)
      .field("CanCallTukTuk", &Character::CanCallTukTuk)
      .field("hasReached", &Character::hasReached)
      .field("mesh", &Character::mesh)
      .op("SEtChartersdbdjskf", &Character::SEtChartersdbdjskf)
      .op("AssignRide", &Character::AssignRide);
}

static engine::TypeRegistrar<Character> regCharacter("Character", &Character::reflect);
