/*
 * On start, launches tweens that carry the chase camera's distance and height and the vehicle's
 * top speed to the Outside settings. Camera and vehicle are handled independently: if one is
 * missing, that is logged and the other still gets its values.
 */
#include "game/vehicle/set_camera.h"

#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/tweens.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
// The prefab's top speed is eased to this first, then to speed_Outside.
constexpr float kStartTopSpeed = 30;
}  // namespace

SetCamera::SetCamera() {
  setHooks(0);
}

void SetCamera::Start() {
  if (chase_Camera) {
    vehicle::ChaseCamera* cam = chase_Camera;
    // The lambdas capture the local pointer rather than this, so the tween keeps writing to the
    // camera found here even if chase_Camera is reassigned later. That camera has to outlive the
    // tween's writes.
    engine::tw::value(
        *this, [cam] { return cam->distance; }, [cam](float v) { cam->distance = v; },
        distance_Outside, 1);
    engine::tw::value(
        *this, [cam] { return cam->height; }, [cam](float v) { cam->height = v; }, height_Outside,
        1);
  } else {
    engine::log::warning("SetCamera on " + gameObject().path() + ": no chase_Camera to set");
  }

  if (car_Controller) {
    vehicle::VehicleController* car = car_Controller;
    // Both speed tweens share this getter and setter, so they read and write the same topSpeed.
    auto get = [car] { return car->topSpeed; };
    auto set = [car](float v) { car->topSpeed = v; };
    // Three writes to one value; with the default speed_Outside (30) they agree. Whatever the
    // setting, the 2 s tween ends on speed_Outside.
    engine::tw::value(*this, get, set, kStartTopSpeed, 1);
    // Applied directly, without waiting for a tween to arrive there.
    car->topSpeed = speed_Outside;
    engine::tw::value(*this, get, set, speed_Outside, 2);
  } else {
    engine::log::warning("SetCamera on " + gameObject().path() + ": no car_Controller to set");
  }
}

static engine::TypeRegistrar<SetCamera> regSetCamera("SetCamera", [](auto& t) {
  t.field("chase_Camera", &SetCamera::chase_Camera)
      .field("car_Controller", &SetCamera::car_Controller)
      .field("speed_Outside", &SetCamera::speed_Outside)
      .field("distance_Outside", &SetCamera::distance_Outside)
      .field("height_Outside", &SetCamera::height_Outside)
      .field("speed_Inside", &SetCamera::speed_Inside)
      .field("distance_Inside", &SetCamera::distance_Inside)
      .field("height_Inside", &SetCamera::height_Inside);
});
