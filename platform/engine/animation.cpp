/*
 * Picks an animator's state from its bool parameters and plays that state's clip on game time,
 * fading from the previous clip. SetBool() only stores a value; LateUpdate() turns the values into
 * a state, the state into a clip, and advances or restarts the playback. The rest reads and writes
 * states as JSON, reports the playback for inspection and registers both component types with
 * their fields.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace engine {

void FieldCodec<AnimatorState>::read(const nlohmann::json& j, AnimatorState& out, RefResolver&) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    throw FieldError("expected {\"name\": STATE, \"when\": PARAMETER}");
  out.name = j["name"].get<std::string>();
  // The optional keys are cleared first, so an object that is read into again keeps no old value.
  out.whenTrue.clear();
  out.clip.clear();
  if (j.contains("when")) {
    if (!j["when"].is_string()) throw FieldError("\"when\" must name a bool parameter");
    out.whenTrue = j["when"].get<std::string>();
  }
  if (j.contains("clip")) {
    if (!j["clip"].is_string()) throw FieldError("\"clip\" must name a clip");
    out.clip = j["clip"].get<std::string>();
  }
}

nlohmann::json FieldCodec<AnimatorState>::write(const AnimatorState& s) {
  nlohmann::json j = {{"name", s.name}, {"when", s.whenTrue}};
  if (!s.clip.empty()) j["clip"] = s.clip;
  return j;
}

void Animator::Awake() {
  // try_emplace leaves a value alone that SetBool() stored before Awake().
  for (const auto& p : parameters) bools_.try_emplace(p, false);
}

void Animator::SetBool(const std::string& name, bool value) {
  bools_[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

std::string Animator::currentState() const {
  for (const auto& s : states)
    if (!s.whenTrue.empty() && GetBool(s.whenTrue)) return s.name;
  return defaultState;
}

std::string Animator::clipFor(const std::string& state) const {
  for (const auto& s : states)
    if (s.name == state && !s.clip.empty()) return s.clip;
  std::string c = state;
  // Without a clip of its own, the state "Idle" plays "idle". The unsigned char cast is needed
  // because tolower is undefined for negative values.
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c;
}

void Animator::LateUpdate() {
  std::string want = clipFor(currentState());
  float dt = static_cast<float>(engine().time().deltaTime());
  // A bad frame time counts as zero, so the clip times can't turn into NaN or run backwards.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // The first clip starts at full weight, as there is nothing to fade from.
  if (!playing_) {
    playing_ = true;
    clip_ = want;
    time_ = 0;
    fade_ = 1;
    return;
  }
  time_ += dt;
  prevTime_ += dt;
  if (!prevClip_.empty()) {
    // With crossFade 0.25, a frame of 0.05 s adds 0.2, so the fade takes five frames. Zero or less
    // ends it at once and avoids the division.
    fade_ = crossFade > 0 ? std::min(1.0f, fade_ + dt / crossFade) : 1.0f;
    if (fade_ >= 1) prevClip_.clear();
  }
  // Clips are compared, not states, so moving between two states that share a clip doesn't restart
  // it.
  if (want != clip_) {
    // From wherever the blend stands: the old clip keeps its time and fades out.
    prevClip_ = clip_;
    prevTime_ = time_;
    clip_ = want;
    time_ = 0;
    fade_ = crossFade > 0 ? 0.0f : 1.0f;
    if (fade_ >= 1) prevClip_.clear();
  }
}

void Animator::describe(nlohmann::json& j) const {
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [k, v] : bools_) params[k] = v;
  j["parameters"] = params;
  j["state"] = currentState();
  // Before the first LateUpdate() clip_ is still empty, so the clip that would start is reported.
  j["clip"] = playing_ ? clip_ : clipFor(currentState());
  j["clipTime"] = time_;
  j["fadingFrom"] = prevClip_.empty() ? nlohmann::json(nullptr) : nlohmann::json(prevClip_);
  j["fade"] = fade_;
}

void Rig::setWeight(float w) {
  weight_ = std::isnan(w) ? 0.0f : clamp01(w);
}

void Rig::describe(nlohmann::json& j) const {
  j["weight"] = weight_;
  if (!clip.empty()) j["clip"] = clip;
}

static TypeRegistrar<Animator> regAnimator("Animator", [](auto& t) {
  t.field("states", &Animator::states)
      .field("defaultState", &Animator::defaultState)
      .field("parameters", &Animator::parameters)
      .field("crossFade", &Animator::crossFade);
});
// The weight goes through setWeight(), so a loaded value is clamped like one set in code.
static TypeRegistrar<Rig> regRig("Rig", [](auto& t) {
  t.property("weight", &Rig::weight, &Rig::setWeight).field("clip", &Rig::clip);
});

}  // namespace engine
