/*
 * Checks three components that swing an object's position, rotation or scale about its starting
 * value, following start + delta * sin(clock * speed) on each axis. The add helper poses an object
 * and attaches one component; a test then runs time and compares the transform with swing(),
 * evaluated on the same clock. Move and rotate follow the fixed clock, scale follows real time,
 * and the pause test depends on that difference.
 */
#include "game/world/left_right.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

void expectNear(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The sine is taken in double and narrowed afterwards. A speed of 0 gives sin(0) = 0, so that axis
// stays at its start.
float swing(float start, float delta, double clock, float speed) {
  return start + delta * static_cast<float>(std::sin(clock * speed));
}

class SineFamilyTest : public game_testing::GameTest {
 protected:
  // The pose must be set before the component is added, so that it is in place to be taken as the
  // start. Each call replaces obj, so tests with several objects save the pointer after each add.
  template <class T>
  T* add(const char* name, float xs, float ys, float zs) {
    obj = make(name);
    obj->transform().setLocalPosition({1, 2, 3});
    obj->transform().setLocalEulerAngles({10, 20, 30});
    obj->transform().setLocalScale({2, 2, 2});
    T* c = obj->addComponent<T>();
    c->Xspeed = xs;
    c->Yspeed = ys;
    c->Zspeed = zs;
    return c;
  }
  engine::GameObject* obj = nullptr;
};

TEST_F(SineFamilyTest, AllSpeedsZeroLeaveTheStartValues) {
  add<LeftRightMove>("Move", 0, 0, 0);
  auto* moved = obj;
  add<LeftRightRotate>("Rotate", 0, 0, 0);
  auto* turned = obj;
  add<LeftRightScale>("Scale", 0, 0, 0);
  auto* scaled = obj;
  runFor(2.0);
  expectNear(moved->transform().localPosition(), {1, 2, 3});
  expectNear(turned->transform().eulerAngles(), {10, 20, 30});
  expectNear(scaled->transform().localScale(), {2, 2, 2});
}

TEST_F(SineFamilyTest, MoveSwingsTheLocalPositionOnTheFixedClock) {
  auto* c = add<LeftRightMove>("Move", 2.0f, 0, 0.5f);
  runFor(1.3);
  // Reads the clock after the run instead of assuming 1.3, so the result does not depend on how
  // the run is cut into fixed steps.
  double t = engine_->time().fixedTime();
  expectNear(obj->transform().localPosition(),
             {swing(1, c->delta, t, 2.0f), 2, swing(3, c->delta, t, 0.5f)});
}

TEST_F(SineFamilyTest, RotateSwingsTheWorldEulerAnglesAndNamesItself) {
  auto* c = add<LeftRightRotate>("Rotate", 0, 3.0f, 0);
  c->delta = 5;
  // Holds before any frame has run, so the instance is set while the component is being added.
  EXPECT_EQ(LeftRightRotate::instance, c);
  runFor(0.7);
  double t = engine_->time().fixedTime();
  // A swing of 5 about 20 stays between 15 and 25, away from the wrap at 360 that would upset a
  // plain comparison.
  expectNear(obj->transform().eulerAngles(), {10, swing(20, 5, t, 3.0f), 30});
}

TEST_F(SineFamilyTest, ScaleSwingsOnRealTimeEveryFrame) {
  auto* c = add<LeftRightScale>("Scale", 1.0f, 0, 4.0f);
  c->delta = 0.5f;
  runFor(0.9);
  double t = engine_->time().realtimeSinceStartup();
  expectNear(obj->transform().localScale(), {swing(2, 0.5f, t, 1.0f), 2, swing(2, 0.5f, t, 4.0f)});
}

// The clock counts from the start of the game, not from the component's first frame.
TEST_F(SineFamilyTest, ALateStarterSwingsInStepWithTheGameClock) {
  runFor(1.0);
  auto* c = add<LeftRightMove>("Late", 1.0f, 0, 0);
  runFor(0.5);
  double t = engine_->time().fixedTime();
  EXPECT_NEAR(obj->transform().localPosition().x, swing(1, c->delta, t, 1.0f), 1e-3f);
  // Rules out a clock that starts with the component: near 1.5 s the sine is about 0.997, against
  // 0.479 at 0.5 s.
  EXPECT_GT(std::abs(obj->transform().localPosition().x - swing(1, c->delta, 0.5, 1.0f)), 0.1f);
}

TEST_F(SineFamilyTest, InPauseScaleKeepsPulsingWhileMoveAndRotateFreeze) {
  add<LeftRightMove>("Move", 2, 2, 2);
  auto* moved = obj;
  add<LeftRightRotate>("Rotate", 2, 2, 2);
  auto* turned = obj;
  add<LeftRightScale>("Scale", 2, 2, 2);
  auto* scaled = obj;
  runFor(0.5);
  // Stops scaled time only; the next runFor still advances real time. The snapshots are taken
  // after this, so any later change happened during the pause.
  engine_->time().setTimeScale(0);
  Vec3 pos = moved->transform().localPosition();
  Vec3 rot = turned->transform().eulerAngles();
  Vec3 scale = scaled->transform().localScale();
  runFor(0.4);
  expectNear(moved->transform().localPosition(), pos, 1e-6f);
  expectNear(turned->transform().eulerAngles(), rot, 1e-4f);
  EXPECT_GT(std::abs(scaled->transform().localScale().x - scale.x), 0.1f);
}

TEST_F(SineFamilyTest, DisablingMoveFreezesItAndEnablingKeepsTheOriginalStart) {
  auto* c = add<LeftRightMove>("Dollar", 1.0f, 0, 0);
  runFor(0.5);
  c->setEnabled(false);
  obj->transform().setLocalPosition({9, 9, 9});
  runFor(0.5);
  expectNear(obj->transform().localPosition(), {9, 9, 9});
  c->setEnabled(true);
  runFor(0.2);
  double t = engine_->time().fixedTime();
  // Y and Z return from 9 to 2 and 3 although their speeds are 0: all three axes are rewritten
  // from the first start values, and the clock kept counting while the component was disabled.
  expectNear(obj->transform().localPosition(), {swing(1, c->delta, t, 1.0f), 2, 3});
}

}  // namespace
