// Settles the chase camera's follow distance and height and the vehicle's top speed when the
// gameplay starts, by short tweens from whatever the vehicle prefab holds.
#pragma once

#include "platform/engine/component.h"

namespace vehicle {
class ChaseCamera;
class VehicleController;
}  // namespace vehicle

class SetCamera : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SetCamera";

  vehicle::ChaseCamera* chase_Camera = nullptr;
  vehicle::VehicleController* car_Controller = nullptr;
  // km/h
  float speed_Outside = 30;
  // metres
  float distance_Outside = 9;
  float height_Outside = 2.4f;
  // Values for a closer camera in town zones. Nothing applies them yet: entering or leaving a
  // zone leaves the camera as it is.
  float speed_Inside = 30;
  float distance_Inside = 3.8f;
  float height_Inside = 2;

  SetCamera();
  void Start() override;
};
