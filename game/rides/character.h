// One waiting passenger. Passenger 0 of a ride is the caller: while the player's vehicle is
// within its sphere trigger it waves and the ride plays its call clip, and until boarding it
// keeps turning to face the vehicle. After drop-off the passenger hides itself as soon as no
// camera sees it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Animator;
class MeshRenderer;
class SphereCollider;
}  // namespace engine
class Ride;

class Character : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Character";

  Ride* ride = nullptr;
  // Bool parameters "isWaving", "isWalking", "isSitting", "isPaying", and "isBoarding" for the
  // step from the door onto the seat (a low, bowed step that keeps the head under the canopy).
  engine::Animator* animator = nullptr;
  // Notices the vehicle nearby (a trigger).
  engine::SphereCollider* SphereCollider = nullptr;
  bool CanCallTukTuk = true;
  bool hasReached = false;
  engine::MeshRenderer* mesh = nullptr;

  Character();
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void Update() override;

  // Set-up tools for building a passenger in a scene; play never calls them.
  void SEtChartersdbdjskf();
  void AssignRide();

  // Sets an animator parameter when there is an animator.
  void setAnim(const char* parameter, bool value);

  static void reflect(engine::TypeBuilder<Character>& t);
};
