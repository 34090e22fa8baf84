// Animation state machines with named bool parameters, and rig layers (pose-constraint layers
// blended by a weight). Each state plays a clip of the skinned model below the animator (see
// model_pose.h); a change of state cross-fades from the clip that was playing. The playback
// runs on game time, headless too; the front end draws the posed model.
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
  std::string clip;      // the clip it plays; empty: the state's name in lower case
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
  Animator() { setHooks(kLate); }
  std::vector<AnimatorState> states;
  std::string defaultState = "Idle";
  // Parameters that exist from the start (false); SetBool on an unknown name adds it.
  std::vector<std::string> parameters;

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  const std::map<std::string, bool>& bools() const { return bools_; }
  std::string currentState() const;
  void Awake() override;
  void LateUpdate() override;
  void describe(nlohmann::json& j) const override;

  // Seconds a change of state takes to blend from the old clip to the new one.
  float crossFade = 0.25f;
  // Playback, advanced after every frame's updates by the frame's game time.
  std::string clipFor(const std::string& state) const;
  const std::string& playingClip() const { return clip_; }
  float clipTime() const { return time_; }
  const std::string& fadingFromClip() const { return prevClip_; }  // empty: no fade
  float fadingFromTime() const { return prevTime_; }
  float fadeWeight() const { return fade_; }  // of the playing clip, 0..1

 private:
  std::map<std::string, bool> bools_;
  std::string clip_, prevClip_;
  float time_ = 0, prevTime_ = 0, fade_ = 1;
  bool playing_ = false;
};

// A rig layer poses the joints its `clip` moves (the driver's hands on the wheel) over the
// animator's clip, by its weight. Layers sit on the animator's object or its children.
class Rig : public Component {
 public:
  static constexpr const char* kTypeName = "Rig";
  Rig() { setHooks(0); }
  std::string clip;
  float weight() const { return weight_; }
  void setWeight(float w);  // clamped to 0..1
  void describe(nlohmann::json& j) const override;

 private:
  float weight_ = 1;
};

}  // namespace engine
