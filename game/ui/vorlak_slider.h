// Sweeps the slider on its own object between minValue and maxValue at movementSpeed slider
// units per second of game time, turning round at each bound.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Slider;
}

class VorlakSlider : public engine::Component {
 public:
  static constexpr const char* kTypeName = "VorlakSlider";

  float minValue = 0;
  float maxValue = 100;
  float movementSpeed = 1;

  void Start() override;
  void Update() override;

  bool movingRight() const { return isMovingRight; }
  static void reflect(engine::TypeBuilder<VorlakSlider>& t);

 private:
  engine::Slider* slider = nullptr;
  bool isMovingRight = true;
};
