/*
 * Polls a slider in LateUpdate and writes its rounded value to a text, touching the text only when
 * the digits differ.
 */
#include "game/ui/slider_value_text.h"

#include <cmath>
#include <string>

#include "platform/engine/ui.h"

SliderValueText::SliderValueText() {
  setHooks(kLate);
}

void SliderValueText::LateUpdate() {
  if (!slider || !valueText) return;
  // lround takes halves away from zero: 2.5 shows "3" and -2.5 shows "-3".
  std::string shown = std::to_string(static_cast<long long>(std::lround(slider->value())));
  if (valueText->text != shown) valueText->text = shown;
}

void SliderValueText::reflect(engine::TypeBuilder<SliderValueText>& t) {
  t.field("slider", &SliderValueText::slider).field("valueText", &SliderValueText::valueText);
}

static engine::TypeRegistrar<SliderValueText> regSliderValueText("SliderValueText",
                                                                 &SliderValueText::reflect);
