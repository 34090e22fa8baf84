// Timed routines: what they wait for and when they resume, several at once, and how they end
// (owner destroyed, object hidden, refused on a hidden object, hiding their own object).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/routine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::WaitRealtime;
using engine::WaitSeconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Points at the running test's trace, so components and coroutine locals can write to it without
// knowing the fixture. It is null outside a RoutinesTest, and note() then drops the text.
std::vector<std::string>* gTrace = nullptr;
void note(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

// Notes when it goes away: a routine's locals must be destroyed when the routine ends.
struct Guard {
  std::string name;
  // Also runs when a suspended coroutine's frame is destroyed, which is how the tests see that a
  // routine was ended and not merely left waiting.
  ~Guard() { note(name + " freed"); }
};

// Holds the coroutines the tests start, and notes its frame callbacks so that routine steps can be
// placed among them. Each note that ends in a frame number takes it from the engine's frame
// counter.
class RoutineOwner : public Component {
 public:
  // Lets a test run code from inside Update; when empty, Update only leaves its note.
  std::function<void(RoutineOwner&)> onUpdate;

  void Update() override {
    // Noted before the hook runs, so whatever the hook starts shows up after this entry.
    note("Update " + frame());
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { note("LateUpdate " + frame()); }

  std::string frame() const { return std::to_string(engine().time().frameCount()); }

  // Each wait is measured from the moment the previous one ended, so the frame numbers add up
  // along the body.
  Routine allKinds() {
    note("begin " + frame());
    co_await NextFrame{};
    note("next frame " + frame());
    co_await WaitSeconds{0.5};
    note("0.5 s game " + frame());
    co_await WaitRealtime{0.25};
    note("0.25 s real " + frame());
  }

  // The wait is taken anew on each pass. At 1/60 s a frame, a period of 0.25 resumes every 15
  // frames: 15, 30, 45 and so on.
  Routine ticker(std::string name, double period, int times) {
    for (int i = 0; i < times; ++i) {
      co_await WaitSeconds{period};
      note(name + " " + frame());
    }
  }

  // The name is taken by value because the coroutine frame keeps its own copy; a reference to a
  // caller's temporary would dangle after the first wait.
  Routine guarded(std::string name) {
    // Built before the wait, so "freed" is noted both when the body finishes and when the routine
    // is cut off while waiting.
    Guard g{name};
    note(name + " waits");
    co_await WaitSeconds{1};
    note(name + " after");
  }

  // The token lives in the coroutine frame as a parameter. Its use count falls back to 1 only when
  // that frame is destroyed, even if the body never ran.
  Routine holding(std::shared_ptr<int> token) {
    note("body ran");
    co_await NextFrame{};
    (void)token;
  }

  // Hides (or destroys) its own object half-way, either before its first wait or after it.
  Routine selfHiding(bool waitFirst, bool destroy) {
    Guard g{"self"};
    if (waitFirst) co_await NextFrame{};
    note("before");
    if (destroy) {
      engine().destroy(&gameObject());
    } else {
      gameObject().setActive(false);
    }
    // Reached although the object is already hidden or destroyed: a running step is not
    // interrupted.
    note("after, still in the same step");
    // The routine ends at this wait, so the note below it must not appear.
    co_await NextFrame{};
    note("never");
  }

  Routine throwing() {
    // Waiting first makes the exception surface while the engine resumes the routine, not inside
    // StartCoroutine.
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }

  // The inner routine is started on the other component, so it belongs to that owner and outlives
  // this one when this object is hidden.
  Routine startsAnother(RoutineOwner& other) {
    Guard g{"outer"};
    note("outer starts inner");
    // The inner body runs up to its first wait within this call and hides this routine's object
    // before the call returns.
    other.StartCoroutine(other.hidesOwnerOf(*this));
    note("outer goes on");
    co_await NextFrame{};
    note("outer never");
  }

  Routine hidesOwnerOf(RoutineOwner& victim) {
    note("inner runs at once");
    victim.gameObject().setActive(false);
    co_await NextFrame{};
    note("inner next frame");
  }
};

class RoutinesTest : public testing_support::EngineTest {
 protected:
  // Set in the constructor, so that components made by the test body already have a trace to write
  // to.
  RoutinesTest() { gTrace = &trace; }
  ~RoutinesTest() override {
    // The engine goes first, while trace still exists and gTrace points at it. engine_ belongs to
    // the base class and would otherwise outlive trace, with the notes of its teardown lost.
    engine_.reset();
    gTrace = nullptr;
  }
  RoutineOwner* owner(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = parent ? parent->createChild(name) : engine_->createObject(name);
    return o->addComponent<RoutineOwner>();
  }
  // The trace without per-frame calls.
  std::vector<std::string> routineTrace() const {
    std::vector<std::string> out;
    // Both prefixes need a check, since "LateUpdate 2" does not begin with "Update". Only a match
    // at position 0 drops an entry.
    for (const auto& t : trace)
      if (t.rfind("Update", 0) != 0 && t.rfind("LateUpdate", 0) != 0) out.push_back(t);
    return out;
  }
  std::vector<std::string> trace;
};

TEST_F(RoutinesTest, WaitsForTheNextFrameGameSecondsAndRealSeconds) {
  RoutineOwner* o = owner("O");
  runFrames(1);
  o->StartCoroutine(o->allKinds());
  runFrames(60);
  // Started between frames 1 and 2 at 1/60 s: the next frame is 2; 0.5 s of game time after
  // frame 2 is frame 32; 0.25 s of real time after that is frame 47.
  EXPECT_THAT(routineTrace(),
              ElementsAre("begin 1", "next frame 2", "0.5 s game 32", "0.25 s real 47"));
}

TEST_F(RoutinesTest, ResumesAfterEveryUpdateAndBeforeLateUpdate) {
  RoutineOwner* a = owner("A");
  // A second owner shows that the routine waits for the updates of all objects, not just its own:
  // both "Update 2" entries come before "next frame 2".
  owner("B");
  runFrames(1);
  // Drops the notes of frame 1, so the trace covers exactly the frame under test.
  trace.clear();
  a->StartCoroutine(a->allKinds());
  runFrames(1);
  EXPECT_THAT(trace, ElementsAre("begin 1", "Update 2", "Update 2", "next frame 2", "LateUpdate 2",
                                 "LateUpdate 2"));
}

TEST_F(RoutinesTest, GameSecondsStandStillWhilePausedAndRealSecondsGoOn) {
  RoutineOwner* o = owner("O");
  engine_->time().setTimeScale(0);
  o->StartCoroutine(o->ticker("game", 0.5, 1));
  // The lambda captures nothing and takes the owner as a parameter. The closure is a temporary
  // that is gone after this statement, so a capture would dangle at the first resume, while a
  // parameter is kept in the coroutine frame.
  o->StartCoroutine([](RoutineOwner& self) -> Routine {
    co_await WaitRealtime{0.5};
    note("real " + self.frame());
  }(*o));
  // Two seconds are 120 frames. The real wait of 0.5 s ends at frame 30; the game wait has not
  // advanced at all.
  runFor(2);
  EXPECT_THAT(routineTrace(), ElementsAre("real 30"));
  engine_->time().setTimeScale(1);
  // The game wait still needs its full 0.5 s, or 30 frames, after frame 120, which gives 150.
  runFor(1);
  EXPECT_THAT(routineTrace(), ElementsAre("real 30", "game 150"));
}

TEST_F(RoutinesTest, SeveralRoutinesRunSideBySide) {
  RoutineOwner* o = owner("O");
  o->StartCoroutine(o->ticker("a", 0.25, 4));
  o->StartCoroutine(o->ticker("b", 0.5, 2));
  // A period of one frame must resume on each frame without skipping any: 1, 2, 3.
  o->StartCoroutine(o->ticker("c", 1.0 / 60, 3));
  EXPECT_EQ(engine_->routineCount(), 3u);
  runFor(1.2);
  // When two routines are due in the same frame they resume in the order they were started, so "a"
  // precedes "b" at frames 30 and 60.
  EXPECT_THAT(routineTrace(),
              ElementsAre("c 1", "c 2", "c 3", "a 15", "a 30", "b 30", "a 45", "a 60", "b 60"));
  EXPECT_EQ(engine_->routineCount(), 0u);
}

struct EndCase {
  const char* name;
  // Receives the owner and its parent, so a case can end the routine directly or from higher up in
  // the hierarchy.
  std::function<void(engine::Engine&, RoutineOwner& owner, GameObject& parent)> act;
  // True when the act must end the routine at once; false when the routine must carry on to its
  // normal end.
  bool ends;
};

TEST_F(RoutinesTest, EndsWithItsOwnerOrWhenItsObjectIsHiddenAndFreesItsLocals) {
  const std::vector<EndCase> cases = {
      {"component destroyed", [](auto& e, auto& o, auto&) { e.destroy(&o); }, true},
      {"object destroyed", [](auto& e, auto& o, auto&) { e.destroy(&o.gameObject()); }, true},
      {"parent destroyed", [](auto& e, auto&, auto& p) { e.destroy(&p); }, true},
      {"object hidden", [](auto&, auto& o, auto&) { o.gameObject().setActive(false); }, true},
      {"parent hidden", [](auto&, auto&, auto& p) { p.setActive(false); }, true},
      {"hidden and shown again at once",
       [](auto&, auto& o, auto&) {
         o.gameObject().setActive(false);
         o.gameObject().setActive(true);
       },
       true},
      {"stopped", [](auto&, auto& o, auto&) { o.StopAllCoroutines(); }, true},
      {"component disabled", [](auto&, auto& o, auto&) { o.setEnabled(false); }, false},
  };
  for (const EndCase& ec : cases) {
    SCOPED_TRACE(ec.name);
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    // Cleared after the old engine is gone, so notes from its teardown do not leak into this case.
    trace.clear();
    GameObject* parent = engine_->createObject("Parent");
    RoutineOwner* o = owner("O", parent);
    engine::RoutineHandle h = o->StartCoroutine(o->guarded("r"));
    ASSERT_TRUE(h.valid());
    // Half of the 1 s wait in guarded(), so the act hits a routine that is suspended.
    runFor(0.5);
    ec.act(*engine_, *o, *parent);
    if (ec.ends) {
      // Ended at once: the locals are gone before the frame goes on.
      EXPECT_THAT(routineTrace(), ElementsAre("r waits", "r freed"));
      EXPECT_FALSE(engine_->routineRunning(h));
    }
    // Brings the total to 1.5 s. An ended routine must stay silent past its old due time, while
    // the one on a disabled component resumes and finishes.
    runFor(1.0);
    if (ec.ends) {
      EXPECT_THAT(routineTrace(), ElementsAre("r waits", "r freed"));
    } else {
      EXPECT_THAT(routineTrace(), ElementsAre("r waits", "r after", "r freed"));
    }
    EXPECT_FALSE(engine_->routineRunning(h));
    EXPECT_EQ(engine_->routineCount(), 0u);
  }
}

TEST_F(RoutinesTest, StartingOnAHiddenObjectIsRefusedWithALogLine) {
  GameObject* panel = engine_->createObject("Panel");
  RoutineOwner* hidden = owner("Hidden");
  hidden->gameObject().setActive(false);
  RoutineOwner* underHidden = owner("Child", panel);
  // Hidden only through its parent: the child's own active flag is not touched.
  panel->setActive(false);
  RoutineOwner* destroyed = owner("Gone");
  // The pointer is used again below with no frame run in between, so the test relies on the
  // component's memory outliving destroy().
  engine_->destroy(destroyed);

  for (RoutineOwner* o : {hidden, underHidden, destroyed}) {
    SCOPED_TRACE(o->gameObject().path());
    // Cleared for each owner, so each refusal has to produce its own warning.
    log_.clear();
    auto token = std::make_shared<int>(0);
    engine::RoutineHandle h = o->StartCoroutine(o->holding(token));
    EXPECT_FALSE(h.valid());
    EXPECT_FALSE(engine_->routineRunning(h));
    EXPECT_EQ(token.use_count(), 1) << "the refused routine's frame is freed";
    EXPECT_TRUE(log_.contains("routine not started", engine::LogLevel::Warning));
    EXPECT_TRUE(log_.contains(o->gameObject().path()));
  }
  // StartCoroutine has to check the owner before running the first step; otherwise "body ran"
  // would be noted.
  EXPECT_THAT(trace, IsEmpty()) << "no refused routine ran";
  EXPECT_EQ(engine_->routineCount(), 0u);
}

TEST_F(RoutinesTest, ARoutineThatHidesOrDestroysItsOwnObjectEndsSafely) {
  struct SelfCase {
    const char* name;
    bool waitFirst;
    bool destroy;
  };
  for (const SelfCase& sc :
       {SelfCase{"hides at once", false, false}, SelfCase{"hides after a wait", true, false},
        SelfCase{"destroys at once", false, true}, SelfCase{"destroys after a wait", true, true}}) {
    SCOPED_TRACE(sc.name);
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    trace.clear();
    RoutineOwner* o = owner("O");
    RoutineOwner* bystander = owner("Bystander");
    // Ticks in frames 1 to 3, around the moment the other routine ends, to show that ending one
    // does not skip or drop another.
    bystander->StartCoroutine(bystander->ticker("bystander", 1.0 / 60, 3));
    o->StartCoroutine(o->selfHiding(sc.waitFirst, sc.destroy));
    // Covers the optional first wait, the step that hides the object and the bystander's three
    // ticks.
    runFrames(4);
    // It finishes the step it is in, then ends at its next wait; others are not disturbed.
    EXPECT_THAT(routineTrace(), ::testing::IsSupersetOf({"before", "after, still in the same step",
                                                         "self freed", "bystander 3"}));
    EXPECT_THAT(routineTrace(), ::testing::Not(::testing::Contains("never")));
    EXPECT_EQ(engine_->routineCount(), 0u);
  }
}

TEST_F(RoutinesTest, ARoutineStartedInsideAnotherRunsAtOnceAndCanEndItsStarter) {
  RoutineOwner* outer = owner("Outer");
  RoutineOwner* inner = owner("Inner");
  outer->StartCoroutine(outer->startsAnother(*inner));
  runFrames(3);
  // "outer freed" comes before the next frame: the starter, hidden from within its own step, is
  // freed as soon as it reaches its wait. The inner routine lives on because its own object is
  // still active.
  EXPECT_THAT(routineTrace(), ElementsAre("outer starts inner", "inner runs at once",
                                          "outer goes on", "outer freed", "inner next frame"));
}

TEST_F(RoutinesTest, StartedFromUpdateItRunsToItsFirstWaitThere) {
  RoutineOwner* o = owner("O");
  runFrames(1);
  trace.clear();
  o->onUpdate = [](RoutineOwner& self) {
    self.StartCoroutine(self.allKinds());
    // Clears the hook so that only the Update of frame 2 starts a routine.
    self.onUpdate = nullptr;
  };
  runFrames(2);
  // The routine begins during Update of frame 2, yet NextFrame resumes in frame 3, even though
  // waiting routines are resumed later in frame 2 as well.
  EXPECT_THAT(trace, ElementsAre("Update 2", "begin 2", "LateUpdate 2", "Update 3", "next frame 3",
                                 "LateUpdate 3"));
}

TEST_F(RoutinesTest, AnExceptionEndsTheRoutineWithALogLine) {
  RoutineOwner* o = owner("O");
  engine::RoutineHandle h = o->StartCoroutine(o->throwing());
  runFrames(3);
  EXPECT_FALSE(engine_->routineRunning(h));
  EXPECT_TRUE(log_.contains("boom", engine::LogLevel::Error));
  EXPECT_EQ(engine_->routineCount(), 0u);
}

TEST_F(RoutinesTest, TheEngineGoingAwayFreesRoutinesStillWaiting) {
  RoutineOwner* o = owner("O");
  o->StartCoroutine(o->guarded("r"));
  runFrames(2);
  // The 1 s wait is far from over after two frames, so only the engine's teardown can free the
  // guard here.
  engine_.reset();
  EXPECT_THAT(trace, ::testing::Contains("r freed"));
}

}  // namespace
