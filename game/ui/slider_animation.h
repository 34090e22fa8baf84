// Swings the slider on its own object from 0 to 1 and back, one sweep every animationDuration
// seconds of game time (it stands still in pause). Expects a slider ranging 0..1.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Slider;
}

class SliderAnimation : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SliderAnimation";

  // Seconds for one sweep from 0 to 1; 0 or less holds the slider at 1.
  float animationDuration = 2;

  void Start() override;
  void Update() override;

  static void reflect(engine::TypeBuilder<SliderAnimation>& t);

 private:
  engine::Slider* slider = nullptr;
  float animationStartTime = 0;
};
