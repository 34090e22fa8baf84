// Stand-ins for the splash, main menu and loading screens until their real managers exist, so
// that every scene change of the gameplay has somewhere to go.
//
//   PlaceholderSceneTimer  loads `nextScene` after `seconds` (game or real time)
//   PlaceholderMenu        play buttons: store the mode and go on to the loading scene
//   PlaceholderHideAfter   hides its object `seconds` of game time after each time it is shown
//                          (the gameplay's fare pop-up, until the timed-visibility helpers exist)
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

class PlaceholderSceneTimer : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PlaceholderSceneTimer";

  int nextScene = 3;
  float seconds = 2;
  // Real time goes on while the time scale is 0 (the splash is shown before anything sets it).
  bool realTime = true;

  PlaceholderSceneTimer();
  void Start() override;

  static void reflect(engine::TypeBuilder<PlaceholderSceneTimer>& t);

 private:
  engine::Routine goOn();
};

class PlaceholderMenu : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PlaceholderMenu";

  int loadingScene = 2;

  PlaceholderMenu();
  // Plays the stored mode.
  void Play();
  // 1 classic, 2 time; other values are refused with a warning.
  void PlayMode(int mode);

  static void reflect(engine::TypeBuilder<PlaceholderMenu>& t);
};

class PlaceholderHideAfter : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PlaceholderHideAfter";

  float seconds = 3;

  PlaceholderHideAfter();
  void OnEnable() override;
  void Hide();

  static void reflect(engine::TypeBuilder<PlaceholderHideAfter>& t);
};
