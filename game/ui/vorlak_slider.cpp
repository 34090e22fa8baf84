#include "game/ui/vorlak_slider.h"

#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

void VorlakSlider::Start() {
  slider = gameObject().getComponent<engine::Slider>();
  if (!slider)
    engine::log::warning("VorlakSlider on " + gameObject().path() + ": no Slider to sweep");
}

void VorlakSlider::Update() {
  if (!slider) return;
  float step = movementSpeed * engine().time().deltaTime();
  float v = slider->value();
  // The bounds are tested on the value read back, so a slider whose own range stops short of
  // a bound is held at its own end and never turns round.
  if (isMovingRight) {
    slider->setValue(v + step);
    if (slider->value() >= maxValue) {
      slider->setValue(maxValue);
      isMovingRight = false;
    }
  } else {
    slider->setValue(v - step);
    if (slider->value() <= minValue) {
      slider->setValue(minValue);
      isMovingRight = true;
    }
  }
}

void VorlakSlider::reflect(engine::TypeBuilder<VorlakSlider>& t) {
  t.field("minValue", &VorlakSlider::minValue)
      .field("maxValue", &VorlakSlider::maxValue)
      .field("movementSpeed", &VorlakSlider::movementSpeed)
      .field("slider", &VorlakSlider::slider)
      .field("isMovingRight", &VorlakSlider::isMovingRight);
}

static engine::TypeRegistrar<VorlakSlider> regVorlakSlider("VorlakSlider", &VorlakSlider::reflect);
