/*
 * Copies the controller's braking state onto the Flares object in FixedUpdate, and does nothing
 * while either reference is missing.
 */
#include "game/vehicle/brake_flares.h"

#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/vehicle/vehicle_controller.h"

BrakeFlares::BrakeFlares() {
  setHooks(kFixed);
}

void BrakeFlares::FixedUpdate() {
  if (!controller || !Flares) return;
  bool braking = controller->brakeInput() > 0;
  // Acts on a change only, so a held brake causes no repeated setActive calls.
  if (Flares->activeSelf() != braking) Flares->setActive(braking);
}

static engine::TypeRegistrar<BrakeFlares> regBrakeFlares("BrakeFlares", [](auto& t) {
  t.field("controller", &BrakeFlares::controller).field("Flares", &BrakeFlares::Flares);
});
