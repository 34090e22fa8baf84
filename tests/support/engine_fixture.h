// Shared test fixture: a headless engine on the virtual clock, with frames of a fixed length.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/base/log.h"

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

// A content root in a fresh temporary folder, for tests that load scene files. The previous
// content root comes back when it goes away, and the folder is removed.
class TempContent {
 public:
  TempContent();
  ~TempContent();
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  // Writes `text` to `relPath` below the root (making folders as needed); returns the full path.
  std::string write(const std::string& relPath, const std::string& text) const;
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::string previousRoot_;
};

// Makes build index N load "scenes/N.json" below the content root; a failed load reports every
// error of the file, one per line.
void installNumberedScenes(engine::Engine& engine);

}  // namespace testing_support
