// The chase camera: a rig that follows a vehicle smoothly, `distance` behind it and `height`
// above it, looking at it, with a field of view that widens with speed.
//
// Put it on a root object of its own (not under the vehicle). The camera it drives is a child of
// the rig at local pose zero: while the rig is enabled the camera sees what the rig sees. While
// it is disabled the rig stands still and the camera can be moved or tweened anywhere; tweening
// the camera's local pose back to zero (and enabling the rig) returns to the chase view.
#pragma once

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace vehicle {

class VehicleController;

class ChaseCamera : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ChaseCamera";
  ChaseCamera();

  // What it follows; when unset, the first VehicleController in the scene.
  engine::GameObject* target = nullptr;
  // The camera it drives; when unset, one is made as the child "ChaseCam".
  engine::Camera* camera = nullptr;
  float distance = 6;    // metres behind the target, along the ground
  float height = 2;      // metres above the target's origin
  float lookHeight = 1;  // the point looked at, above the target's origin
  // How fast the rig closes on where it should be (per second; higher is stiffer).
  float positionDamping = 6;
  float heightDamping = 4;
  float rotationDamping = 3;
  // Field of view from standing still to the vehicle's top speed.
  float minFieldOfView = 55;
  float maxFieldOfView = 68;
  float fieldOfViewDamping = 2;

  // Puts the rig where it should be now, without smoothing.
  void snap();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  engine::GameObject* followed();
  void follow(float dt, bool immediate);
  float yaw_ = 0;
  bool placed_ = false;
};

}  // namespace vehicle
