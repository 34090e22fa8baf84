// The game-progression analytics funnel: level starts and ends per mode and a few gameplay
// actions. Reached through VersionCode::instance (null in scenes started without the splash).
//
// Not connected to an analytics service yet: every event only logs its name.
#pragma once

#include "platform/engine/component.h"

class VersionCode : public engine::Component {
 public:
  static constexpr const char* kTypeName = "VersionCode";

  static inline VersionCode* instance = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void GamePlayStart();
  void ClassicLevelStart(int level);
  void TimeLevelStart(int level);
  void ClassicLevelEnd(int level);
  void TimeLevelEnd(int level);
  void Pause();
  void Home();
  void Restart();
  void rateUs();
  // The menu's screens (each sent once per installation once the funnel is wired in).
  void MainMenu();
  void Play();
  void ModeScreen();
  void LevelScreen();
  void Setting();
  void Store();
  void Exit();
};
