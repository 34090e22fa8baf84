// Panels that show or hide themselves on timers:
//   DisableMe             hides `panel` `time` seconds of game time after each enabling (a pop-up
//                         shown again waits its full time again)
//   EnableChildWithDelay  once per life: hides its first child, shows it after `delay` seconds
//                         of real time, hides it again 2 s later (runs while paused)
//   FirstTimeDisable      shows its own object when it starts
#pragma once

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

class DisableMe : public engine::Component {
 public:
  static constexpr const char* kTypeName = "DisableMe";
  static inline DisableMe* instance = nullptr;
  engine::GameObject* panel = nullptr;
  float time = 0;
  DisableMe();
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void killMe();
};

class EnableChildWithDelay : public engine::Component {
 public:
  static constexpr const char* kTypeName = "EnableChildWithDelay";
  static constexpr float kShownSeconds = 2;
  float delay = 0;
  EnableChildWithDelay();
  void Start() override;
  void EnableChild();
  void DisableAgain();

 private:
  engine::GameObject* child() const;
};

class FirstTimeDisable : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FirstTimeDisable";
  static inline FirstTimeDisable* instance = nullptr;
  FirstTimeDisable();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void SetObject();
};
