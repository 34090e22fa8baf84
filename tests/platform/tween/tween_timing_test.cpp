// When tweens start, move and finish against the game and real clocks.
#include <cmath>
#include <limits>

#include "platform/base/log.h"
#include "tests/platform/tween/tween_fixture.h"

namespace {

using tween::Ease;
using tween_test::TweenFixture;

using TweenTiming = TweenFixture;

// Each case gets its own manager so the clock can start at an arbitrary time. Sums such as 10.3 +
// 0.7 are not exact in binary, and the tween must still finish in the update at that time, not the
// one after.
TEST_F(TweenTiming, CompletesInTheFirstUpdateAtCreationPlusDuration) {
  struct Case {
    double created, duration;
  };
  for (Case c : {Case{0, 1}, Case{10.3, 0.7}, Case{123.456, 0.25}, Case{5, 0}}) {
    SCOPED_TRACE(testing::Message() << "created " << c.created << " duration " << c.duration);
    tween::TweenManager m;
    float v = 0;
    int done = 0;
    m.setTime(c.created, c.created);
    m.to([&] { return v; }, [&](float x) { v = x; }, 8.0f, static_cast<float>(c.duration))
        .ease(Ease::Linear)
        .onComplete([&] { ++done; });
    // A zero-length tween has no moment before its end, so this half applies to positive durations
    // only.
    if (c.duration > 0) {
      m.update();
      // One tenth of a millisecond early is still too early. The real clock is set to 0 to show
      // that a game-time tween does not read it.
      m.setTime(c.created + c.duration - 1e-4, 0);
      m.update();
      EXPECT_EQ(done, 0);
      EXPECT_LT(v, 8.0f);
    }
    m.setTime(c.created + c.duration, 0);
    m.update();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(v, 8.0f);
    m.setTime(c.created + c.duration + 1, 0);
    m.update();
    EXPECT_EQ(done, 1) << "the callback runs once";
  }
}

// The end test needs a small tolerance: with a strict comparison, a clock sum just under 0.5 would
// push completion to frame 31.
TEST_F(TweenTiming, FrameClockRoundingDoesNotCostAFrame) {
  // Summing 1/60 thirty times lands a hair off 0.5; the tween must still end on frame 30.
  float v = 0;
  int doneFrame = -1;
  tween::Tween t = floatTween(v, 1, 0.5f);
  t.onComplete([&] { doneFrame = static_cast<int>(std::lround(real * 60)); });
  runUntil(1);
  EXPECT_EQ(doneFrame, 30);
}

TEST_F(TweenTiming, MovesAlongTheDefaultOutQuadCurve) {
  float v = 0;
  floatTween(v, 100, 2);
  // The first update already comes a full second in, yet progress is 0.5: time counts from
  // creation, not from the first update. OutQuad is 1 - (1 - t)², so 0.5 gives 75 and, a frame
  // later, 0.75 gives 93.75.
  frame(1);
  EXPECT_FLOAT_EQ(v, 75);  // OutQuad(0.5)
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 93.75f);
}

// The getter is called once, in the update where the delay ends, so changes made during the wait
// are picked up. From 4 to 10, halfway is 7.
TEST_F(TweenTiming, DelayPostponesTheStartAndTheStartValueRead) {
  float v = 0;
  int reads = 0;
  tw.to(
        [&] {
          ++reads;
          return v;
        },
        [&](float x) { v = x; }, 10.0f, 1)
      .delay(0.5f)
      .ease(Ease::Linear);
  frame(0.25);
  EXPECT_EQ(reads, 0);
  v = 4;  // something else moves the value before the tween starts
  frame(0.25);
  EXPECT_EQ(reads, 1);
  EXPECT_FLOAT_EQ(v, 4);
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 7);  // halfway from 4, not from 0
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_EQ(reads, 1);
}

// The end is passed by value and stays 10, whereas the start is read in the first update as 2,
// which makes the halfway point 6.
TEST_F(TweenTiming, StartIsReadWhenRunningWhileEndIsFixedAtCreation) {
  // The game tweens towards a target's position taken at creation; the target may move on.
  float v = 0, target = 10;
  tween::Tween t = floatTween(v, target, 1).ease(Ease::Linear);
  target = 50;
  v = 2;  // set after creation, before the first update: the tween starts from here
  frame(0);
  EXPECT_FLOAT_EQ(v, 2);
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 6);
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_FALSE(t.isActive());
}

// The first half second moves both clocks; after that only real time advances. The game tween
// stops at 0.5, the real-time one ends at 1 s and the delayed call runs at 1.5 s.
TEST_F(TweenTiming, PausedGameClockFreezesTweensButNotRealTimeOnes) {
  float gameValue = 0, realValue = 0;
  bool gameDone = false, realDone = false, called = false;
  floatTween(gameValue, 1, 1).ease(Ease::Linear).onComplete([&] { gameDone = true; });
  floatTween(realValue, 1, 1).ease(Ease::Linear).ignoreTimeScale().onComplete([&] {
    realDone = true;
  });
  tw.delayedCall(1.5f, [&] { called = true; });  // real time by default
  frame(0.5);
  runUntil(2.0, 0);  // time scale 0 from here on
  EXPECT_FLOAT_EQ(gameValue, 0.5f);
  EXPECT_FALSE(gameDone);
  EXPECT_TRUE(realDone);
  EXPECT_EQ(realValue, 1.0f);
  EXPECT_TRUE(called);
}

TEST_F(TweenTiming, PauseWithATinyTimeScaleBarelyMovesGameTimeTweens) {
  // The game pauses with a time scale of 0.000001 rather than 0.
  float v = 0;
  bool called = false;
  double calledAt = -1;
  floatTween(v, 1, 1).ease(Ease::Linear);
  tw.delayedCall(2, [&] {
    called = true;
    calledAt = real;
  });
  // Three real seconds are only 0.000003 s of game time, so the linear tween reaches about 3e-6.
  // The delayed call is on real time by default and still comes at 2 s.
  runUntil(3, 0.000001);
  EXPECT_NEAR(v, 3e-6f, 1e-6f);
  ASSERT_TRUE(called);
  EXPECT_NEAR(calledAt, 2.0, 1e-9);
}

TEST_F(TweenTiming, GameTimeDelayedCallWaitsOutThePause) {
  bool called = false;
  // The last argument, false, puts the call on the game clock. That clock stands still for 5 s and
  // then needs one second at normal speed.
  tw.delayedCall(
      1, [&] { called = true; }, false);
  runUntil(5, 0);
  EXPECT_FALSE(called);
  runUntil(6);
  EXPECT_TRUE(called);
}

// Updates go in creation order and both tweens read their start of 0 in the same first update. At
// 0.5 s the first writes 50 and the second, a quarter through, writes -25 over it; at 1 s it is
// 100 and then -50.
TEST_F(TweenTiming, OfTwoTweensOnOneValueTheLaterMadeWritesLast) {
  float v = 0;
  floatTween(v, 100, 1).ease(Ease::Linear);
  floatTween(v, -100, 2).ease(Ease::Linear);
  frame(0);
  frame(0.5);
  EXPECT_FLOAT_EQ(v, -25);  // the second tween's value, computed from the shared start 0
  frame(0.5);
  EXPECT_FLOAT_EQ(v, -50) << "the first tween's end value was overwritten in the same update";
}

TEST_F(TweenTiming, BadDurationsAreLoggedAndTreatedAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {-1.0f, nan, std::numeric_limits<float>::infinity()}) {
    // A fresh capture for each value, so a warning logged for an earlier one cannot satisfy the
    // check.
    engine::LogCapture log;
    float v = 0;
    bool done = false;
    floatTween(v, 3, bad).onComplete([&] { done = true; });
    // No time passes here, so completion shows that the duration became zero. An infinite one kept
    // as given would not end.
    frame(0);
    EXPECT_TRUE(done) << bad;
    EXPECT_EQ(v, 3.0f);
    EXPECT_TRUE(log.contains("duration", engine::LogLevel::Warning)) << bad;
  }
}

// Bad input here is refused outright, unlike a bad duration: the returned handle is inactive,
// nothing is added to the manager and a warning is logged.
TEST_F(TweenTiming, NonFiniteEndOrEmptyAccessorsMakeNoTween) {
  engine::LogCapture log;
  float v = 0;
  std::function<float()> noGetter;
  EXPECT_FALSE(floatTween(v, std::numeric_limits<float>::quiet_NaN(), 1).isActive());
  EXPECT_FALSE(tw.to(
                     noGetter, [&](float x) { v = x; }, 1.0f, 1)
                   .isActive());
  EXPECT_EQ(tw.activeCount(), 0);
  EXPECT_TRUE(log.contains("not a finite number", engine::LogLevel::Warning));
  EXPECT_TRUE(log.contains("empty getter", engine::LogLevel::Warning));
}

TEST_F(TweenTiming, VectorsAndColoursMoveComponentWise) {
  engine::Vec3 p{0, 10, -4};
  engine::Color c{0, 0, 0, 1};
  tw.to([&] { return p; }, [&](engine::Vec3 x) { p = x; }, engine::Vec3{2, 20, 4}, 1)
      .ease(Ease::Linear);
  tw.to([&] { return c; }, [&](engine::Color x) { c = x; }, engine::Color{1, 0.5f, 0, 0}, 1)
      .ease(Ease::Linear);
  // Reads the start values. The halfway results, such as -4 to 4 giving 0 and alpha 1 to 0 giving
  // 0.5, are exact in binary, so they can be compared with equality.
  frame(0);
  frame(0.5);
  EXPECT_EQ(p, (engine::Vec3{1, 15, 0}));
  EXPECT_EQ(c, (engine::Color{0.5f, 0.25f, 0, 0.5f}));
  frame(0.5);
  EXPECT_EQ(p, (engine::Vec3{2, 20, 4}));
  EXPECT_EQ(c, (engine::Color{1, 0.5f, 0, 0}));
}

// A quaternion and its negation are the same rotation, so the interpolation has to pick the sign
// closer to the start. Halfway is then 45° from both ends; the long way round would be 270° in all
// and 135° from each.
TEST_F(TweenTiming, RotationsTurnTheShortestWay) {
  engine::Quat q;  // identity
  // A 90° yaw written with all signs flipped: the same rotation, but the long way round
  // for a naive interpolation.
  engine::Quat yaw90 = engine::Quat::angleAxis(90, {0, 1, 0});
  engine::Quat flipped{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
  tw.to([&] { return q; }, [&](engine::Quat x) { q = x; }, flipped, 1).ease(Ease::Linear);
  frame(0);
  frame(0.5);
  EXPECT_NEAR(engine::angle(q, engine::Quat{}), 45, 0.01);
  EXPECT_NEAR(engine::angle(q, yaw90), 45, 0.01);
  frame(0.5);
  // The last write is the caller's own value with its flipped signs, not the sign-adjusted one
  // used on the way.
  EXPECT_EQ(q, flipped) << "the exact end value is written";
}

// The rotation must extrapolate past its end when the ease goes above 1. Here it reaches about
// 97.9°, where clamped progress would stop at 90°.
TEST_F(TweenTiming, OvershootingEaseOvershootsRotationsToo) {
  engine::Quat q;
  engine::Quat yaw90 = engine::Quat::angleAxis(90, {0, 1, 0});
  tw.to([&] { return q; }, [&](engine::Quat x) { q = x; }, yaw90, 1).ease(Ease::OutBack);
  frame(0);
  frame(0.5);
  // OutBack(0.5) = 1.0877: a little past 90°.
  EXPECT_NEAR(engine::angle(q, engine::Quat{}), 90 * 1.0877, 0.05);
}

}  // namespace
