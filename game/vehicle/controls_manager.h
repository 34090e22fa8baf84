// The player's choice of on-screen driving controls: applied to the vehicle package, saved
// under "CurrentChoice" (1 steering wheel, 2 arrow buttons; 2 for a new player) and shown by a
// highlight on the chosen option.
#pragma once

#include <string>

#include "game/core/keys.h"
#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

class ControlsManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ControlsManager";

  static inline std::string _CURRENT_CHOICE_PP = keys::kCurrentChoice;
  static constexpr int kSteeringWheel = 1;
  static constexpr int kArrows = 2;

  engine::GameObject* Arrows_Selected = nullptr;
  engine::GameObject* Steering_Selected = nullptr;

  ControlsManager();
  // Applies the stored choice.
  void Start() override;
  // 1 steering wheel, 2 arrows. Any other value only hides both highlights; the package's
  // mode and the stored choice stay as they were.
  void SetControls(int choice);
};
