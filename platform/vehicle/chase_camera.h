// The chase camera: a rig that follows a vehicle smoothly, `distance` behind it and `height`
// above it, looking at it, with a field of view that widens with speed. It keeps a clear line
// to the vehicle: a sphere cast from the point it looks at out to where it wants to be pulls it
// in front of a wall or a tree at once, and it eases back out when the way is clear again.
//
// Put it on a root object of its own (not under the vehicle). The camera it drives is a child of
// the rig at local pose zero: while the rig is enabled the camera sees what the rig sees. While
// it is disabled the rig stands still and the camera can be moved or tweened anywhere; tweening
// the camera's local pose back to zero (and enabling the rig) returns to the chase view.
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/engine/component.h"

namespace engine {
class Camera;
class Collider;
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
  // The clear line: the camera is kept this far (m) from anything solid between it and the
  // vehicle, on these layers. Triggers and the vehicle's own body (with whoever rides in it)
  // never block it. `collisionLayers` is a bit mask of layers (-1: every layer).
  float collisionRadius = 0.4f;
  int collisionLayers = -1;
  // How fast it eases back out once the way clears (per second).
  float returnDamping = 2.5f;
  // Something close behind: anything on `behindLayers` (a bit mask; 0: never) in the stretch
  // of road between the vehicle's rear and the camera's follow distance, `behindWidth` wide
  // and `behindHeight` high. The clear line does not look at these layers (a car waiting
  // behind would pull the camera into the cab); instead the camera closes to `closeDistance`
  // and rises `closeClearance` above the top of what is behind (at least to `closeHeight`),
  // looking `closeLookAhead` past the vehicle, so that it looks down over the vehicle behind
  // at the vehicle and the road ahead.
  int behindLayers = 0;
  float behindWidth = 4;
  float behindHeight = 4;
  float closeDistance = 5.5f;
  float closeHeight = 4.5f;
  float closeClearance = 3.9f;
  float closeLookAhead = 5;
  // How fast it rises into that view, and how fast it settles back once the road behind is
  // clear (per second).
  float closeRiseDamping = 3;
  float closeReturnDamping = 1;

  // Share of the follow distance the camera keeps now: 1 on an open road, less while something
  // stands between it and the vehicle.
  float clearShare() const { return share_; }
  // How far it has risen into the view over something close behind: 0 on an open road, 1
  // all the way.
  float closeShare() const { return close_; }

  // Puts the rig where it should be now, without smoothing.
  void snap();

  // Hands the view back from wherever the camera stands now (a cut-away view the camera was
  // tweened to while the rig was disabled). From this call the camera's world pose and field of
  // view are blended from that pose (share 0) to the chase view (share 1) by setReturnShare,
  // which the caller drives (a tween), in world space whatever the rig does meanwhile; on the
  // way it keeps looking at the vehicle. At share 1 the hand-back ends with the camera at local
  // pose zero under the rig.
  void beginReturn();
  void setReturnShare(float share);
  bool returning() const { return returning_; }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void describe(nlohmann::json& j) const override;

 private:
  engine::GameObject* followed();
  void follow(float dt, bool immediate);
  float clearLine(engine::GameObject& target, engine::Vec3 pivot, engine::Vec3 want);
  // The top of what is close behind, above the target's origin; below 0 when nothing is.
  float topBehind(engine::GameObject& target, engine::Vec3 back);
  float yaw_ = 0;
  bool placed_ = false;
  engine::Vec3 free_{};  // where it would be with nothing in the way (smoothed)
  float share_ = 1;
  float close_ = 0;
  bool returning_ = false;
  float returnShare_ = 0;
  engine::Vec3 fromPos_{};
  engine::Quat fromRot_{};
  float fromFov_ = 60;
  float fov_ = 60;  // the chase view's own field of view while the camera is handed back
  float closeTop_ = 0;  // the top of what is behind (smoothed), above the target's origin
  engine::Vec3 lastTarget_{};
  // Further than this in one frame, the target was put there, not driven.
  static constexpr float kJumpMetres = 10;
  std::vector<engine::Collider*> behind_;
};

}  // namespace vehicle
