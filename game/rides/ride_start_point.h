// The trigger volume beside a ride's waiting passengers. Once the player's vehicle is inside it
// and slower than 50 km/h, it hands the vehicle to the ride (bargaining starts) and hides its own
// object, so it never fires again in this scene load.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

class Ride;

class RideStartPoint : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RideStartPoint";
  // Speeds at or above this pass by without stopping for the ride.
  static constexpr float kStopSpeedKmh = 50;

  ::Ride* Ride = nullptr;
  // The vehicle is inside.
  bool CheckForSpeed = false;

  RideStartPoint();
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void Update() override;

  static void reflect(engine::TypeBuilder<RideStartPoint>& t);
};
