#include "platform/engine/animation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"

namespace engine {

void FieldCodec<AnimatorState>::read(const nlohmann::json& j, AnimatorState& out, RefResolver&) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    throw FieldError("expected {\"name\": STATE, \"when\": PARAMETER}");
  out.name = j["name"].get<std::string>();
  out.whenTrue.clear();
  if (j.contains("when")) {
    if (!j["when"].is_string()) throw FieldError("\"when\" must name a bool parameter");
    out.whenTrue = j["when"].get<std::string>();
  }
}

nlohmann::json FieldCodec<AnimatorState>::write(const AnimatorState& s) {
  return {{"name", s.name}, {"when", s.whenTrue}};
}

void Animator::Awake() {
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

void Animator::describe(nlohmann::json& j) const {
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [k, v] : bools_) params[k] = v;
  j["parameters"] = params;
  j["state"] = currentState();
}

void Rig::setWeight(float w) {
  weight_ = std::isnan(w) ? 0.0f : clamp01(w);
}

void Rig::describe(nlohmann::json& j) const {
  j["weight"] = weight_;
}

static TypeRegistrar<Animator> regAnimator("Animator", [](auto& t) {
  t.field("states", &Animator::states)
      .field("defaultState", &Animator::defaultState)
      .field("parameters", &Animator::parameters);
});
static TypeRegistrar<Rig> regRig("Rig", [](auto& t) {
  t.property("weight", &Rig::weight, &Rig::setWeight);
});

}  // namespace engine
