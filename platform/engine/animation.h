// Animation state machines with named bool parameters, and rig layers (pose-constraint layers
// blended by a weight). The front end poses the meshes from these; headless they are state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/codec.h"
#include "platform/engine/component.h"

namespace engine {

// A state is entered while its bool parameter is true; the first listed state whose parameter
// is true wins, and `defaultState` holds when none is.
struct AnimatorState {
  std::string name;
  std::string whenTrue;  // parameter name; empty: never chosen by parameters
};

template <>
struct FieldCodec<AnimatorState> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "animator_state"; }
  static void read(const nlohmann::json& j, AnimatorState& out, RefResolver& r);
  static nlohmann::json write(const AnimatorState& s);
};

class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";
  std::vector<AnimatorState> states;
  std::string defaultState = "Idle";
  // Parameters that exist from the start (false); SetBool on an unknown name adds it.
  std::vector<std::string> parameters;

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  const std::map<std::string, bool>& bools() const { return bools_; }
  std::string currentState() const;
  void Awake() override;
  void describe(nlohmann::json& j) const override;

 private:
  std::map<std::string, bool> bools_;
};

class Rig : public Component {
 public:
  static constexpr const char* kTypeName = "Rig";
  float weight() const { return weight_; }
  void setWeight(float w);  // clamped to 0..1
  void describe(nlohmann::json& j) const override;

 private:
  float weight_ = 1;
};

}  // namespace engine
