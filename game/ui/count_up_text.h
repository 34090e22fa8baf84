// Counts a label from startValue to endValue over `duration` seconds of game time (it stands
// still in pause). The fare bargaining sets endValue to the agreed price and calls StartCount.
// Once the duration is over the label keeps showing the rounded end value.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Text;
}

class CountUpText : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CountUpText";

  engine::Text* targetText = nullptr;
  // Seconds; 0 or less shows the end value at once.
  float duration = 1;
  float startValue = 0;
  float endValue = 100;
  bool startCount = false;

  void StartCount();
  void Update() override;

  float value() const { return currentValue; }
  static void reflect(engine::TypeBuilder<CountUpText>& t);

 private:
  float currentValue = 0;
  float animationStartTime = 0;
};
