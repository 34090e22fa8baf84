// Behaviour components and their lifecycle.
//
// The lifecycle contract (what the Engine guarantees, in order):
//  - Awake: once, when the component's object is first shown in the hierarchy (for a scene load:
//    every Awake of the scene's shown objects runs before any Start of that scene). Managers set
//    their static `instance` here.
//  - OnEnable / OnDisable: each time the component becomes active (object shown in the hierarchy
//    and component enabled) or stops being active.
//  - Start: once, before the component's first FixedUpdate or Update.
//  - FixedUpdate: every physics step (0.02 s of game time); trigger and collision notifications
//    follow the physics step.
//  - Update, then LateUpdate after every component's Update.
//  - Components of hidden objects get no FixedUpdate, Update, LateUpdate, trigger or collision
//    calls. Showing the object again enables them again (OnEnable, no second Awake or Start).
//  - Destroy: the component is disabled at once (OnDisable), OnDestroy runs and it is removed at
//    the end of the frame. Components of destroyed objects get OnDestroy too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/math.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
class Routine;
class RoutineHandle;
class Transform;
struct Collision;
struct TypeInfo;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Object shown in the hierarchy and component enabled.
  bool isActiveAndEnabled() const { return active_; }
  bool destroyed() const { return destroyed_; }
  // Expires when the component is destroyed; for holders of plain pointers to it (bindings).
  std::weak_ptr<void> lifeToken() const;
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

  // The registered type, or nullptr for types that were never registered (tests).
  const TypeInfo* type() const { return type_; }
  std::string typeName() const;
  // Whether the registered type is `name`, without building the name (lookups by type name run
  // every frame).
  bool isType(std::string_view name) const;

  // --- Lifecycle hooks -------------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}

  // Its fields were written from outside after it woke (a scripted session's `set`): a
  // component that keeps what they gave (a collider's shape) looks at them again.
  virtual void fieldsChanged() {}

  // Adds what this component shows about its object to the object's printed JSON (a Text adds
  // "text", a Slider "value", "min" and "max"...). Used by scripted sessions.
  virtual void describe(nlohmann::json& /*objectJson*/) const {}

  // --- Delays ---------------------------------------------------------------------------
  // Scheduled call by name: runs the bound operation `op` of this component's registered type
  // after `seconds` of game time (stands still at time scale 0). Ends when the component is
  // destroyed.
  void Invoke(const std::string& op, float seconds);
  void CancelInvoke();
  void CancelInvoke(const std::string& op);
  bool IsInvoking(const std::string& op) const;

  // Timed routine owned by this component. Refused (with a log line) when the object is hidden.
  // Ends when the component is destroyed or its object is hidden.
  RoutineHandle StartCoroutine(Routine routine);
  void StopAllCoroutines();

  // Per-frame-cost opt-outs: the engine skips the per-frame lists for components that do not
  // override the hooks (found by the registrar for registered types, or set by the constructor).
  enum Hooks : std::uint8_t { kFixed = 1, kUpdate = 2, kLate = 4, kAll = 7 };
  void setHooks(std::uint8_t hooks);
  std::uint8_t hooks() const { return hooks_; }

  // Start order: components waiting for their Start in the same pass start by ascending order,
  // in registration order among equals (default 0). A component that sets a global value a
  // scene manager may overrule (the frame-rate cap) starts early, so the manager's rule stands.
  void setStartOrder(int order) { startOrder_ = order; }
  int startOrder() const { return startOrder_; }

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool active_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool startQueued_ = false;
  bool registered_ = false;
  bool destroyNotified_ = false;  // OnDestroy has run
  std::uint8_t hooks_ = kAll;
  int startOrder_ = 0;
  std::uint8_t listed_ = 0;             // the per-frame lists this component is on
  std::uint64_t order_ = 0;             // registration number: lookups answer in this order
  mutable std::shared_ptr<int> alive_;  // made on first lifeToken(), dropped on destroy
};

// For managers' static `instance` fields: clears the slot when the component that is going away
// is the one it names, and leaves it alone when it already names another.
template <class T, class U>
void releaseInstance(T*& slot, U* self) {
  if (slot == self) slot = nullptr;
}

}  // namespace engine
