/*
 * Each frame turns the vehicle's speed into two smoke settings, emission rate and speed
 * multiplier. Both use the same linear remap: InvLerp finds where the speed lies in the input
 * range, and Lerp places that fraction in the output range.
 */
#include "game/vehicle/truck_smoke_particle.h"

#include "platform/engine/render.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
// The smoke's look at standstill and at 50 km/h; the lines carry on beyond.
constexpr float kSlowKmh = 0, kFastKmh = 50;
constexpr float kRateSlow = 15, kRateFast = 80;
constexpr float kSpeedSlow = 1, kSpeedFast = 5;
}  // namespace

TruckSmokeParticle::TruckSmokeParticle() {
  setHooks(kUpdate);
}

float TruckSmokeParticle::Lerp(float a, float b, float t) {
  return b * t + (1 - t) * a;
}
float TruckSmokeParticle::InvLerp(float a, float b, float v) {
  // a and b must differ, since their difference is the divisor; the caller here uses 0 and 50.
  return (v - a) / (b - a);
}
float TruckSmokeParticle::Remap(float iMin, float iMax, float oMin, float oMax, float v) {
  return Lerp(oMin, oMax, InvLerp(iMin, iMax, v));
}

void TruckSmokeParticle::Start() {
  s = ps;
}

void TruckSmokeParticle::Update() {
  if (!truckController || !ps || !s) return;
  float v = truckController->speedKmh();
  // At 25 km/h the fraction is 0.5, giving a rate of 47.5 and a multiplier of 3; at 100 km/h it is
  // 2, giving 145 and 9.
  ps->rateOverTime = Remap(kSlowKmh, kFastKmh, kRateSlow, kRateFast, v);
  s->speedMultiplier = Remap(kSlowKmh, kFastKmh, kSpeedSlow, kSpeedFast, v);
}

// A static member instead of a lambda at the registrar, because s is private and only the class
// itself can name it.
void TruckSmokeParticle::reflect(engine::TypeBuilder<TruckSmokeParticle>& t) {
  t.field("truckController", &TruckSmokeParticle::truckController)
      .field("ps", &TruckSmokeParticle::ps)
      .field("s", &TruckSmokeParticle::s);
}

static engine::TypeRegistrar<TruckSmokeParticle> regTruckSmokeParticle(
    "TruckSmokeParticle", &TruckSmokeParticle::reflect);
