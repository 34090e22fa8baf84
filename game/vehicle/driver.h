// The seated driver: three rig layers (right hand, left hand, both hands centred) follow the
// steering input at rate 5 per second, and the steering wheel turns toward its preset angles at
// half that rate. A dead zone of +-0.1 around straight ahead brings in the centred pose. Also
// caps the frame rate at 60 when it first becomes active.
#pragma once

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace engine {
class GameObject;
class Rig;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

class Driver : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Driver";

  // The steering input read in the latest frame.
  float steeringAngle = 0;
  vehicle::VehicleController* vehicle_Controller = nullptr;
  engine::Rig* Right_Rig = nullptr;
  engine::Rig* Left_Rig = nullptr;
  engine::Rig* Center_Rig = nullptr;
  engine::GameObject* SteeringWheel = nullptr;
  // The wheel's local Euler angles (degrees) for each pose. Blended per axis as plain numbers,
  // without wrapping at 360.
  engine::Vec3 targetEulerAngles_Right{};
  engine::Vec3 targetEulerAngles_Left{};
  engine::Vec3 targetEulerAngles_Center{};
  engine::Vec3 currentEulerAngles{};

  Driver();
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
};
