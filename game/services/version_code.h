// The game-progression analytics funnel: a launch counter, one-time events for the first visit
// of each main screen, the start and completion of every level in both modes, and a design
// event for a few menu and gameplay actions. Every event name carries the app's version code
// (1.3 -> "13", 1.05 -> "10.5"). Events go to platform/analytics, which keeps them durable.
//
// Sits in the splash scene on an object that survives scene changes; reached through
// VersionCode::instance (null in scenes started without the splash).
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

class VersionCode : public engine::Component {
 public:
  static constexpr const char* kTypeName = "VersionCode";

  static inline VersionCode* instance = nullptr;

  float _CurrentVersionCode = 0;

  VersionCode();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Splash(int count);
  void ModeScreen();
  void MainMenu();
  void GamePlayStart();
  void LevelScreen();
  void Play();
  void ClassicLevelStart(int level);
  void ClassicLevelEnd(int level);
  void TimeLevelStart(int level);
  void TimeLevelEnd(int level);
  void Endless(int count);
  void Restart();
  void Home();
  void Pause();
  void Setting();
  void Store();
  void rateUs();
  void Exit();

  // "13" for 13, "10.5" for 10.5: general format, up to 7 significant digits, no trailing zeros.
  static std::string suffix(float versionCode);
  // The version string as a decimal number times ten ("1.3" -> 13); 0 with a warning when the
  // string is not a decimal number.
  static float codeOf(const std::string& version);

  static void reflect(engine::TypeBuilder<VersionCode>& t);

 private:
  std::string v() const { return suffix(_CurrentVersionCode); }
  void once(const char* key, const std::string& event);
  // The funnel made earlier in this run, when the splash is visited again.
  VersionCode* previous_ = nullptr;
};
