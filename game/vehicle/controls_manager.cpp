/*
 * Switches the driving controls between steering wheel and arrows, keeping three things in step:
 * the vehicle package's control mode, the highlight objects and the stored preference. Start
 * passes the stored number through SetControls, the same path a new choice takes, so loading a
 * valid choice also writes it back.
 */
#include "game/vehicle/controls_manager.h"

#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {
void show(engine::GameObject* obj, bool shown) {
  // An unassigned highlight is skipped, so the mode and the preference are still applied without
  // it.
  if (obj) obj->setActive(shown);
}
}  // namespace

ControlsManager::ControlsManager() {
  setHooks(0);
}

void ControlsManager::Start() {
  SetControls(engine::PreferenceStore::GetInt(_CURRENT_CHOICE_PP, keys::defaults::kCurrentChoice));
}

void ControlsManager::SetControls(int choice) {
  // Both go off before the choice is examined, so at most one highlight is lit afterwards.
  show(Arrows_Selected, false);
  show(Steering_Selected, false);
  if (choice == kArrows) {
    vehicle::VehicleController::controlMode = vehicle::kButtons;
    show(Arrows_Selected, true);
    engine::PreferenceStore::SetInt(_CURRENT_CHOICE_PP, kArrows);
  } else if (choice == kSteeringWheel) {
    vehicle::VehicleController::controlMode = vehicle::kSteeringWheel;
    show(Steering_Selected, true);
    engine::PreferenceStore::SetInt(_CURRENT_CHOICE_PP, kSteeringWheel);
  }
}

static engine::TypeRegistrar<ControlsManager> regControlsManager("ControlsManager", [](auto& t) {
  t.staticField("_CURRENT_CHOICE_PP", &ControlsManager::_CURRENT_CHOICE_PP)
      .field("Arrows_Selected", &ControlsManager::Arrows_Selected)
      .field("Steering_Selected", &ControlsManager::Steering_Selected)
      .op("SetControls", &ControlsManager::SetControls);
});
