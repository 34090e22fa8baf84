// Sequences: where append, join, intervals and callbacks put things on the timeline.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "tests/platform/tween/tween_fixture.h"

namespace {

using tween::Ease;
using tween_test::TweenFixture;

// Adds a timeline log to the fixture. Rounding to whole frames hides the error of summing 1/60: an
// event at 2.75 s is stored as 165.
class TweenSequence : public TweenFixture {
 protected:
  // Records each event with the real time (in whole frames of 1/60 s) it happened at.
  tween::Function<void()> stamp(std::string name) {
    return [this, name] { stamps.emplace_back(name, std::lround(real * 60)); };
  }
  std::vector<std::pair<std::string, long>> stamps;
};

using Stamps = std::vector<std::pair<std::string, long>>;

// append places an item at the current end; join places it at the start of the item last appended.
// So b2 starts at 1.5, where c's slot begins, and does not wait for c's own 0.25 s delay.
TEST_F(TweenSequence, AppendJoinIntervalAndCallbackLandWhereExpected) {
  float a = 0, b = 0, c = 0;
  tw.sequence()
      .append(floatTween(a, 1, 1).onComplete(stamp("a")))               // 0 .. 1
      .join(floatTween(b, 1, 0.5f).onComplete(stamp("b")))              // 0 .. 0.5
      .appendInterval(0.5f)                                             // 1 .. 1.5
      .appendCallback(stamp("callback"))                                // 1.5
      .append(floatTween(c, 1, 1).delay(0.25f).onComplete(stamp("c")))  // 1.75 .. 2.75
      .join(floatTween(b, 3, 0.5f).onComplete(stamp("b2")))             // 1.5 .. 2
      .onComplete(stamp("sequence"));
  frame(0);
  runUntil(4);
  EXPECT_EQ(
      stamps,
      (Stamps{{"b", 30}, {"a", 60}, {"callback", 90}, {"b2", 120}, {"c", 165}, {"sequence", 165}}));
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 3.0f);
  EXPECT_EQ(c, 1.0f);
}

TEST_F(TweenSequence, EachTweenReadsItsStartValueWhenItsSlotBegins) {
  float v = 0;
  int reads = 0;
  auto getter = [&] {
    ++reads;
    return v;
  };
  auto setter = [&](float x) { v = x; };
  tw.sequence()
      .append(tw.to(getter, setter, 10.0f, 1).ease(Ease::Linear))
      .append(tw.to(getter, setter, 20.0f, 1).ease(Ease::Linear));
  v = 4;  // after creation, before the first update
  frame(0);
  EXPECT_EQ(reads, 1);
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 7);
  frame(1);
  EXPECT_EQ(reads, 2);
  EXPECT_FLOAT_EQ(v, 15) << "the second tween starts from 10, where the first left the value";
  frame(0.5);
  EXPECT_FLOAT_EQ(v, 20);
}

TEST_F(TweenSequence, SettingsMadeAfterAppendingStillShapeTheTimeline) {
  float a = 0, b = 0;
  tween::Tween first = floatTween(a, 1, 1);
  tween::Tween second = floatTween(b, 1, 1).onComplete(stamp("b"));
  tw.sequence().append(first).append(second).onComplete(stamp("sequence"));
  first.delay(0.5f);  // pushes `second` back too
  frame(0);
  runUntil(3);
  EXPECT_EQ(stamps, (Stamps{{"b", 150}, {"sequence", 150}}));
}

// b is due at 0.2 s and a at 0.5 s, but within one update the order of adding wins over the due
// time.
TEST_F(TweenSequence, ItemsFinishingInOneUpdateRunInTheOrderTheyWereAdded) {
  float a = 0, b = 0;
  tw.sequence()
      .append(floatTween(a, 1, 0.5f).onComplete(stamp("a")))
      .join(floatTween(b, 1, 0.2f).onComplete(stamp("b")))
      .appendCallback(stamp("callback"))
      .onComplete(stamp("sequence"));
  frame(0);
  frame(2);  // one long frame covers everything
  EXPECT_EQ(stamps, (Stamps{{"a", 120}, {"b", 120}, {"callback", 120}, {"sequence", 120}}));
}

// An empty sequence has zero length, yet it does not complete while it is being set up: the
// callback waits for an update, even one that moves no time.
TEST_F(TweenSequence, EmptySequenceCompletesOnItsFirstUpdate) {
  bool done = false;
  tw.sequence().onComplete([&] { done = true; });
  EXPECT_FALSE(done);
  frame(0);
  EXPECT_TRUE(done);
}

TEST_F(TweenSequence, AdditionsAfterTheStartAreRefusedAndTheTweenRunsAlone) {
  float a = 0, late = 0;
  tween::Sequence s = tw.sequence().append(floatTween(a, 1, 1));
  // The first update starts the sequence and fixes its timeline; additions after this are refused
  // with a warning.
  frame(0);
  engine::LogCapture log;
  tween::Tween t = floatTween(late, 1, 0.5f);
  s.append(t).appendInterval(5).appendCallback(stamp("never"));
  EXPECT_TRUE(log.contains("already running", engine::LogLevel::Warning));
  // Just past the sequence's original 1 s. Had the 5 s interval been accepted, the sequence would
  // still be active here.
  runUntil(1.01);
  EXPECT_EQ(late, 1.0f) << "the refused tween ran on its own clock";
  EXPECT_FALSE(s.isActive()) << "the refused interval did not lengthen the sequence";
  EXPECT_TRUE(stamps.empty());
}

// A tween can only be placed before it starts, and in one sequence. Both refusals leave the second
// sequence empty, so it completes at frame 0, while the first keeps its tween.
TEST_F(TweenSequence, ARunningOrAlreadySequencedTweenIsNotAdded) {
  float a = 0, b = 0;
  tween::Tween running = floatTween(a, 1, 1);
  frame(0);
  tween::Tween placed = floatTween(b, 1, 1);
  tween::Sequence first = tw.sequence().append(placed);
  engine::LogCapture log;
  tw.sequence().append(running).append(placed).onComplete(stamp("second"));
  EXPECT_TRUE(log.contains("already running", engine::LogLevel::Warning));
  EXPECT_TRUE(log.contains("already in a sequence", engine::LogLevel::Warning));
  frame(0);
  EXPECT_EQ(stamps, (Stamps{{"second", 0}})) << "the second sequence is empty";
  EXPECT_TRUE(first.isActive());
}

// The sequence's clock governs its items, so the tween's own ignoreTimeScale(false) has no effect.
// Game time stands at 0 throughout, and the item could not finish on it.
TEST_F(TweenSequence, SequenceOnRealTimeRunsThroughAPause) {
  float a = 0;
  tw.sequence()
      .append(floatTween(a, 1, 1).ignoreTimeScale(false))
      .appendCallback(stamp("callback"))
      .ignoreTimeScale();
  frame(0, 0);
  runUntil(2, 0);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(stamps, (Stamps{{"callback", 60}}));
}

// Ending the sequence ends its items too: one half-way, which keeps its value, and one not yet
// started, which stays at 0.
TEST_F(TweenSequence, KillStopsEverythingQuietly) {
  float a = 0, b = 0;
  tween::Sequence s = tw.sequence()
                          .append(floatTween(a, 1, 1).onComplete(stamp("a")))
                          .append(floatTween(b, 1, 1).onComplete(stamp("b")))
                          .onComplete(stamp("sequence"));
  runUntil(0.5);
  float frozen = a;
  s.kill();
  EXPECT_FALSE(s.isActive());
  EXPECT_EQ(tw.activeCount(), 0);
  runUntil(3);
  EXPECT_EQ(a, frozen);
  EXPECT_EQ(b, 0.0f);
  EXPECT_TRUE(stamps.empty());
}

// At 1.5 s, a and the callback have already run at frame 60 and are not repeated. Only b and the
// sequence's own completion remain, and both happen inside the kill call, at frame 90.
TEST_F(TweenSequence, KillWithCompleteFinishesTheRestInOrder) {
  float a = 0, b = 0;
  tween::Sequence s = tw.sequence()
                          .append(floatTween(a, 1, 1).onComplete(stamp("a")))
                          .appendCallback(stamp("callback"))
                          .append(floatTween(b, 2, 1).onComplete(stamp("b")))
                          .onComplete(stamp("sequence"));
  runUntil(1.5);
  s.kill(true);
  EXPECT_EQ(stamps, (Stamps{{"a", 60}, {"callback", 60}, {"b", 90}, {"sequence", 90}}));
  EXPECT_EQ(b, 2.0f);
}

// The later items are not pulled forward: b still starts at 1 s and ends at 2 s, frame 120. Only
// the killed tween's callback is lost.
TEST_F(TweenSequence, KillingOneTweenLeavesTheRestOfTheSequenceRunning) {
  float a = 0, b = 0;
  tween::Tween first = floatTween(a, 1, 1).onComplete(stamp("a"));
  tw.sequence()
      .append(first)
      .append(floatTween(b, 1, 1).onComplete(stamp("b")))
      .onComplete(stamp("sequence"));
  runUntil(0.5);
  first.kill();
  runUntil(3);
  EXPECT_EQ(stamps, (Stamps{{"b", 120}, {"sequence", 120}})) << "the killed slot keeps its time";
}

}  // namespace
