// Fixture for the game's component tests: a headless engine on the virtual clock with a fresh
// in-memory preference store, no device overrides and an empty audio history.
#pragma once

#include <string>

#include "platform/engine/audio.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "tests/support/engine_fixture.h"

namespace game_testing {

class GameTest : public testing_support::EngineTest {
 protected:
  GameTest() {
    engine::PreferenceStore::use(nullptr);  // the next use opens a fresh in-memory store
    engine::Device::reset();
    engine::clearAudioHistory();
    engine::AudioListener::setVolume(1);
  }
  ~GameTest() override {
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }

  engine::GameObject* make(const std::string& name) { return engine_->createObject(name); }

  // Whether a warning naming `needle` was logged.
  bool warned(const std::string& needle) const {
    return log_.contains(needle, engine::LogLevel::Warning);
  }
};

}  // namespace game_testing
