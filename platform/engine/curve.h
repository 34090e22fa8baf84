// Animation curves: keyframes (time, value, in and out tangents) evaluated as cubic Hermite
// segments, clamped outside the first and last key.
//
// In files: a list of keys, each [t, v] (tangents follow the neighbours: a smooth curve) or
// [t, v, inTangent, outTangent]; or the words "linear" (0→1 over 0..1) and "easeInOut".
#pragma once

#include <vector>

#include "platform/engine/codec.h"

namespace engine {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}
  static AnimationCurve linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  static AnimationCurve easeInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  // An empty curve evaluates to 0.
  float evaluate(float t) const;
  const std::vector<Keyframe>& keys() const { return keys_; }

 private:
  std::vector<Keyframe> keys_;
};

template <>
struct FieldCodec<AnimationCurve> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "curve"; }
  static void read(const nlohmann::json& j, AnimationCurve& out, RefResolver& r);
  static nlohmann::json write(const AnimationCurve& c);
};

}  // namespace engine
