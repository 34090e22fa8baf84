// Shared set-up for the tween tests: a manager driven the way the engine drives it, one
// frame at a time (clocks set, game code runs, then update()).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tween/tween.h"

namespace tween_test {

class TweenFixture : public ::testing::Test {
 protected:
  // Starts a frame: the clocks move on by dt real seconds, game time by dt × timeScale.
  void beginFrame(double dt, double timeScale = 1) {
    game += dt * timeScale;
    real += dt;
    tw.setTime(game, real);
  }
  void frame(double dt, double timeScale = 1) {
    beginFrame(dt, timeScale);
    tw.update();
  }
  // Runs 60 fps frames until real time reaches `until`.
  void runUntil(double until, double timeScale = 1) {
    while (real < until - 1e-9) frame(1.0 / 60, timeScale);
  }

  tween::Tween floatTween(float& v, float end, float duration) {
    return tw.to([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
  }
  // A callback that records its name and the game time it ran at.
  tween::Function<void()> note(std::string name) {
    return [this, name] { events.push_back(name); };
  }

  tween::TweenManager tw;
  double game = 0, real = 0;
  std::vector<std::string> events;
};

}  // namespace tween_test
