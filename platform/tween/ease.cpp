/*
 * Turns progress into eased progress with one formula per curve, and converts curves to and from
 * their names. evaluate settles the ends first, so the formulas run only for t strictly between 0
 * and 1. Both name functions share one table indexed by the enum value, and nothing here keeps
 * state.
 */
#include "platform/tween/ease.h"

#include <cmath>

namespace tween {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;             // the classic ~10% overshoot
constexpr float kBackInOut = kBack * 1.525f;  // same overshoot for each half
constexpr float kElastic = 2 * kPi / 3;       // period 0.3
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Must follow the enum's order, as the index is the enum value. kEaseCount is taken from
// InOutBounce, so a new curve goes before it, with its name at the same place here.
constexpr const char* kNames[kEaseCount] = {
    "Linear",       "InQuad",   "OutQuad",   "InOutQuad",   "InCubic",   "OutCubic",
    "InOutCubic",   "InSine",   "OutSine",   "InOutSine",   "InExpo",    "OutExpo",
    "InOutExpo",    "InBack",   "OutBack",   "InOutBack",   "InElastic", "OutElastic",
    "InOutElastic", "InBounce", "OutBounce", "InOutBounce",
};

// Four parabolas that meet at 1. n is d squared, so the first reaches 1 at t = 1 / d. The second
// dips to 0.75 at 1.5 / d, and 0.5 / d to either side adds 0.25, back to 1.
float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float cube(float v) {
  return v * v * v;
}

}  // namespace

float evaluate(Ease ease, float t) {
  // NaN fails both tests and lands on 0 with the start.
  if (!(t > 0)) return 0;
  // InExpo alone would give 2^-10, about 0.001, at t = 0, and OutExpo would end as far short of 1,
  // so both ends are fixed before the switch.
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::InCubic:
      return cube(t);
    case Ease::OutCubic:
      return 1 - cube(1 - t);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * cube(t) : 1 - cube(2 - 2 * t) / 2;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return (1 - std::cos(t * kPi)) / 2;
    case Ease::InExpo:
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    case Ease::InBack:
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + u * u * ((kBack + 1) * u + kBack);
    }
    case Ease::InOutBack: {
      if (t < 0.5f) {
        float u = 2 * t;
        return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
      }
      float u = 2 * t - 2;
      return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
    }
    case Ease::InElastic:
      return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic);
    case Ease::OutElastic:
      return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic:
      // At t = 0.5 the sine's argument is -pi / 2 in both formulas, so the halves meet at 0.5.
      return t < 0.5f
                 ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                 : std::exp2(10 - 20 * t) * std::sin((20 * t - 11.125f) * kElasticInOut) / 2 + 1;
    case Ease::InBounce:
      return 1 - outBounce(1 - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
  }
  return t;  // not an Ease value: behave as Linear rather than jump
}

const char* easeName(Ease ease) {
  int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

std::optional<Ease> easeFromName(std::string_view name) {
  for (int i = 0; i < kEaseCount; ++i) {
    if (name == kNames[i]) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

}  // namespace tween
