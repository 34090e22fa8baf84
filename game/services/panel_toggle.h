// Shows and hides its own object from a button (the services' panels in the main menu: store,
// daily rewards, prize wheel). Show hides, then shows, so the panel's start-up work runs again.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

class PanelToggle : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PanelToggle";
  PanelToggle();
  void Show();
  void Hide();
  static void reflect(engine::TypeBuilder<PanelToggle>& t);
};

// Keeps `content` shown exactly while `target` is shown in the hierarchy and none of `unless`
// is (the services' buttons that belong on the main menu's main panel, under its pop-ups).
class ShowWith : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ShowWith";
  engine::GameObject* target = nullptr;
  engine::GameObject* content = nullptr;
  std::vector<engine::GameObject*> unless;
  ShowWith();
  void Start() override;
  void LateUpdate() override;
  static void reflect(engine::TypeBuilder<ShowWith>& t);
};
