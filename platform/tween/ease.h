// Easing curves: map linear progress 0..1 to eased progress. Every curve is exactly 0 at
// t <= 0 and exactly 1 at t >= 1, so a finished tween lands on its end value whatever the
// curve; in between, the back and elastic curves overshoot.
#pragma once

#include <optional>
#include <string_view>

namespace tween {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// What a tween uses when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float evaluate(Ease ease, float t);

// The enum's own spelling ("OutQuad"); "?" for a value outside the enum.
const char* easeName(Ease ease);
// Exact, case-sensitive match of easeName(); nullopt for anything else.
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace tween
