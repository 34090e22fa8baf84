/*
 * Builds, evaluates and converts keyframe curves. The JSON reader either expands a named curve or
 * checks a list of keys, filling in tangents when no key brings its own; evaluate() then finds the
 * two keys around a time and blends them. The search in evaluate() relies on keys sorted by time,
 * which the reader enforces but the constructor does not check.
 */
#include "platform/engine/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  // Both tangents equal the slope, which makes the cubic a straight line. Two keys at the same
  // time get slope 0 instead of a division by zero.
  float s = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, s, s}, {t1, v1, s, s}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
  // Flat tangents reduce the blend to 3u² - 2u³, so the default curve gives 0.15625 at t = 0.25.
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

float AnimationCurve::evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1 || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Finds the first key later than t. The clamps above ensure that it has a key before it and is
  // not the end.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float u = (t - a.time) / dt;
  float u2 = u * u, u3 = u2 * u;
  float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  // Tangents are slopes per unit of time, while u runs from 0 to 1, hence the factor dt. For
  // linear(0, 0, 2, 4) at t = 0.5, u is 0.25, dt times the slope is 4, and the sum is 1.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void FieldCodec<AnimationCurve>::read(const nlohmann::json& j, AnimationCurve& out, RefResolver&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s == "linear") {
      out = AnimationCurve::linear();
    } else if (s == "easeInOut") {
      out = AnimationCurve::easeInOut();
    } else {
      throw FieldError("unknown curve \"" + s + "\" (expected \"linear\", \"easeInOut\" or keys)");
    }
    return;
  }
  if (!j.is_array() || j.empty())
    throw FieldError("expected a list of keys [t, v] or [t, v, in, out]");
  std::vector<Keyframe> keys;
  bool explicitTangents = false;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& k = j[i];
    if (!k.is_array() || (k.size() != 2 && k.size() != 4))
      throw FieldError("key " + std::to_string(i) + ": expected [t, v] or [t, v, in, out]");
    for (const auto& n : k)
      if (!n.is_number() || !std::isfinite(n.get<double>()))
        throw FieldError("key " + std::to_string(i) + ": expected numbers");
    Keyframe kf{k[0].get<float>(), k[1].get<float>(), 0, 0};
    if (k.size() == 4) {
      kf.inTangent = k[2].get<float>();
      kf.outTangent = k[3].get<float>();
      // A single four-number key turns off smoothing for the whole list; the two-number keys then
      // keep flat tangents.
      explicitTangents = true;
    }
    if (!keys.empty() && kf.time <= keys.back().time)
      throw FieldError("key " + std::to_string(i) + ": times must increase");
    keys.push_back(kf);
  }
  if (!explicitTangents) {
    // Smooth tangents from the neighbours (flat at a lone key).
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Keyframe& p = keys[i == 0 ? 0 : i - 1];
      const Keyframe& n = keys[i + 1 < keys.size() ? i + 1 : i];
      float dt = n.time - p.time;
      // For keys [0,0], [1,2], [3,3] the slopes are 2, 1 and 0.5: the end keys use their one
      // neighbour, the middle one spans both.
      float s = dt > 0 ? (n.value - p.value) / dt : 0;
      keys[i].inTangent = keys[i].outTangent = s;
    }
  }
  // Assigned last, so a FieldError leaves the caller's curve as it was.
  out = AnimationCurve(std::move(keys));
}

nlohmann::json FieldCodec<AnimationCurve>::write(const AnimationCurve& c) {
  nlohmann::json a = nlohmann::json::array();
  // Writing four numbers per key makes read() take the tangents as given rather than work them out
  // again.
  for (const auto& k : c.keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return a;
}

}  // namespace engine
