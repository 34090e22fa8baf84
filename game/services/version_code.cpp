/*
 * Turns method calls into analytics events whose names end in the app's version code. Start
 * initializes analytics and computes the code, then reports the launch; the event methods read the
 * code through v(), so a call made before Start sends a name ending in "_V0". First visits go
 * through once(), which keeps a flag in the preferences, while the other events go out on every
 * call.
 */
#include "game/services/version_code.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/core/keys.h"
#include "platform/analytics/analytics.h"
#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"

using analytics::Analytics;
using analytics::ProgressionStatus;
using engine::PreferenceStore;

VersionCode::VersionCode() {
  setHooks(kUpdate);
}

void VersionCode::Awake() {
  // The earlier object is remembered before instance is overwritten, since Start uses it to tell a
  // repeat from the run's first launch. One already destroyed is not kept, so this object then
  // counts the launch.
  if (instance && instance != this && !instance->destroyed()) previous_ = instance;
  instance = this;
}

void VersionCode::OnDestroy() {
  engine::releaseInstance(instance, this);
}

std::string VersionCode::suffix(float code) {
  char buf[32];
  // Seven significant digits hide float error from the multiplication in codeOf: the float just
  // below 13, about 12.999999, still prints as "13".
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(code));
  return buf;
}

float VersionCode::codeOf(const std::string& version) {
  double d = 0;
  auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), d);
  // The whole string has to parse: "1.2.3" stops at the second point, short of the end, an empty
  // string sets ec, and "inf" parses but is not finite, so each gives 0.
  if (ec != std::errc() || end != version.data() + version.size() || !std::isfinite(d)) {
    engine::log::warning("analytics: the app version \"" + version +
                         "\" is not a decimal number; the version code is 0");
    return 0;
  }
  // Rounded to float first, as the version code is a float: "1.05" -> 10.5.
  return static_cast<float>(d) * 10.0f;
}

void VersionCode::Start() {
  Analytics::get().Initialize();
  _CurrentVersionCode = codeOf(engine::Device::appVersion());
  // One launch per run: a copy made by a later visit of the splash counts none.
  if (previous_ && !previous_->destroyed()) return;
  int count = PreferenceStore::GetInt(keys::kPlayCount, keys::defaults::kPlayCount) + 1;
  // Stored before it is reported: a count of 4 becomes 5 and goes out as "count_5".
  PreferenceStore::SetInt(keys::kPlayCount, count);
  Splash(count);
}

void VersionCode::Update() {
  // Delivery of the queue; headless runs wait for an upload in flight.
  Analytics::get().pump(engine().time().realtimeSinceStartup(), engine::Device::headless());
}

// The key stays the same across versions though the event name does not, so a player who sent
// "Mode_V13" does not send "Mode_V14" after an update.
void VersionCode::once(const char* key, const std::string& event) {
  if (PreferenceStore::GetInt(key) != 0) return;
  // Set before sending, so a run cut off between the two steps loses the event instead of
  // repeating it.
  PreferenceStore::SetInt(key, 1);
  Analytics::get().NewDesignEvent(event);
}

void VersionCode::Splash(int count) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Complete, "Splash_V" + v(),
                                       "count_" + std::to_string(count));
}
void VersionCode::ModeScreen() {
  once(keys::kModeScreen, "Mode_V" + v());
}
void VersionCode::MainMenu() {
  once(keys::kMainScreen, "MainMenu_V" + v());
}
void VersionCode::GamePlayStart() {
  once(keys::kGamePlayStart, "GamePlayStart_V" + v());
}
void VersionCode::LevelScreen() {
  once(keys::kLevelScreen, "Level_V" + v());
}
void VersionCode::Play() {
  once(keys::kGerageScreen, "Gerage_V" + v());
}
void VersionCode::ClassicLevelStart(int level) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Start, "GameStart_V" + v(),
                                       "Level_" + std::to_string(level));
}
void VersionCode::ClassicLevelEnd(int level) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Complete, "GameEnd_V" + v(),
                                       "Level_" + std::to_string(level));
}
// Differs from ClassicLevelStart only in the first name: level 3 at code 13 gives
// "GameStartTime_V13" here and "GameStart_V13" there, both with "Level_3".
void VersionCode::TimeLevelStart(int level) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Start, "GameStartTime_V" + v(),
                                       "Level_" + std::to_string(level));
}
void VersionCode::TimeLevelEnd(int level) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Complete, "GameEndTime_V" + v(),
                                       "Level_" + std::to_string(level));
}
void VersionCode::Endless(int count) {
  Analytics::get().NewProgressionEvent(ProgressionStatus::Complete, "Endless_V" + v(),
                                       "Count_" + std::to_string(count));
}
void VersionCode::Restart() {
  Analytics::get().NewDesignEvent("Restart_V" + v());
}
void VersionCode::Home() {
  Analytics::get().NewDesignEvent("Home_V" + v());
}
void VersionCode::Pause() {
  Analytics::get().NewDesignEvent("Pause_V" + v());
}
void VersionCode::Setting() {
  Analytics::get().NewDesignEvent("Setting_V" + v());
}
void VersionCode::Store() {
  Analytics::get().NewDesignEvent("Store_V" + v());
}
void VersionCode::rateUs() {
  Analytics::get().NewDesignEvent("rateUs_V" + v());
}
void VersionCode::Exit() {
  Analytics::get().NewDesignEvent("Exit_V" + v());
}

void VersionCode::reflect(engine::TypeBuilder<VersionCode>& t) {
  using V = VersionCode;
  // The strings are registered separately from the C++ names, so renaming a method does not rename
  // its op.
  t.field("_CurrentVersionCode", &V::_CurrentVersionCode)
      .op("Splash", &V::Splash)
      .op("ModeScreen", &V::ModeScreen)
      .op("MainMenu", &V::MainMenu)
      .op("GamePlayStart", &V::GamePlayStart)
      .op("LevelScreen", &V::LevelScreen)
      .op("Play", &V::Play)
      .op("ClassicLevelStart", &V::ClassicLevelStart)
      .op("ClassicLevelEnd", &V::ClassicLevelEnd)
      .op("TimeLevelStart", &V::TimeLevelStart)
      .op("TimeLevelEnd", &V::TimeLevelEnd)
      .op("Endless", &V::Endless)
      .op("Restart", &V::Restart)
      .op("Home", &V::Home)
      .op("Pause", &V::Pause)
      .op("Setting", &V::Setting)
      .op("Store", &V::Store)
      .op("rateUs", &V::rateUs)
      .op("Exit", &V::Exit);
}

static engine::TypeRegistrar<VersionCode> regVersionCode("VersionCode", &VersionCode::reflect);
