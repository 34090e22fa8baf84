// Shows a slider's value beside it, as a whole number, whenever it changes (however it was
// moved: a drag, keys, a pad or the code restoring a saved value).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class SliderValueText : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SliderValueText";
  engine::Slider* slider = nullptr;
  engine::Text* valueText = nullptr;

  SliderValueText();
  void LateUpdate() override;
  static void reflect(engine::TypeBuilder<SliderValueText>& t);
};
