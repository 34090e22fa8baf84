#include "game/ui/count_up_text.h"

#include "game/ui/number_format.h"
#include "platform/engine/engine.h"
#include "platform/base/math.h"
#include "platform/engine/ui.h"

void CountUpText::StartCount() {
  currentValue = startValue;
  animationStartTime = static_cast<float>(engine().time().time());
  startCount = true;
}

void CountUpText::Update() {
  if (!startCount) return;
  // Single precision on purpose: the label's halfway cases (3.5 at 0.7 s of a 0..5 count) come
  // out exactly on the half, as players see them, instead of a hair below it.
  float now = static_cast<float>(engine().time().time());
  float t = duration > 0 ? engine::clamp01((now - animationStartTime) / duration) : 1.0f;
  currentValue = startValue + (endValue - startValue) * t;
  if (!targetText) return;
  std::string shown = ui_numbers::roundHalfEven(currentValue);
  if (!shown.empty()) targetText->text = shown;
}

void CountUpText::reflect(engine::TypeBuilder<CountUpText>& t) {
  t.field("targetText", &CountUpText::targetText)
      .field("duration", &CountUpText::duration)
      .field("startValue", &CountUpText::startValue)
      .field("endValue", &CountUpText::endValue)
      .field("currentValue", &CountUpText::currentValue)
      .field("animationStartTime", &CountUpText::animationStartTime)
      .field("startCount", &CountUpText::startCount)
      .op("StartCount", &CountUpText::StartCount);
}

static engine::TypeRegistrar<CountUpText> regCountUpText("CountUpText", &CountUpText::reflect);
