// The four kinds of delay (scheduled calls by name, tweens, the tweening library's delayed calls,
// timed routines) against game time, real time and the pause scales 0 and 0.000001; what ends
// them; and the clocks they count on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/tweens.h"
#include "platform/tween/tween.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "<label>:<what>" for every delay that went off, from any probe (probes may be gone by then).
std::vector<std::string>* gFired = nullptr;

// Reports each delay that goes off in two ways: firedAt holds the frame numbers, for exact timing,
// and the list behind gFired holds labelled names, which can still be read after the probe is
// destroyed.
class DelayProbe : public Component {
 public:
  static constexpr const char* kTypeName = "DelayProbe";
  std::string label = "probe";
  std::vector<std::uint64_t> firedAt;  // frame numbers
  float value = 0;

  void Fire() { fired("Fire"); }
  void Second() { fired("Second"); }
  void Third() { fired("Third"); }
  void CancelSecond() {
    fired("CancelSecond");
    CancelInvoke("Second");
  }
  DelayProbe* peer = nullptr;
  // Destroys another probe from inside a scheduled call, while calls of that probe may be due in
  // the same frame.
  void DestroyPeer() {
    fired("DestroyPeer");
    engine().destroy(peer);
  }
  // Schedules itself again from inside its own call, so the set of pending calls changes while the
  // engine is working through it.
  void Repeat() {
    fired("Repeat");
    Invoke("Repeat", 1.0f);
  }
  // Registered like the others but needs an argument, which a call by name alone cannot supply.
  void TakesInt(int) {}

  // `what` is taken by value because the routine outlives the call: the coroutine keeps its own
  // copy, where a reference could dangle after the first wait. The probe itself is not copied, so
  // the routine must end with it.
  engine::Routine waitGame(double s, std::string what) {
    co_await engine::WaitSeconds{s};
    fired(what);
  }
  engine::Routine waitReal(double s, std::string what) {
    co_await engine::WaitRealtime{s};
    fired(what);
  }

  void fired(const std::string& what) {
    firedAt.push_back(engine().time().frameCount());
    if (gFired) gFired->push_back(label + ":" + what);
  }
};

// Invoke() finds its target by these names, so a method missing here cannot be scheduled. Being at
// namespace scope, the registration is done before the tests run.
const engine::TypeRegistrar<DelayProbe> kProbeType("DelayProbe", [](auto& t) {
  t.op("Fire", &DelayProbe::Fire);
  t.op("Second", &DelayProbe::Second);
  t.op("Third", &DelayProbe::Third);
  t.op("CancelSecond", &DelayProbe::CancelSecond);
  t.op("DestroyPeer", &DelayProbe::DestroyPeer);
  t.op("Repeat", &DelayProbe::Repeat);
  t.op("TakesInt", &DelayProbe::TakesInt);
});

class DelaysTest : public testing_support::EngineTest {
 protected:
  DelaysTest() { gFired = &fired; }
  ~DelaysTest() override {
    // The engine goes first, while gFired still points to a live vector. Members of this class are
    // destroyed before those of the base, so otherwise the engine would outlive `fired`.
    engine_.reset();
    gFired = nullptr;
  }
  // Object and label share the name, so an entry such as "P:Fire" points back to the object "/P".
  DelayProbe* probe(const std::string& name) {
    auto* p = engine_->createObject(name)->addComponent<DelayProbe>();
    p->label = name;
    return p;
  }
  std::vector<std::string> fired;
};

// --- One table for all four kinds -------------------------------------------------------

enum class Kind {
  Invoke,
  Tween,
  TweenIgnoringTimeScale,
  DelayedCall,  // the library's default: real time
  DelayedCallOnGameTime,
  RoutineGameSeconds,
  RoutineRealSeconds,
};

struct KindCase {
  Kind kind;
  const char* name;
  // Whether the delay should run out on time even when the time scale is 0 or nearly 0.
  bool realTime;
};

const KindCase kKinds[] = {
    {Kind::Invoke, "Invoke by name", false},
    {Kind::Tween, "tween", false},
    {Kind::TweenIgnoringTimeScale, "tween ignoring the time scale", true},
    {Kind::DelayedCall, "delayed call", true},
    {Kind::DelayedCallOnGameTime, "delayed call on game time", false},
    {Kind::RoutineGameSeconds, "routine WaitSeconds", false},
    {Kind::RoutineRealSeconds, "routine WaitRealtime", true},
};

// Starts one delay of the given kind, each ending in Fire(), so one check serves them all. It uses
// the tween manager directly, so these tweens and delayed calls are not linked to the probe's
// object; the probe has to outlive them.
void startDelay(Kind kind, DelayProbe& p, float seconds) {
  tween::TweenManager& tw = p.engine().tweens();
  DelayProbe* self = &p;
  auto fire = [self] { self->Fire(); };
  switch (kind) {
    case Kind::Invoke:
      p.Invoke("Fire", seconds);
      break;
    case Kind::Tween:
      tw.to([self] { return self->value; }, [self](float v) { self->value = v; }, 1.0f, seconds)
          .onComplete(fire);
      break;
    case Kind::TweenIgnoringTimeScale:
      tw.to([self] { return self->value; }, [self](float v) { self->value = v; }, 1.0f, seconds)
          .ignoreTimeScale()
          .onComplete(fire);
      break;
    case Kind::DelayedCall:
      tw.delayedCall(seconds, fire);
      break;
    case Kind::DelayedCallOnGameTime:
      // The last argument turns off ignoring the time scale, which puts the call on game time.
      tw.delayedCall(seconds, fire, false);
      break;
    case Kind::RoutineGameSeconds:
      p.StartCoroutine(p.waitGame(seconds, "Fire"));
      break;
    case Kind::RoutineRealSeconds:
      p.StartCoroutine(p.waitReal(seconds, "Fire"));
      break;
  }
}

TEST_F(DelaysTest, EachKindCountsItsClockAndFiresOnTheFrameItsTimeHasPassed) {
  for (const KindCase& kc : kKinds) {
    for (int fps : {60, 30}) {
      for (float scale : {1.0f, 0.0f, 0.000001f}) {
        SCOPED_TRACE(std::string(kc.name) + " at " + std::to_string(fps) + " fps, time scale " +
                     std::to_string(scale));
        // Destroys the old engine before the new one is built; assigning alone would have both
        // alive for a moment.
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        const double dt = 1.0 / fps;
        DelayProbe* p = probe("P");
        // Starts away from frame 0, so a delay that counted from the engine's start instead of
        // from its own would fire on the wrong frame.
        runFrames(3, dt);
        const std::uint64_t startFrame = engine_->time().frameCount();
        engine_->time().setTimeScale(scale);
        startDelay(kc.kind, *p, 1.5f);

        runFrames(3 * fps, dt);  // 3 s of real time
        // 1.5 s are 90 frames at 60 fps and 45 frames at 30 fps.
        const std::uint64_t due = startFrame + static_cast<std::uint64_t>(1.5 * fps);
        if (kc.realTime || scale == 1.0f) {
          // Exactly on the frame where 1.5 s have passed: not a frame early, not a frame late.
          EXPECT_THAT(p->firedAt, ElementsAre(due));
        } else {
          // At scale 0.000001 the 3 s of real time add just 0.000003 s of game time.
          EXPECT_THAT(p->firedAt, IsEmpty()) << "game-time delays stand (nearly) still";
          // Back to normal speed, what is left of the 1.5 s runs out.
          engine_->time().setTimeScale(1);
          const std::uint64_t resumed = engine_->time().frameCount();
          runFrames(2 * fps, dt);
          // The little game time gained at the tiny scale is far less than one frame, so the full
          // 90 or 45 frames are still to run.
          EXPECT_THAT(p->firedAt, ElementsAre(resumed + static_cast<std::uint64_t>(1.5 * fps)));
        }
      }
    }
  }
}

TEST_F(DelaysTest, EachKindEndsWithItsOwnerOrItsObject) {
  // Invokes and routines belong to the component; tweens and delayed calls made through the
  // engine's shortcuts are linked to the component's object.
  struct EndCase {
    const char* name;
    void (*start)(DelayProbe&);
    // True where destroying the component alone is enough. The other kinds are tried only by
    // destroying the object, so there ByComponent stays alive and its delay is expected to fire.
    bool endsWithTheComponent;
  };
  const EndCase cases[] = {
      {"Invoke", [](DelayProbe& p) { p.Invoke("Fire", 1); }, true},
      {"routine on game time", [](DelayProbe& p) { p.StartCoroutine(p.waitGame(1, "Fire")); },
       true},
      {"routine on real time", [](DelayProbe& p) { p.StartCoroutine(p.waitReal(1, "Fire")); },
       true},
      {"delayed call", [](DelayProbe& p) { engine::tw::delayedCall(p, 1, [&p] { p.Fire(); }); },
       false},
      {"tween",
       [](DelayProbe& p) {
         engine::tw::value(
             p, [&p] { return p.value; }, [&p](float v) { p.value = v; }, 1, 1)
             .onComplete([&p] { p.Fire(); });
       },
       false},
  };
  for (const EndCase& ec : cases) {
    SCOPED_TRACE(ec.name);
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    fired.clear();
    DelayProbe* byComponent = probe("ByComponent");
    DelayProbe* byObject = probe("ByObject");
    DelayProbe* survivor = probe("Survivor");
    // All three start the same 1 s delay. At 0.5 s one may lose its component and one loses its
    // object, while the third shows that the delay does fire when nothing is destroyed.
    for (DelayProbe* p : {byComponent, byObject, survivor}) ec.start(*p);
    runFor(0.5);
    if (ec.endsWithTheComponent) engine_->destroy(byComponent);
    engine_->destroy(&byObject->gameObject());
    runFor(1.5);
    if (ec.endsWithTheComponent) {
      EXPECT_THAT(fired, ElementsAre("Survivor:Fire"));
    } else {
      EXPECT_THAT(fired, ElementsAre("ByComponent:Fire", "Survivor:Fire"));
    }
    // Checks that nothing is left behind as well: an ended delay must be gone from the engine, not
    // just silent.
    EXPECT_EQ(engine_->routineCount(), 0u);
    EXPECT_EQ(engine_->tweens().activeCount(), 0);
  }
}

TEST_F(DelaysTest, ASceneChangeEndsTheDelaysOfItsObjectsAndPersistentOnesGoOn) {
  testing_support::TempContent content;
  content.write("scenes/0.json", R"({"objects": [
    {"name": "Ads", "persistent": true,
     "components": [{"type": "DelayProbe", "fields": {}}]},
    {"name": "Splash", "components": [{"type": "DelayProbe"}]}
  ]})");
  content.write("scenes/1.json", R"({"objects": [{"name": "Menu"}]})");
  testing_support::installNumberedScenes(*engine_);
  ASSERT_TRUE(engine_->loadSceneNow(0));
  for (const char* name : {"/Ads", "/Splash"}) {
    auto* p = engine_->find(name)->getComponent<DelayProbe>();
    // Skips the leading slash: "/Ads" gives the label "Ads".
    p->label = name + 1;
    p->Invoke("Fire", 1);
    p->StartCoroutine(p->waitReal(1, "Routine"));
    engine::tw::delayedCall(*p, 1, [p] { p->fired("DelayedCall"); });
    engine::tw::value(
        *p, [p] { return p->value; }, [p](float v) { p->value = v; }, 1, 1)
        .onComplete([p] { p->fired("Tween"); });
  }
  // Stops halfway through the 1 s delays, so the scene change meets all of them pending. The
  // second after the change is long enough for the surviving ones to run out.
  runFor(0.5);
  ASSERT_TRUE(engine_->loadSceneNow(1));
  runFor(1.0);
  // All four are due at about the same moment, and the order between the kinds is not what is
  // tested, hence the unordered match. Nothing from Splash may appear.
  EXPECT_THAT(fired, ::testing::UnorderedElementsAre("Ads:Fire", "Ads:Routine", "Ads:DelayedCall",
                                                     "Ads:Tween"));
}

TEST_F(DelaysTest, DestroyingTheOwnerComponentEndsItsTweensAndDelayedCallsWhileItsObjectLives) {
  DelayProbe* p = probe("P");
  engine_->find("/P")->addComponent<DelayProbe>();  // the object keeps a live component
  engine::tw::delayedCall(*p, 1, [p] { p->fired("DelayedCall"); });
  engine::tw::value(
      *p, [p] { return p->value; }, [p](float v) { p->value = v; }, 1, 1)
      .onComplete([p] { p->fired("Tween"); });
  runFor(0.5);
  // Destroys only the first probe. The object and its second component live on, so the tweens
  // cannot be ended by the object going away.
  engine_->destroy(p);
  runFor(1.0);  // the callables captured the freed component: they must not run
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(engine_->tweens().activeCount(), 0);
}

// --- Scheduled calls by name ---------------------------------------------------------------

TEST_F(DelaysTest, InvokeRunsDueCallsInOrderOfDueTimeThenOfScheduling) {
  DelayProbe* p = probe("P");
  p->Invoke("Third", 0.5f);
  p->Invoke("Fire", 0.2f);
  p->Invoke("Second", 0.2f);
  // One frame of 1 s makes all three due together, so their order comes from the queue. Fire and
  // Second tie at 0.2 s and keep the order they were scheduled in; Third was scheduled first but
  // is due last.
  runFrames(1, 1.0);
  EXPECT_THAT(fired, ElementsAre("P:Fire", "P:Second", "P:Third"));
}

TEST_F(DelaysTest, InvokeCanBeCancelledOneByOneOrAllAndReportsWhatIsPending) {
  DelayProbe* p = probe("P");
  p->Invoke("Fire", 1);
  p->Invoke("Second", 1);
  p->Invoke("Third", 1);
  EXPECT_TRUE(p->IsInvoking("Second"));
  p->CancelInvoke("Second");
  EXPECT_FALSE(p->IsInvoking("Second"));
  EXPECT_TRUE(p->IsInvoking("Fire"));
  runFor(1.5);
  EXPECT_THAT(fired, ElementsAre("P:Fire", "P:Third"));
  EXPECT_FALSE(p->IsInvoking("Fire")) << "a call that ran is no longer pending";

  fired.clear();
  p->Invoke("Fire", 1);
  p->Invoke("Third", 1);
  // Without a name it cancels every pending call of the component.
  p->CancelInvoke();
  runFor(1.5);
  EXPECT_THAT(fired, IsEmpty());
}

// Being due is not enough: a call must still be valid when its turn comes. By due time,
// CancelSecond at 0.1 s removes Second at 0.2 s, then Q fires at 0.3 s, DestroyPeer at 0.35 s
// takes Q away along with its Third at 0.4 s, and P's own Third at 0.45 s still runs.
TEST_F(DelaysTest, ACallCancelledByAnEarlierOneOfTheSameFrameDoesNotRun) {
  DelayProbe* p = probe("P");
  DelayProbe* q = probe("Q");
  p->peer = q;
  p->Invoke("CancelSecond", 0.1f);
  p->Invoke("Second", 0.2f);
  q->Invoke("Fire", 0.3f);
  p->Invoke("DestroyPeer", 0.35f);
  q->Invoke("Third", 0.4f);
  p->Invoke("Third", 0.45f);
  runFrames(1, 1.0);  // all of them are due in this one frame
  EXPECT_THAT(fired, ElementsAre("P:CancelSecond", "Q:Fire", "P:DestroyPeer", "P:Third"));
}

TEST_F(DelaysTest, AnInvokedOperationCanScheduleItselfAgain) {
  DelayProbe* p = probe("P");
  p->Invoke("Repeat", 1);
  const std::uint64_t start = engine_->time().frameCount();
  runFor(3.5);
  // One second is 60 frames. The run of 3.5 s is 210 frames, so the fourth call, due at 240, is
  // not reached.
  EXPECT_THAT(p->firedAt, ElementsAre(start + 60, start + 120, start + 180));
}

TEST_F(DelaysTest, InvokeOfAnOperationThatCannotBeCalledByNameIsReported) {
  DelayProbe* p = probe("P");
  p->Invoke("NoSuchOp", 0.1f);
  // Looked for before any frame runs, so an unknown name has to be reported by Invoke() itself and
  // must not stay pending.
  EXPECT_TRUE(log_.contains("no operation \"NoSuchOp\"", engine::LogLevel::Error));
  EXPECT_FALSE(p->IsInvoking("NoSuchOp"));

  p->Invoke("TakesInt", 0.1f);
  runFor(0.5);
  EXPECT_TRUE(log_.contains("TakesInt takes an int", engine::LogLevel::Error));
}

TEST_F(DelaysTest, InvokeOnAComponentOfAnUnregisteredTypeIsReported) {
  // A local type without a TypeRegistrar, so the engine has no operations to look up for it.
  struct Plain : Component {};
  auto* c = engine_->createObject("X")->addComponent<Plain>();
  c->Invoke("Anything", 0);
  EXPECT_TRUE(log_.contains("no operation \"Anything\"", engine::LogLevel::Error));
  // Goes on for two frames to show that the refused call causes no trouble later.
  runFrames(2);
}

// --- Clocks --------------------------------------------------------------------------------

class StepCounter : public Component {
 public:
  std::vector<double> stepTimes;
  std::vector<float> stepDeltas;
  int updates = 0;
  void FixedUpdate() override {
    // Read inside the step, time() and deltaTime() should give the step's own time and length, not
    // those of the frame around it.
    stepTimes.push_back(engine().time().time());
    stepDeltas.push_back(engine().time().deltaTime());
  }
  void Update() override { ++updates; }
};

TEST_F(DelaysTest, PhysicsStepsAre20msOfGameTime) {
  struct StepCase {
    float scale;
    double seconds;
    std::size_t steps;
  };
  // Steps are the game time divided by 0.02 s: 1 s at scale 0.5 is 0.5 s, so 25 steps, and 1 s at
  // scale 2 gives 100. Ten seconds at 0.000001 make 0.00001 s, too short for a single step.
  for (const StepCase& sc : {StepCase{1, 1, 50}, StepCase{0.5f, 1, 25}, StepCase{0, 5, 0},
                             StepCase{2, 1, 100}, StepCase{0.000001f, 10, 0}}) {
    SCOPED_TRACE("time scale " + std::to_string(sc.scale));
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    auto* c = engine_->createObject("C")->addComponent<StepCounter>();
    engine_->time().setTimeScale(sc.scale);
    runFor(sc.seconds);
    EXPECT_EQ(c->stepTimes.size(), sc.steps);
    for (std::size_t i = 0; i < c->stepTimes.size(); ++i) {
      // The first step lies at 0.02 s, not at 0, hence i + 1.
      EXPECT_NEAR(c->stepTimes[i], 0.02 * static_cast<double>(i + 1), 1e-9);
      EXPECT_FLOAT_EQ(c->stepDeltas[i], 0.02f);
    }
  }
}

TEST_F(DelaysTest, AHitchCatchesUpABoundedNumberOfStepsPerFrameAndLosesNone) {
  auto* c = engine_->createObject("C")->addComponent<StepCounter>();
  runFor(1.0);
  ASSERT_EQ(c->stepTimes.size(), 50u);

  std::vector<std::size_t> perFrame;
  // Runs one frame and notes how many physics steps it contained.
  auto frame = [&](double dt) {
    std::size_t before = c->stepTimes.size();
    engine_->frame(dt);
    perFrame.push_back(c->stepTimes.size() - before);
  };
  frame(1.0);  // a one-second hitch: 50 steps owed
  for (int i = 0; i < 120; ++i) frame(1.0 / 60);
  // The frame owes more steps than the limit allows, so it must use the limit in full; the rest is
  // spread over later frames.
  EXPECT_EQ(perFrame[0], static_cast<std::size_t>(engine::Time::kMaxStepsPerFrame));
  for (std::size_t n : perFrame)
    EXPECT_LE(n, static_cast<std::size_t>(engine::Time::kMaxStepsPerFrame));
  // 1 s + 1 s hitch + 2 s = 4 s of game time: every step ran, each 0.02 s after the last.
  EXPECT_EQ(c->stepTimes.size(), 200u);
  EXPECT_NEAR(c->stepTimes.back(), 4.0, 1e-9);
  // The step clock may trail game time by less than one step once the backlog is worked off.
  EXPECT_NEAR(engine_->time().fixedTime(), engine_->time().gameTime(), 0.02);
}

TEST_F(DelaysTest, ClocksAndDeltasFollowTheTimeScale) {
  runFrames(30);
  engine_->time().setTimeScale(0.5f);
  runFrames(30);
  // A reference to the live clock, so the checks after the next scale change read new values.
  const engine::Time& t = engine_->time();
  EXPECT_NEAR(t.realtimeSinceStartup(), 1.0, 1e-9);
  // 30 frames at full speed give 0.5 s and 30 at half speed give 0.25 s of game time, while real
  // time reaches 1 s.
  EXPECT_NEAR(t.gameTime(), 0.75, 1e-9);
  EXPECT_FLOAT_EQ(t.deltaTime(), 0.5f / 60);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 1.0f / 60);
  EXPECT_EQ(t.frameCount(), 60u);

  engine_->time().setTimeScale(0.000001f);
  runFor(10);
  // Ten real seconds at 0.000001 add 0.00001 s. The tolerance is tighter than that, so losing the
  // tiny share would show.
  EXPECT_NEAR(t.gameTime(), 0.75 + 0.00001, 1e-9);
  EXPECT_NEAR(t.realtimeSinceStartup(), 11.0, 1e-9);
}

TEST_F(DelaysTest, SmoothedDeltaFollowsTheFrameTimeWithoutJumping) {
  // Lets the average settle at the steady frame time first, so that the single slow frame is the
  // only disturbance.
  runFrames(120);
  EXPECT_NEAR(engine_->time().smoothDeltaTime(), 1.0 / 60, 1e-6);
  engine_->frame(1.0);
  float afterHitch = engine_->time().smoothDeltaTime();
  EXPECT_GT(afterHitch, 1.0f / 60);
  EXPECT_LT(afterHitch, 0.5f) << "one slow frame must not dominate";
  runFrames(60);
  EXPECT_NEAR(engine_->time().smoothDeltaTime(), 1.0 / 60, 1e-4);
  engine_->time().setTimeScale(0);
  runFrames(60);
  EXPECT_NEAR(engine_->time().smoothDeltaTime(), 0, 1e-4) << "it smooths the scaled delta";
}

TEST_F(DelaysTest, TimeScaleIsClampedToAUsableValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct ScaleCase {
    float set;
    float read;
  };
  // NaN is in the list because it fails ordinary comparisons, so a plain "less than zero" test
  // would let it through. The small positive scale must come back unchanged, since the pause
  // relies on it.
  for (const ScaleCase& sc :
       {ScaleCase{-1, 0}, ScaleCase{nan, 0}, ScaleCase{-inf, 0}, ScaleCase{0, 0},
        ScaleCase{0.000001f, 0.000001f}, ScaleCase{1, 1}, ScaleCase{3, 3}}) {
    SCOPED_TRACE(sc.set);
    engine_->time().setTimeScale(sc.set);
    EXPECT_EQ(engine_->time().timeScale(), sc.read);
  }
  // An endless scale would make game time endless for good; it is held to a finite maximum.
  engine_->time().setTimeScale(inf);
  EXPECT_TRUE(std::isfinite(engine_->time().timeScale()));
  EXPECT_GT(engine_->time().timeScale(), 1.0f);
  // Checks the effect too: even at the largest scale, ten frames must leave game time finite.
  runFrames(10);
  EXPECT_TRUE(std::isfinite(engine_->time().gameTime()));
}

TEST_F(DelaysTest, ABadFrameDeltaPassesNoTime) {
  runFrames(6);
  const double real = engine_->time().realtimeSinceStartup();
  const double game = engine_->time().gameTime();
  for (double dt : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(dt);
    engine_->frame(dt);
    // Exact equality is meant here: a bad delta must add nothing at all, not merely very little.
    EXPECT_EQ(engine_->time().realtimeSinceStartup(), real);
    EXPECT_EQ(engine_->time().gameTime(), game);
    EXPECT_EQ(engine_->time().unscaledDeltaTime(), 0.0f);
  }
  // Six normal frames and three bad ones: a frame with a bad delta still counts as a frame.
  EXPECT_EQ(engine_->time().frameCount(), 9u);
}

TEST_F(DelaysTest, TheFrameRateCapSetsTheHeadlessFrameLength) {
  EXPECT_DOUBLE_EQ(engine_->capDelta(), 1.0 / 60) << "uncapped steps at 60";
  engine_->time().setTargetFrameRate(30);
  EXPECT_DOUBLE_EQ(engine_->capDelta(), 1.0 / 30);
  // A target of 0 means no cap, so the length returns to the default of 1/60 s instead of dividing
  // by zero.
  engine_->time().setTargetFrameRate(0);
  EXPECT_DOUBLE_EQ(engine_->capDelta(), 1.0 / 60);
}

}  // namespace
