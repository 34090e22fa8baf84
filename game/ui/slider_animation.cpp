/*
 * Computes the slider's position from the time since Start instead of adding a step per frame, so
 * the frame rate does not alter the sweep and no error builds up. Start has to find the Slider and
 * note the time first; without a Slider, Update does nothing.
 */
#include "game/ui/slider_animation.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

void SliderAnimation::Start() {
  slider = gameObject().getComponent<engine::Slider>();
  if (!slider)
    engine::log::warning("SliderAnimation on " + gameObject().path() + ": no Slider to swing");
  animationStartTime = static_cast<float>(engine().time().time());
}

void SliderAnimation::Update() {
  if (!slider) return;
  // Written as a negated test so that a NaN duration also ends here, before the division.
  if (!(animationDuration > 0)) {
    slider->setValue(1);
    return;
  }
  float now = static_cast<float>(engine().time().time());
  float x = (now - animationStartTime) / animationDuration;
  // Wraps x into 0..2, one full swing. With a duration of 2, 3 s gives x = 1.5 and a value of 0.5
  // on the way back.
  float pingPong = engine::clampf(x - 2.0f * std::floor(x / 2.0f), 0.0f, 2.0f);
  slider->setValue(1.0f - std::abs(pingPong - 1.0f));
}

void SliderAnimation::reflect(engine::TypeBuilder<SliderAnimation>& t) {
  t.field("animationDuration", &SliderAnimation::animationDuration)
      .field("slider", &SliderAnimation::slider)
      .field("animationStartTime", &SliderAnimation::animationStartTime);
}

static engine::TypeRegistrar<SliderAnimation> regSliderAnimation("SliderAnimation",
                                                                 &SliderAnimation::reflect);
