// Lights the brake lights while the player brakes (brake input above 0), checked every
// physics step.
#pragma once

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}
namespace vehicle {
class VehicleController;
}

class BrakeFlares : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BrakeFlares";

  vehicle::VehicleController* controller = nullptr;
  // The lit brake lights.
  engine::GameObject* Flares = nullptr;

  BrakeFlares();
  void FixedUpdate() override;
};
