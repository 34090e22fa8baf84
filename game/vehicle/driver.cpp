#include "game/vehicle/driver.h"

#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
constexpr float kDeadZone = 0.1f;
constexpr float kHandRate = 5;      // per second
constexpr float kWheelRate = 2.5f;  // half the hands' rate: the wheel lags the hands a little
constexpr int kFrameRateCap = 60;

void blend(engine::Rig* rig, float target, float k) {
  if (rig) rig->setWeight(rig->weight() + (target - rig->weight()) * k);
}
}  // namespace

Driver::Driver() {
  setHooks(kLate);
  // Its 60 fps is the default the level manager's device rule overrules (30 on small devices):
  // start before it.
  setStartOrder(-1);
}

void Driver::Awake() {
  // The smoothing starts from where the wheel stands in the scene, not from zero (which would
  // swing it upright and back at every level start). Each axis is taken within half a turn of
  // the centre angles, since the angles blend as plain numbers.
  if (SteeringWheel) {
    engine::Vec3 own = SteeringWheel->transform().localEulerAngles();
    auto near = [](float a, float centre) {
      while (a - centre > 180) a -= 360;
      while (a - centre < -180) a += 360;
      return a;
    };
    currentEulerAngles = {near(own.x, targetEulerAngles_Center.x),
                          near(own.y, targetEulerAngles_Center.y),
                          near(own.z, targetEulerAngles_Center.z)};
  }
}

void Driver::Start() {
  engine().time().setTargetFrameRate(kFrameRateCap);
}

void Driver::LateUpdate() {
  if (!vehicle_Controller) return;
  float dt = engine().time().deltaTime();
  float k = engine::clamp01(dt * kHandRate);
  float s = vehicle_Controller->steerInput();
  steeringAngle = s;

  engine::Vec3 target;
  if (s > kDeadZone) {
    blend(Right_Rig, s, k);
    blend(Left_Rig, 0, k);
    blend(Center_Rig, 0, k);
    target = targetEulerAngles_Right;
  } else if (s < -kDeadZone) {
    blend(Left_Rig, -s, k);
    blend(Right_Rig, 0, k);
    blend(Center_Rig, 0, k);
    target = targetEulerAngles_Left;
  } else {
    blend(Left_Rig, 0, k);
    blend(Right_Rig, 0, k);
    blend(Center_Rig, 1, k);
    target = targetEulerAngles_Center;
  }

  // Plain per-axis numbers, no wrapping at 360: the wheel never spins the short way through 0.
  float w = engine::clamp01(dt * kWheelRate);
  currentEulerAngles = currentEulerAngles + (target - currentEulerAngles) * w;
  if (SteeringWheel) SteeringWheel->transform().setLocalEulerAngles(currentEulerAngles);
}

static engine::TypeRegistrar<Driver> regDriver("Driver", [](auto& t) {
  t.field("steeringAngle", &Driver::steeringAngle)
      .field("vehicle_Controller", &Driver::vehicle_Controller)
      .field("Right_Rig", &Driver::Right_Rig)
      .field("Left_Rig", &Driver::Left_Rig)
      .field("Center_Rig", &Driver::Center_Rig)
      .field("SteeringWheel", &Driver::SteeringWheel)
      .field("targetEulerAngles_Right", &Driver::targetEulerAngles_Right)
      .field("targetEulerAngles_Left", &Driver::targetEulerAngles_Left)
      .field("targetEulerAngles_Center", &Driver::targetEulerAngles_Center)
      .field("currentEulerAngles", &Driver::currentEulerAngles);
});
