#include "game/services/version_code.h"

#include <string>

#include "platform/base/log.h"
#include "platform/engine/registry.h"

namespace {
void event(const std::string& name) {
  engine::log::debug("VersionCode: " + name);
}
}  // namespace

void VersionCode::Awake() {
  instance = this;
}
void VersionCode::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void VersionCode::GamePlayStart() {
  event("GamePlayStart");
}
void VersionCode::ClassicLevelStart(int level) {
  event("ClassicLevelStart " + std::to_string(level));
}
void VersionCode::TimeLevelStart(int level) {
  event("TimeLevelStart " + std::to_string(level));
}
void VersionCode::ClassicLevelEnd(int level) {
  event("ClassicLevelEnd " + std::to_string(level));
}
void VersionCode::TimeLevelEnd(int level) {
  event("TimeLevelEnd " + std::to_string(level));
}
void VersionCode::Pause() {
  event("Pause");
}
void VersionCode::Home() {
  event("Home");
}
void VersionCode::Restart() {
  event("Restart");
}
void VersionCode::rateUs() {
  event("rateUs");
}

void VersionCode::MainMenu() {
  event("MainMenu");
}
void VersionCode::Play() {
  event("Play");
}
void VersionCode::ModeScreen() {
  event("ModeScreen");
}
void VersionCode::LevelScreen() {
  event("LevelScreen");
}
void VersionCode::Setting() {
  event("Setting");
}
void VersionCode::Store() {
  event("Store");
}
void VersionCode::Exit() {
  event("Exit");
}

static engine::TypeRegistrar<VersionCode> regVersionCode("VersionCode", [](auto& t) {
  t.op("GamePlayStart", &VersionCode::GamePlayStart)
      .op("ClassicLevelStart", &VersionCode::ClassicLevelStart)
      .op("TimeLevelStart", &VersionCode::TimeLevelStart)
      .op("ClassicLevelEnd", &VersionCode::ClassicLevelEnd)
      .op("TimeLevelEnd", &VersionCode::TimeLevelEnd)
      .op("Pause", &VersionCode::Pause)
      .op("Home", &VersionCode::Home)
      .op("Restart", &VersionCode::Restart)
      .op("rateUs", &VersionCode::rateUs)
      .op("MainMenu", &VersionCode::MainMenu)
      .op("Play", &VersionCode::Play)
      .op("ModeScreen", &VersionCode::ModeScreen)
      .op("LevelScreen", &VersionCode::LevelScreen)
      .op("Setting", &VersionCode::Setting)
      .op("Store", &VersionCode::Store)
      .op("Exit", &VersionCode::Exit);
});
