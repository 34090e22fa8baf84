/*
 * Swings a position, rotation or scale by adding a sine offset to a stored start value. Each step
 * works the result out afresh from that start and the clock, so errors do not build up from step
 * to step. Start has to run before the first step, because it captures the value the swing is
 * added to. The three components share one formula and differ in the clock they pass in and the
 * transform property they write.
 */
#include "game/world/left_right.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"

// With delta 1.5, speed 2 and a clock of 0.785 s, the sine is about 1, so that axis sits 1.5 above
// its start. The phase is computed in double to stay accurate when the clock has grown large.
engine::Vec3 LeftRightBase::swing(engine::Vec3 start, double clock) const {
  auto axis = [&](float s, float speed) {
    return s + delta * static_cast<float>(std::sin(clock * static_cast<double>(speed)));
  };
  return {axis(start.x, Xspeed), axis(start.y, Yspeed), axis(start.z, Zspeed)};
}

// --- LeftRightMove -------------------------------------------------------------------------

void LeftRightMove::Start() {
  startPos = transform().localPosition();
}

void LeftRightMove::FixedUpdate() {
  // This is an absolute write, so a local position set by other code lasts only until the next
  // physics step.
  transform().setLocalPosition(swing(startPos, engine().time().time()));
}

void LeftRightMove::reflect(engine::TypeBuilder<LeftRightMove>& t) {
  reflectBase(t);
  t.field("startPos", &LeftRightMove::startPos);
}

// --- LeftRightRotate -----------------------------------------------------------------------

void LeftRightRotate::Awake() {
  instance = this;
}
void LeftRightRotate::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void LeftRightRotate::Start() {
  startRotation = transform().localEulerAngles();
}

void LeftRightRotate::FixedUpdate() {
  transform().setEulerAngles(swing(startRotation, engine().time().time()));
}

void LeftRightRotate::reflect(engine::TypeBuilder<LeftRightRotate>& t) {
  reflectBase(t);
  t.field("startRotation", &LeftRightRotate::startRotation);
}

// --- LeftRightScale ------------------------------------------------------------------------

void LeftRightScale::Start() {
  startScale = transform().localScale();
}

void LeftRightScale::Update() {
  transform().setLocalScale(swing(startScale, engine().time().realtimeSinceStartup()));
}

void LeftRightScale::reflect(engine::TypeBuilder<LeftRightScale>& t) {
  reflectBase(t);
  t.field("startScale", &LeftRightScale::startScale);
}

static engine::TypeRegistrar<LeftRightMove> regLeftRightMove("LeftRightMove",
                                                             &LeftRightMove::reflect);
static engine::TypeRegistrar<LeftRightRotate> regLeftRightRotate("LeftRightRotate",
                                                                 &LeftRightRotate::reflect);
static engine::TypeRegistrar<LeftRightScale> regLeftRightScale("LeftRightScale",
                                                               &LeftRightScale::reflect);
