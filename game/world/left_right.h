// The sine family: small swings of a position, rotation or scale around the value the object
// had when the component first became active. For each axis,
//   value = start + delta * sin(clock * speed)
// where the clock counts seconds since the game started (not since the component started), so
// objects with the same speeds swing in step. An axis with speed 0 stays at its start value.
//
//   LeftRightMove    local position               game time, every physics step
//   LeftRightRotate  world Euler angles (degrees) game time, every physics step
//                    (starting from the local Euler angles)
//   LeftRightScale   local scale                  real time, every frame: keeps pulsing in pause
#pragma once

#include "platform/engine/component.h"
#include "platform/base/math.h"
#include "platform/engine/registry.h"

// The fields the three share. Not registered itself: each member registers them under its name.
class LeftRightBase : public engine::Component {
 public:
  // Amplitude.
  float delta = 1.5f;
  // Angular frequency per axis, radians per second.
  float Xspeed = 0;
  float Yspeed = 0;
  float Zspeed = 0;

 protected:
  engine::Vec3 swing(engine::Vec3 start, double clock) const;
  template <class T>
  static void reflectBase(engine::TypeBuilder<T>& t) {
    // The registry wants members of T itself, not of this base.
    using F = float T::*;
    t.field("delta", static_cast<F>(&T::delta))
        .field("Xspeed", static_cast<F>(&T::Xspeed))
        .field("Yspeed", static_cast<F>(&T::Yspeed))
        .field("Zspeed", static_cast<F>(&T::Zspeed));
  }
};

class LeftRightMove : public LeftRightBase {
 public:
  static constexpr const char* kTypeName = "LeftRightMove";
  LeftRightMove() { setHooks(kFixed); }
  void Start() override;
  void FixedUpdate() override;
  static void reflect(engine::TypeBuilder<LeftRightMove>& t);

 private:
  engine::Vec3 startPos{};
};

class LeftRightRotate : public LeftRightBase {
 public:
  static constexpr const char* kTypeName = "LeftRightRotate";
  static inline LeftRightRotate* instance = nullptr;
  LeftRightRotate() { setHooks(kFixed); }
  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void FixedUpdate() override;
  static void reflect(engine::TypeBuilder<LeftRightRotate>& t);

 private:
  engine::Vec3 startRotation{};
};

class LeftRightScale : public LeftRightBase {
 public:
  static constexpr const char* kTypeName = "LeftRightScale";
  LeftRightScale() { setHooks(kUpdate); }
  void Start() override;
  void Update() override;
  static void reflect(engine::TypeBuilder<LeftRightScale>& t);

 private:
  engine::Vec3 startScale{1, 1, 1};
};
