// Exhaust smoke that gets denser and faster with speed: 15 + 1.3 v particles per second and a
// speed multiplier of 1 + 0.08 v at v km/h. Not clamped: faster than 50 km/h it keeps growing.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class ParticleSystem;
}
namespace vehicle {
class VehicleController;
}

class TruckSmokeParticle : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TruckSmokeParticle";

  vehicle::VehicleController* truckController = nullptr;
  // The exhaust smoke.
  engine::ParticleSystem* ps = nullptr;

  TruckSmokeParticle();
  void Start() override;
  void Update() override;

  // Unclamped.
  static float Lerp(float a, float b, float t);
  static float InvLerp(float a, float b, float v);
  static float Remap(float iMin, float iMax, float oMin, float oMax, float v);

  static void reflect(engine::TypeBuilder<TruckSmokeParticle>& t);

 private:
  // Where the speed multiplier lives (the smoke's velocity-over-lifetime settings), cached
  // when the component first becomes active.
  engine::ParticleSystem* s = nullptr;
};
