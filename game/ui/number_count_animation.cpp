/*
 * Moves targetValue towards originalValue on each Update and writes it, rounded, to the label.
 * Enabling the component or calling Count raises actNow, and no method here lowers it, so Update
 * keeps writing the label until endedAnimation is set. Disabling puts targetValue back to 0, which
 * makes the next showing count from the start. GetNumber supplies originalValue and needs the Text
 * that Awake looks up.
 */
#include "game/ui/number_count_animation.h"

#include <string>

#include "game/ui/number_format.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace {
constexpr float kCloseEnough = 0.05f;
constexpr float kMaxCountingSeconds = 3.5f;

// Returns the target itself once it is within one step, so the count cannot overshoot and swing
// around it.
float moveTowards(float current, float target, float maxStep) {
  if (std::abs(target - current) <= maxStep) return target;
  return current + (target > current ? maxStep : -maxStep);
}
}  // namespace

void NumberCountAnimation::Awake() {
  text = gameObject().getComponent<engine::Text>();
}

void NumberCountAnimation::OnEnable() {
  actNow = true;
}

void NumberCountAnimation::OnDisable() {
  targetValue = 0;
}

void NumberCountAnimation::Count() {
  actNow = true;
}

void NumberCountAnimation::GetNumber() {
  if (!text) {
    engine::log::warning("NumberCountAnimation.GetNumber on " + gameObject().path() +
                         ": the object has no Text to read");
    return;
  }
  std::optional<float> v = ui_numbers::parseLabelNumber(text->text);
  if (!v) {
    engine::log::warning("NumberCountAnimation.GetNumber on " + gameObject().path() + ": label \"" +
                         text->text + "\" is not a number; nothing to count");
    return;
  }
  originalValue = *v;
  // The label now reads "0", so a second call before the next Update would take 0 as the number to
  // count to.
  text->text = "0";
}

void NumberCountAnimation::Update() {
  if (!actNow || endedAnimation) return;
  const engine::Time& time = engine().time();
  // At the default speed of 0.05 this is 50 units per second, or 0.8 for a 16 ms frame.
  float step = time.unscaledDeltaTime() * 1000.0f * speed;
  targetValue = moveTowards(targetValue, originalValue, step);
  auto show = [this](float v) {
    if (!text) return;
    std::string s = ui_numbers::roundNoDecimals(v);
    if (!s.empty()) text->text = s;
  };
  show(targetValue);
  if (originalValue - targetValue <= kCloseEnough) {
    show(originalValue);
    return;
  }
  // Only frames still short of the end add to the total. At 50 units per second a first count to
  // 1000 gets to about 175 in 3.5 s, then jumps to 1000 on the next Update.
  TimePassed += time.deltaTime();
  if (TimePassed >= kMaxCountingSeconds) targetValue = originalValue;
}

void NumberCountAnimation::reflect(engine::TypeBuilder<NumberCountAnimation>& t) {
  using N = NumberCountAnimation;
  t.field("text", &N::text)
      .field("originalValue", &N::originalValue)
      .field("targetValue", &N::targetValue)
      .field("actNow", &N::actNow)
      .field("endedAnimation", &N::endedAnimation)
      .field("speed", &N::speed)
      .field("TimePassed", &N::TimePassed)
      .op("Count", &N::Count)
      .op("GetNumber", &N::GetNumber);
}

static engine::TypeRegistrar<NumberCountAnimation> regNumberCountAnimation(
    "NumberCountAnimation", &NumberCountAnimation::reflect);
