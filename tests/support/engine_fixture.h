// Shared test fixture: a headless engine on the virtual clock, with frames of a fixed length.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  // Runs whole frames of `dt` seconds until `seconds` of real time have passed.
  void runFor(double seconds, double dt = 1.0 / 60.0);
  void runFrames(int n, double dt = 1.0 / 60.0);

  std::unique_ptr<engine::Engine> engine_;
  engine::LogCapture log_;
};

}  // namespace testing_support
