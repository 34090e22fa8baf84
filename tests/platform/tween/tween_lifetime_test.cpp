// Ending tweens: kill, owners, expired links, and callbacks that change the tween set.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/platform/tween/tween_fixture.h"

namespace {

using tween::Ease;
using tween_test::TweenFixture;

using TweenLifetime = TweenFixture;
using Events = std::vector<std::string>;

// A linear tween from 0 to 1 is at 0.5 after half its second. Running on to 2 s shows that nothing
// writes the value or calls back later.
TEST_F(TweenLifetime, KillLeavesTheValueWhereItIsAndSkipsTheCallback) {
  float v = 0;
  tween::Tween t = floatTween(v, 1, 1).ease(Ease::Linear).onComplete(note("done"));
  runUntil(0.5);
  t.kill();
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tw.activeCount(), 0);
  runUntil(2);
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(events.empty());
}

TEST_F(TweenLifetime, KillWithCompleteWritesTheEndAndRunsTheCallbackOnce) {
  float v = 0;
  tween::Tween t = floatTween(v, 1, 1).onComplete(note("done"));
  frame(0.1);
  // Completion happens inside this call, with no update in between. The second kill(true) finds
  // the tween already ended, so the callback is not repeated.
  t.kill(true);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(events, Events{"done"});
  t.kill(true);
  runUntil(2);
  EXPECT_EQ(events, Events{"done"});
}

// Records are recycled, so a handle has to recognise that its record now belongs to another tween.
// Without that check, the calls through the old handle would change or end the new tween.
TEST_F(TweenLifetime, HandlesOfEndedTweensDoNothingEvenWhenTheirSlotIsReused) {
  float a = 0, b = 0;
  tween::Tween old = floatTween(a, 1, 0.1f);
  runUntil(0.5);
  ASSERT_FALSE(old.isActive());
  tween::Tween fresh = floatTween(b, 1, 1).ease(Ease::Linear).onComplete(note("fresh"));
  // Each setting would show if it reached the new tween: a different curve or the 5 s delay would
  // spoil the 0.5 below, and the callback would record "old". The new tween starts at 0.5 s, so at
  // 1 s it is halfway.
  old.ease(Ease::InBounce).delay(5).onComplete(note("old")).kill(true);
  old.kill();
  EXPECT_TRUE(fresh.isActive());
  runUntil(1);
  EXPECT_FLOAT_EQ(b, 0.5f);
  runUntil(2);
  EXPECT_EQ(events, Events{"fresh"});
  EXPECT_FALSE(tween::Tween{}.isActive());
  tween::Tween{}.kill();  // a default handle is harmless
}

// Owner numbers decide here, not the linked object, which all the links share. Tweens inside a
// sequence are found as well.
TEST_F(TweenLifetime, KillOwnerEndsOnlyThatOwnersTweensWhereverTheyAre) {
  auto obj = std::make_shared<int>(0);
  float a = 0, b = 0, c = 0, d = 0;
  floatTween(a, 1, 1).link(obj, 7).onComplete(note("a"));
  floatTween(b, 1, 1).link(obj, 8).onComplete(note("b"));
  tween::Sequence s = tw.sequence()
                          .append(floatTween(c, 1, 1).link(obj, 7).onComplete(note("c")))
                          .append(floatTween(d, 1, 1).onComplete(note("d")));
  tween::Sequence owned = tw.sequence().appendCallback(note("owned")).link(obj, 7);
  tw.delayedCall(0.5f, note("call")).link(obj, 7);
  // Tweens inside a sequence count too: a, b, c, d, the two sequences and the delayed call make 7.
  // Owner 7 has a, c, the second sequence and the call, which leaves 3.
  EXPECT_EQ(tw.activeCount(), 7);
  EXPECT_EQ(tw.killOwner(7), 4);
  EXPECT_EQ(tw.activeCount(), 3);
  EXPECT_FALSE(owned.isActive());
  runUntil(3);
  // Losing c does not stop its sequence, so d still runs in the slot after it.
  EXPECT_EQ(events, (Events{"b", "d"}));
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_FALSE(s.isActive());
}

// Ends a tween, a sequence and a delayed call in mid-flight; unlike kill(true), no completion
// callback runs.
TEST_F(TweenLifetime, KillAllEndsEverythingQuietly) {
  float a = 0;
  floatTween(a, 1, 1).onComplete(note("a"));
  tw.sequence().appendInterval(1).onComplete(note("s"));
  tw.delayedCall(1, note("call"));
  frame(0.5);
  tw.killAll();
  EXPECT_EQ(tw.activeCount(), 0);
  runUntil(3);
  EXPECT_TRUE(events.empty());
}

TEST_F(TweenLifetime, ExpiredLinkEndsTheTweenWithoutTouchingTheTarget) {
  struct Target {
    float value = 0;
  };
  auto target = std::make_shared<Target>();
  // A raw pointer, so the accessors do not keep the target alive. The link must not either, or
  // reset() below would not destroy it.
  Target* raw = target.get();
  int sets = 0;
  float lastSeen = 0;
  // The setter would write through a dangling pointer if it ran after the object went.
  tween::Tween t = tw.to([raw] { return raw->value; },
                         [raw, &sets, &lastSeen](float x) {
                           ++sets;
                           raw->value = x;
                           lastSeen = x;
                         },
                         1.0f, 1)
                       .link(target, 1)
                       .onComplete(note("done"));
  tween::Sequence s = tw.sequence().appendInterval(2).onComplete(note("sequence")).link(target, 1);
  tween::Tween call = tw.delayedCall(0.5f, note("call")).link(target, 1);
  // Lets the setter run a few times first; otherwise an unchanged count after the reset would
  // prove nothing.
  runUntil(0.25);
  int setsBefore = sets;
  EXPECT_GT(setsBefore, 0);
  target.reset();
  runUntil(3);
  EXPECT_EQ(sets, setsBefore);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(t.isActive());
  EXPECT_FALSE(s.isActive());
  EXPECT_FALSE(call.isActive());
  // The end value 1 was not written on the way out either.
  EXPECT_LT(lastSeen, 1.0f);
}

// The link is checked before the forced completion as well, so neither the end value nor the
// callback gets through once the object is gone.
TEST_F(TweenLifetime, ExpiredLinkAlsoSilencesKillWithComplete) {
  auto target = std::make_shared<int>(0);
  float v = 0;
  tween::Tween t = floatTween(v, 1, 1).link(target, 1).onComplete(note("done"));
  target.reset();
  t.kill(true);
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(events.empty());
}

TEST_F(TweenLifetime, CompletionsRunInCreationOrder) {
  float a = 0, b = 0;
  tw.delayedCall(0.3f, note("first"), false);
  floatTween(a, 1, 0.1f).onComplete(note("second"));
  tw.sequence().appendCallback(note("third")).onComplete(note("fourth"));
  floatTween(b, 1, 0.2f).onComplete(note("fifth"));
  // A sequence holding only a callback has zero length, so it finishes in the very first update,
  // its item before its own completion.
  frame(0);
  EXPECT_EQ(events, (Events{"third", "fourth"}));
  events.clear();
  frame(1);  // all due at once: creation order, not due time
  EXPECT_EQ(events, (Events{"first", "second", "fifth"}));
}

// Even a zero-length tween waits for the next update. Otherwise a callback that keeps creating
// such tweens could hold one update in a loop forever.
TEST_F(TweenLifetime, TweensMadeInACallbackStartInTheNextUpdate) {
  float v = 0;
  int reads = 0;
  tw.delayedCall(0.5f, [&] {
    events.push_back("call");
    tw.to(
          [&] {
            ++reads;
            return v;
          },
          [&](float x) { v = x; }, 1.0f, 0)
        .onComplete(note("inner"));
    tw.delayedCall(0, note("inner call"));
  });
  runUntil(0.5);
  EXPECT_EQ(events, Events{"call"});
  EXPECT_EQ(reads, 0);
  // The delayed call has already ended; the two counted are the tween and the call it made.
  EXPECT_EQ(tw.activeCount(), 2);
  frame(1.0 / 60);
  EXPECT_EQ(events, (Events{"call", "inner", "inner call"}));
  EXPECT_EQ(v, 1.0f);
}

// Both are due at 0.5 s, and the call was created first, so it runs first. The later tween must be
// checked again when its turn comes, not completed from a list drawn up earlier.
TEST_F(TweenLifetime, CallbackCanKillTweensDueInTheSameUpdate) {
  float b = 0;
  tween::Tween later;
  // Captures the handle by reference, because it is only assigned after this callback is made.
  tw.delayedCall(0.5f, [&] {
    events.push_back("killer");
    later.kill();
  });
  later = floatTween(b, 1, 0.5f).onComplete(note("later"));
  runUntil(1);
  EXPECT_EQ(events, Events{"killer"});
  EXPECT_LT(b, 1.0f);
}

TEST_F(TweenLifetime, CallbackCanKillItsOwnTweenAndEverythingElse) {
  float a = 0, b = 0;
  tween::Tween self;
  self = floatTween(a, 1, 0.5f).onComplete([&] {
    events.push_back("self");
    self.kill(true);  // already finished: must not run this callback again
    tw.killAll();
    // Created after killAll, so it survives and ends half a second later, taking b to 2.
    floatTween(b, 2, 0.5f).onComplete(note("after"));
  });
  floatTween(b, 1, 0.5f).onComplete(note("killed"));
  runUntil(2);
  EXPECT_EQ(events, (Events{"self", "after"}));
  EXPECT_EQ(b, 2.0f);
}

// Both items end at 0.5 s and a was added first, so its callback kills the sequence before b is
// handled. That drops b's end value and callback and the sequence's own completion.
TEST_F(TweenLifetime, SequenceKilledByItsOwnItemStopsAtOnce) {
  float a = 0, b = 0;
  tween::Sequence s;
  s = tw.sequence()
          .append(floatTween(a, 1, 0.5f).onComplete([&] {
            events.push_back("a");
            s.kill();
          }))
          .join(floatTween(b, 1, 0.5f).onComplete(note("b")))
          .onComplete(note("sequence"));
  runUntil(2);
  EXPECT_EQ(events, Events{"a"});
  EXPECT_LT(b, 1.0f);
}

// Freeing a callback can re-enter the manager, here to kill by handle, to kill by owner and to add
// a tween. So the manager's own state must already be consistent when it destroys a callable.
TEST_F(TweenLifetime, CapturedStateMayEndTweensWhenItIsDestroyed) {
  // A callback can hold the last reference to something whose destructor ends tweens (a
  // component going away, say); freeing that callback must not upset the manager.
  struct EndsTweensWhenDestroyed {
    tween::TweenManager* tw;
    tween::Tween victim;
    ~EndsTweensWhenDestroyed() {
      victim.kill();
      tw->killOwner(3);
      tw->delayedCall(0, [] {});
    }
  };
  float a = 0, b = 0, c = 0;
  tween::Tween victim = floatTween(b, 1, 1).onComplete(note("victim"));
  // Stays alive to the end of the test, so the owned tween can only have been ended by killOwner,
  // not by an expired link.
  auto alive = std::make_shared<int>(0);
  tween::Tween owned = floatTween(c, 1, 1).link(alive, 3);
  auto holder = std::make_shared<EndsTweensWhenDestroyed>(&tw, victim);
  tween::Tween t = floatTween(a, 1, 1).onComplete([holder] {});
  // The copy captured by the callback is now the last reference, so nothing is destroyed until
  // that callback goes.
  holder.reset();
  EXPECT_TRUE(victim.isActive());
  t.kill();  // frees the callback, and with it the holder
  EXPECT_FALSE(victim.isActive());
  EXPECT_FALSE(owned.isActive());
  auto second = std::make_shared<EndsTweensWhenDestroyed>(&tw, tween::Tween{});
  t = floatTween(a, 1, 1).onComplete([second] {});
  second.reset();
  t.onComplete(note("replaced"));  // replacing the callback destroys the old one
  runUntil(2);
  EXPECT_EQ(events, Events{"replaced"});
  // The delayed calls added by the destructors have run and ended too.
  EXPECT_EQ(tw.activeCount(), 0);
}

// Each round is finished by a single 0.02 s frame, longer than every duration in it. Odd rounds
// kill the sequence and even ones let it complete, so both ways of ending must give records back.
TEST_F(TweenLifetime, RecordsAreReusedOnceTweensEnd) {
  float v = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) floatTween(v, 1, 0.01f);
    tween::Sequence s = tw.sequence().appendInterval(0.01f).appendCallback([] {});
    if (round % 2) s.kill();
    frame(0.02);
  }
  EXPECT_EQ(tw.activeCount(), 0);
  // 5,000 tweens, but never more than about a hundred alive at once.
  EXPECT_LE(tw.poolCapacity(), 256u);
}

}  // namespace
