// The engine's clocks. Game time is scaled by the time scale (>= 0); real time is unscaled since
// start. Inside FixedUpdate, time() reads the fixed-step clock, so per-step code sees time move
// in steps of fixedDeltaTime.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr double kFixedDeltaTime = 0.02;
  // At most this many physics steps run in one frame; the rest is carried to later frames so
  // that a hitch loses no simulated time.
  static constexpr int kMaxStepsPerFrame = 8;

  double time() const { return inFixedStep_ ? fixedTime_ : gameTime_; }
  double gameTime() const { return gameTime_; }
  double fixedTime() const { return fixedTime_; }
  double realtimeSinceStartup() const { return realTime_; }
  float deltaTime() const {
    return inFixedStep_ ? static_cast<float>(kFixedDeltaTime) : deltaTime_;
  }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float smoothDeltaTime() const { return smoothDeltaTime_; }
  float fixedDeltaTime() const { return static_cast<float>(kFixedDeltaTime); }
  float timeScale() const { return timeScale_; }
  // Negative values and NaN are treated as 0; values above kMaxTimeScale (infinity included)
  // as kMaxTimeScale, since an endless scale would leave game time endless for good.
  void setTimeScale(float s);
  static constexpr float kMaxTimeScale = 100;
  // Frames per second the main loop aims for; <= 0 means no cap (the headless runner then
  // steps at 60).
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  std::uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

 private:
  friend class Engine;
  double gameTime_ = 0;
  double fixedTime_ = 0;
  double realTime_ = 0;
  double accumulator_ = 0;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float smoothDeltaTime_ = 1.0f / 60.0f;
  float timeScale_ = 1;
  int targetFrameRate_ = -1;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
