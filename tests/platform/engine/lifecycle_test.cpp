// The component lifecycle as the game relies on it: creation before start-up, start-up before
// the first frame, enable/disable on show/hide, no calls to hidden objects, destroy at the end
// of the frame, changes during an update taking effect at a safe point, `instance` fields and
// persistent objects across scene loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every LifeRecorder writes "<label>.<Callback>" here.
std::vector<std::string>* gEvents = nullptr;

// A component that logs every lifecycle call it gets and then runs an optional test-supplied hook,
// so a test can hide, destroy, spawn or load at an exact point of the frame and read the resulting
// order from one shared list.
class LifeRecorder : public Component {
 public:
  static constexpr const char* kTypeName = "LifeRecorder";
  using Hook = std::function<void(LifeRecorder&)>;

  std::string label;  // defaults to the object's name
  // An unset hook is skipped. Awake and OnEnable run inside addComponent when the object is shown,
  // so a hook for those two has to be set while the object is still hidden.
  Hook onAwake, onEnable, onDisable, onStart, onFixed, onUpdate, onLate, onDestroy;

  void Awake() override { note("Awake", onAwake); }
  void OnEnable() override { note("OnEnable", onEnable); }
  void OnDisable() override { note("OnDisable", onDisable); }
  void Start() override { note("Start", onStart); }
  void FixedUpdate() override { note("FixedUpdate", onFixed); }
  void Update() override { note("Update", onUpdate); }
  void LateUpdate() override { note("LateUpdate", onLate); }
  void OnDestroy() override { note("OnDestroy", onDestroy); }

  // Read afresh for each event, so changing the label in mid-test renames only the events that
  // follow. Since `only` splits at the first dot, a name or label used here must not contain one.
  std::string who() const { return label.empty() ? gameObject().name() : label; }

 private:
  void note(const char* what, const Hook& hook) {
    // The event is written before the hook runs, so whatever the hook causes lands after it: A
    // destroying B in its Update reads "A.Update", "B.OnDisable".
    if (gEvents) gEvents->push_back(who() + "." + what);
    if (hook) {
      // Setting the member to nullptr from inside the hook would destroy the closure while it is
      // running. The copy keeps it alive until it returns, and its by-reference captures still
      // reach the test's locals.
      Hook h = hook;  // the hook may replace itself
      h(*this);
    }
  }
};

// A manager in the game's style: names itself in `instance` when created.
class LifeManager : public Component {
 public:
  static constexpr const char* kTypeName = "LifeManager";
  static LifeManager* instance;
  void Awake() override { instance = this; }
  // Passing `this` lets the release depend on who holds the field: a manager that has already been
  // replaced leaves its successor's pointer alone.
  void OnDestroy() override { engine::releaseInstance(instance, this); }
};
LifeManager* LifeManager::instance = nullptr;

// The registered name is what the scene JSON below gives as "type", which is how the loader can
// create this test-only component.
const engine::TypeRegistrar<LifeRecorder> kRecorderType("LifeRecorder", [](auto& t) {
  t.field("label", &LifeRecorder::label);
});
const engine::TypeRegistrar<LifeManager> kManagerType("LifeManager", [](auto&) {});

// One physics step per frame, so every frame reads FixedUpdate, Update, LateUpdate.
constexpr double kStep = 0.02;

class LifecycleTest : public testing_support::EngineTest {
 protected:
  LifecycleTest() { gEvents = &events; }
  // `events` belongs to this class and so dies before the base class members. The engine therefore
  // goes first, while its callbacks still have a list to write to. The static instance is cleared
  // so that the next test in this process starts from null.
  ~LifecycleTest() override {
    engine_.reset();  // teardown callbacks still write into `events`
    gEvents = nullptr;
    LifeManager::instance = nullptr;
  }

  // Without a parent the object becomes a scene root. On a shown object the component is created
  // and enabled before this returns, while Start waits for a frame, so hooks from onStart onwards
  // can still be set on the result.
  LifeRecorder* spawn(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = parent ? parent->createChild(name) : engine_->createObject(name);
    return o->addComponent<LifeRecorder>();
  }
  void frames(int n) { runFrames(n, kStep); }

  // Events whose callback is one of `kinds`, in order.
  std::vector<std::string> only(std::initializer_list<std::string> kinds) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      // Takes the part after the dot, so "Cchild.OnDisable" is matched as "OnDisable" whatever the
      // object is called.
      std::string kind = e.substr(e.find('.') + 1);
      if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) out.push_back(e);
    }
    return out;
  }
  int count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  // An event that was never recorded gives events.size(), one past every real position. The order
  // checks are paired with count checks so that both events are known to exist.
  std::size_t indexOf(const std::string& event) const {
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) -
                                    events.begin());
  }

  std::vector<std::string> events;
};

// --- Scene load order ------------------------------------------------------------------

TEST_F(LifecycleTest, SceneFileAwakesEveryShownObjectBeforeAnyStartAndStartsBeforeFirstFrame) {
  testing_support::TempContent content;
  // The manager stands last on purpose: Reader is created before `instance` is set, so only its
  // Start can count on the field. LifeManager records no events and so is absent from the expected
  // lists.
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Reader", "components": [{"type": "LifeRecorder"}]},
    {"name": "Panel", "components": [{"type": "LifeRecorder"}],
     "children": [{"name": "Button", "components": [{"type": "LifeRecorder"}]}]},
    {"name": "Later", "shown": false, "components": [{"type": "LifeRecorder"}]},
    {"name": "Manager", "components": [{"type": "LifeManager"}]}
  ]})");
  testing_support::installNumberedScenes(*engine_);
  ASSERT_TRUE(engine_->loadSceneNow(1));

  // Loading wakes the scene; nothing starts until the first frame.
  EXPECT_THAT(events, ElementsAre("Reader.Awake", "Reader.OnEnable", "Panel.Awake",
                                  "Panel.OnEnable", "Button.Awake", "Button.OnEnable"));
  ASSERT_NE(LifeManager::instance, nullptr);

  // A component placed before the manager already sees its instance at start-up.
  LifeManager* seen = nullptr;
  // Setting the hook after the load is still in time, because no Start has run yet.
  engine_->find("/Reader")->getComponent<LifeRecorder>()->onStart = [&](LifeRecorder&) {
    seen = LifeManager::instance;
  };
  events.clear();
  frames(1);
  // Each phase runs over all components before the next phase begins, with a parent ahead of its
  // child. All Starts come before the first FixedUpdate.
  EXPECT_THAT(events, ElementsAre("Reader.Start", "Panel.Start", "Button.Start",
                                  "Reader.FixedUpdate", "Panel.FixedUpdate", "Button.FixedUpdate",
                                  "Reader.Update", "Panel.Update", "Button.Update",
                                  "Reader.LateUpdate", "Panel.LateUpdate", "Button.LateUpdate"));
  EXPECT_EQ(seen, LifeManager::instance);

  // An object first shown later is created then, and starts before its first frame.
  events.clear();
  engine_->find("/Later")->setActive(true);
  EXPECT_THAT(events, ElementsAre("Later.Awake", "Later.OnEnable"));
  events.clear();
  frames(1);
  EXPECT_THAT(only({"Start", "FixedUpdate", "Update"}),
              ElementsAre("Later.Start", "Reader.FixedUpdate", "Panel.FixedUpdate",
                          "Button.FixedUpdate", "Later.FixedUpdate", "Reader.Update",
                          "Panel.Update", "Button.Update", "Later.Update"));
}

// --- Show, hide, enable, disable ------------------------------------------------------

struct ToggleCase {
  const char* name;
  // Gets the parent and child objects, then their recorders. It runs after one full frame, so both
  // have already been created, enabled and started.
  std::function<void(GameObject& parent, GameObject& child, LifeRecorder& p, LifeRecorder& c)> act;
  std::vector<std::string> expected;
  // Whether the child should end up both shown, through all its parents, and enabled. It also
  // decides if the frames that follow must call it.
  bool childActiveAfter;
};

TEST_F(LifecycleTest, ShowHideEnableDisableNotifyOncePerChangeAndNeverRecreate) {
  const std::vector<ToggleCase> cases = {
      {"hide child",
       [](auto&, auto& c, auto&, auto&) { c.setActive(false); },
       {"C.OnDisable"},
       false},
      {"hide parent hides the subtree",
       [](auto& p, auto&, auto&, auto&) { p.setActive(false); },
       {"P.OnDisable", "C.OnDisable"},
       false},
      {"hide then show at once restarts",
       [](auto&, auto& c, auto&, auto&) {
         // Both changes are reported although the end state equals the start: notices go out at
         // each call and are not merged at the end of the frame.
         c.setActive(false);
         c.setActive(true);
       },
       {"C.OnDisable", "C.OnEnable"},
       true},
      {"hiding a hidden object does nothing",
       [](auto&, auto& c, auto&, auto&) {
         c.setActive(false);
         c.setActive(false);
       },
       {"C.OnDisable"},
       false},
      {"disable then enable the component",
       [](auto&, auto&, auto&, auto& rc) {
         rc.setEnabled(false);
         rc.setEnabled(true);
       },
       {"C.OnDisable", "C.OnEnable"},
       true},
      {"a disabled component stays quiet when its object is shown again",
       [](auto&, auto& c, auto&, auto& rc) {
         c.setActive(false);
         // The object is already hidden, so the component has had its OnDisable and this adds no
         // second one. It still counts, because showing the object afterwards must not enable the
         // component.
         rc.setEnabled(false);
         c.setActive(true);
       },
       {"C.OnDisable"},
       false},
      {"showing a child under a hidden parent does not enable it",
       [](auto& p, auto& c, auto&, auto&) {
         p.setActive(false);
         // The child went inactive along with its parent, so flipping its own flag changes nothing
         // in effect and sends no event. Its flag ends up shown, but the hidden parent keeps it
         // inactive.
         c.setActive(false);
         c.setActive(true);
       },
       {"P.OnDisable", "C.OnDisable"},
       false},
      {"showing the parent again re-enables the child",
       [](auto& p, auto&, auto&, auto&) {
         p.setActive(false);
         p.setActive(true);
       },
       {"P.OnDisable", "C.OnDisable", "P.OnEnable", "C.OnEnable"},
       true},
  };
  for (const ToggleCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case gets a fresh engine. The old one is dropped first so that two never exist
    // together, and `events` is cleared afterwards because that teardown writes into it.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
    events.clear();
    LifeRecorder* p = spawn("P");
    LifeRecorder* c = spawn("C", &p->gameObject());
    // Uses up the first Start, so that any Awake or Start seen after the action would be a real
    // repeat.
    frames(1);
    events.clear();

    tc.act(p->gameObject(), c->gameObject(), *p, *c);
    EXPECT_EQ(events, tc.expected);
    EXPECT_EQ(c->isActiveAndEnabled(), tc.childActiveAfter);

    // Whatever happened, nothing is created or started a second time, and only an active
    // child gets its per-frame calls.
    events.clear();
    frames(3);
    EXPECT_THAT(only({"Awake", "Start"}), IsEmpty());
    // Each of the three frames holds exactly one physics step, so an active child gets three calls
    // of every kind, FixedUpdate included.
    int perFrame = tc.childActiveAfter ? 3 : 0;
    EXPECT_EQ(count("C.FixedUpdate"), perFrame);
    EXPECT_EQ(count("C.Update"), perFrame);
    EXPECT_EQ(count("C.LateUpdate"), perFrame);
    engine_.reset();
  }
}

TEST_F(LifecycleTest, HiddenObjectsGetNoPerFrameCallsUntilShownAgain) {
  LifeRecorder* r = spawn("R");
  frames(2);
  r->gameObject().setActive(false);
  events.clear();
  frames(10);
  EXPECT_THAT(events, IsEmpty());

  r->gameObject().setActive(true);
  frames(2);
  // OnEnable comes from setActive itself, before any frame. Then two frames give three calls each,
  // seven events in all, with no second Start.
  EXPECT_THAT(events, ElementsAre("R.OnEnable", "R.FixedUpdate", "R.Update", "R.LateUpdate",
                                  "R.FixedUpdate", "R.Update", "R.LateUpdate"));
}

TEST_F(LifecycleTest, StartWaitsUntilTheComponentIsFirstActive) {
  GameObject* hidden = engine_->createObject("H");
  hidden->setActive(false);
  hidden->addComponent<LifeRecorder>();
  // A component disabled in the scene: created with its object, never enabled.
  GameObject* d = engine_->createObject("D");
  // Hidden first so that adding the component does not wake it. Otherwise OnEnable would be
  // recorded before setEnabled(false) could prevent it.
  d->setActive(false);
  LifeRecorder* off = d->addComponent<LifeRecorder>();
  off->setEnabled(false);
  d->setActive(true);
  frames(3);
  // The hidden one is not even created; the disabled one is created but not started.
  EXPECT_THAT(events, ElementsAre("D.Awake"));

  events.clear();
  off->setEnabled(true);
  hidden->setActive(true);
  frames(1);
  // The two orders differ. Start runs D first, which was enabled first, while the per-frame calls
  // run H first, whose component was added first.
  EXPECT_THAT(only({"Awake", "OnEnable", "Start", "FixedUpdate", "Update"}),
              ElementsAre("D.OnEnable", "H.Awake", "H.OnEnable", "D.Start", "H.Start",
                          "H.FixedUpdate", "D.FixedUpdate", "H.Update", "D.Update"));
}

// Components waiting for their first Start go by their start order, registration order among
// equals: a component that sets a value the level's manager may overrule starts before it.
TEST_F(LifecycleTest, StartOrderPutsLowerOrdersFirstAndKeepsRegistrationOrderAmongEquals) {
  LifeRecorder* manager = spawn("Manager");
  LifeRecorder* early = spawn("Early");
  LifeRecorder* late = spawn("Late");
  spawn("Plain");
  // The orders are set after creation but before the first frame, which is when they are used.
  // Early's -1 beats Manager's 0 although Manager was registered first; Plain sets none and comes
  // right behind Manager, ahead of Late's 5.
  early->setStartOrder(-1);
  late->setStartOrder(5);
  manager->setStartOrder(0);
  frames(1);
  EXPECT_THAT(only({"Start"}),
              ElementsAre("Early.Start", "Manager.Start", "Plain.Start", "Late.Start"));
}

TEST_F(LifecycleTest, DisabledBeforeItsFirstFrameAndEnabledLaterStartsExactlyOnce) {
  LifeRecorder* r = spawn("R");
  r->setEnabled(false);
  frames(1);
  // The component is enabled twice while its Start is still pending. It must not end up waiting
  // twice, or R.Start would be counted as 2.
  r->setEnabled(true);
  r->setEnabled(false);
  r->setEnabled(true);
  frames(2);
  EXPECT_EQ(count("R.Awake"), 1);
  EXPECT_EQ(count("R.Start"), 1);
  EXPECT_EQ(count("R.Update"), 2);
  EXPECT_LT(indexOf("R.Start"), indexOf("R.FixedUpdate"));
}

// --- Destroy --------------------------------------------------------------------------

TEST_F(LifecycleTest, DestroyDisablesAtOnceAndRemovesAtTheEndOfTheFrame) {
  LifeRecorder* a = spawn("A");
  LifeRecorder* b = spawn("B");
  LifeRecorder* c = spawn("C");
  spawn("Cchild", &c->gameObject());
  frames(1);
  events.clear();

  bool bGoneFromLookups = false;
  a->onUpdate = [&](LifeRecorder& self) {
    // Two kinds of destroy: for B only the component goes and its object stays, for C the whole
    // object goes together with its child.
    self.engine().destroy(b);
    self.engine().destroy(&c->gameObject());
    // The lookup must already miss the component, although it is still in memory and gets its
    // OnDestroy only after LateUpdate.
    bGoneFromLookups = b->gameObject().getComponent<LifeRecorder>() == nullptr;
    // The hook must not run again in the next frame, when `b` and `c` point to removed components.
    self.onUpdate = nullptr;
  };
  frames(1);
  // B and C still show a FixedUpdate because the physics step runs before A's Update. After that
  // they get neither Update nor LateUpdate, only OnDisable at once and OnDestroy after the last
  // LateUpdate.
  EXPECT_THAT(events,
              ElementsAre("A.FixedUpdate", "B.FixedUpdate", "C.FixedUpdate", "Cchild.FixedUpdate",
                          "A.Update", "B.OnDisable", "C.OnDisable", "Cchild.OnDisable",
                          "A.LateUpdate", "B.OnDestroy", "C.OnDestroy", "Cchild.OnDestroy"));
  EXPECT_TRUE(bGoneFromLookups);
  // The component is gone from its (live) object; the destroyed object is gone from the scene.
  EXPECT_THAT(engine_->find("/B")->components(), IsEmpty());
  EXPECT_EQ(engine_->find("/C"), nullptr);
  // A and the now empty B remain. Cchild was never a root, so C's removal takes only one away.
  EXPECT_EQ(engine_->roots().size(), 2u);

  events.clear();
  frames(1);
  EXPECT_THAT(events, ElementsAre("A.FixedUpdate", "A.Update", "A.LateUpdate"));
}

TEST_F(LifecycleTest, ComponentsDestroyedFromOnDestroyAlsoGetOnDestroy) {
  LifeRecorder* a = spawn("A");
  LifeRecorder* b = spawn("B");
  spawn("Bchild", &b->gameObject());
  // This destroy is asked for while the end-of-frame removal is already running. The removal has
  // to pick up such late requests, so B and its child are gone in the same frame.
  a->onDestroy = [&](LifeRecorder& self) { self.engine().destroy(&b->gameObject()); };
  frames(1);
  engine_->destroy(a);
  events.clear();
  frames(1);
  EXPECT_EQ(count("A.OnDestroy"), 1);
  EXPECT_EQ(count("B.OnDisable"), 1);
  EXPECT_EQ(count("B.OnDestroy"), 1);
  EXPECT_EQ(count("Bchild.OnDestroy"), 1);
  EXPECT_EQ(engine_->find("/B"), nullptr);
}

TEST_F(LifecycleTest, ObjectsAddedAndDestroyedDuringUpdateJoinAtASafePoint) {
  spawn("A");
  std::vector<LifeRecorder*> others;
  for (int i = 0; i < 5; ++i) others.push_back(spawn("O" + std::to_string(i)));
  frames(1);
  events.clear();

  // During one Update: spawn many objects (the lists grow and move), add a component to an
  // existing object, and destroy objects on both sides of the one running.
  std::vector<LifeRecorder*> spawned;
  others[2]->onUpdate = [&](LifeRecorder& self) {
    for (int i = 0; i < 64; ++i) spawned.push_back(spawn("N" + std::to_string(i)));
    // The new component is created and enabled inside this call, before its label is set, so those
    // two events are recorded under "O2". Only its later calls read "Extra".
    LifeRecorder* extra = self.gameObject().addComponent<LifeRecorder>();
    extra->label = "Extra";
    // O0 comes before the running O2 and has had its Update; O4 comes after and has not. Removing
    // either must not make the loop skip O3 or call it twice.
    self.engine().destroy(&others[0]->gameObject());
    self.engine().destroy(&others[4]->gameObject());
    self.onUpdate = nullptr;
  };
  frames(1);
  EXPECT_EQ(count("N0.Awake"), 1);
  EXPECT_EQ(count("N63.OnEnable"), 1);
  // Creation is immediate, but Start and the per-frame calls wait for the next frame, even though
  // LateUpdate was still to come in this one.
  EXPECT_EQ(count("N0.Update") + count("N0.LateUpdate") + count("N0.Start"), 0);
  EXPECT_EQ(count("O4.Update"), 0);  // destroyed before its turn
  EXPECT_EQ(count("O0.Update"), 1);  // had its turn before
  EXPECT_EQ(count("O0.LateUpdate") + count("O4.LateUpdate"), 0);
  EXPECT_EQ(count("A.Update"), 1);
  EXPECT_EQ(count("O3.Update"), 1);

  events.clear();
  frames(4);
  for (LifeRecorder* n : spawned) {
    SCOPED_TRACE(n->who());
    EXPECT_EQ(count(n->who() + ".Start"), 1);
    EXPECT_EQ(count(n->who() + ".FixedUpdate"), 4);
    EXPECT_EQ(count(n->who() + ".Update"), 4);
    EXPECT_EQ(count(n->who() + ".LateUpdate"), 4);
    EXPECT_LT(indexOf(n->who() + ".Start"), indexOf(n->who() + ".FixedUpdate"));
  }
  EXPECT_EQ(count("Extra.Start"), 1);
  EXPECT_EQ(count("Extra.Update"), 4);
  EXPECT_EQ(count("A.Update"), 4);
  EXPECT_EQ(count("O0.Update") + count("O4.Update"), 0);
  // A, then the five O objects less the two destroyed, then the 64 new ones: 68 roots.
  EXPECT_EQ(engine_->roots().size(), 1u + 3u + 64u);
}

TEST_F(LifecycleTest, ObjectCreatedInAPhysicsStepStartsBeforeTheNextStep) {
  LifeRecorder* a = spawn("A");
  frames(1);
  a->onFixed = [&](LifeRecorder& self) {
    spawn("N");
    self.onFixed = nullptr;
  };
  events.clear();
  // A frame of 0.04 s holds two steps of 0.02 s but only one Update. N is created in the first
  // step, so its Start has to fit between the two steps for it to join the second.
  runFrames(1, 2 * kStep);  // two physics steps in this frame
  EXPECT_THAT(only({"Start", "FixedUpdate", "Update"}),
              ElementsAre("A.FixedUpdate", "N.Start", "A.FixedUpdate", "N.FixedUpdate", "A.Update",
                          "N.Update"));
}

TEST_F(LifecycleTest, ReparentingItselfWhileBeingWokenSkipsNoSibling) {
  GameObject* panel = engine_->createObject("Panel");
  // With the panel hidden, spawning the children wakes none of them, so the onAwake hook can be
  // set before First is created.
  panel->setActive(false);
  LifeRecorder* first = spawn("First", panel);
  spawn("Second", panel);
  spawn("Third", panel);
  // A pop-up that moves itself to the scene root when first created.
  first->onAwake = [](LifeRecorder& self) { self.gameObject().setParent(nullptr); };
  panel->setActive(true);
  EXPECT_EQ(count("First.Awake"), 1);
  EXPECT_EQ(count("Second.Awake"), 1);
  EXPECT_EQ(count("Third.Awake"), 1);
  frames(1);
  EXPECT_EQ(count("Second.Update"), 1);
  EXPECT_EQ(count("First.Update"), 1);
}

// --- instance fields --------------------------------------------------------------------

TEST_F(LifecycleTest, InstanceIsClearedOnDestroyUnlessItNamesAnother) {
  auto* first = engine_->createObject("M1")->addComponent<LifeManager>();
  EXPECT_EQ(LifeManager::instance, first);
  auto* second = engine_->createObject("M2")->addComponent<LifeManager>();
  EXPECT_EQ(LifeManager::instance, second);  // the last one created wins

  // The first manager's OnDestroy runs at the end of the next frame, but `instance` names the
  // second by then and must keep doing so.
  engine_->destroy(&first->gameObject());
  frames(1);
  EXPECT_EQ(LifeManager::instance, second);

  engine_->destroy(second);
  EXPECT_EQ(LifeManager::instance, second) << "cleared only when removed, at the end of the frame";
  frames(1);
  EXPECT_EQ(LifeManager::instance, nullptr);

  // Tearing the engine down clears it as well.
  engine_->createObject("M3")->addComponent<LifeManager>();
  engine_.reset();
  EXPECT_EQ(LifeManager::instance, nullptr);
}

// --- Scene loads ------------------------------------------------------------------------

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneLoadAndTheRestIsReplaced) {
  testing_support::TempContent content;
  // Only Ads carries the persistent flag; Banner has none and survives as its child. Splash holds
  // the manager, so the load also shows that `instance` is cleared with the old scene.
  content.write("scenes/0.json", R"({"objects": [
    {"name": "Ads", "persistent": true, "components": [{"type": "LifeRecorder"}],
     "children": [{"name": "Banner", "components": [{"type": "LifeRecorder"}]}]},
    {"name": "Splash", "components": [{"type": "LifeRecorder"}, {"type": "LifeManager"}]}
  ]})");
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Menu", "components": [{"type": "LifeRecorder"}]}
  ]})");
  testing_support::installNumberedScenes(*engine_);
  ASSERT_TRUE(engine_->loadSceneNow(0));
  EXPECT_EQ(engine_->activeSceneIndex(), 0);
  frames(1);

  // Requested during an update, the load happens at the end of that frame.
  engine_->find("/Splash")->getComponent<LifeRecorder>()->onUpdate = [](LifeRecorder& self) {
    self.engine().loadScene(1);
    self.onUpdate = nullptr;
  };
  events.clear();
  frames(1);
  // Splash still gets its LateUpdate after asking for the load. The old scene is then disabled and
  // destroyed before anything of the new one is created.
  EXPECT_THAT(only({"OnDisable", "OnDestroy", "Awake", "LateUpdate"}),
              ElementsAre("Ads.LateUpdate", "Banner.LateUpdate", "Splash.LateUpdate",
                          "Splash.OnDisable", "Splash.OnDestroy", "Menu.Awake"));
  EXPECT_EQ(engine_->activeSceneIndex(), 1);
  EXPECT_EQ(LifeManager::instance, nullptr);
  ASSERT_EQ(engine_->roots().size(), 2u);
  EXPECT_EQ(engine_->roots()[0]->name(), "Ads");
  EXPECT_EQ(engine_->roots()[1]->name(), "Menu");

  events.clear();
  frames(1);
  // Ads and Banner started in the earlier frame and do not start again; only Menu does. The
  // persistent objects keep their place ahead of the new scene's.
  EXPECT_THAT(only({"Start", "Update"}),
              ElementsAre("Menu.Start", "Ads.Update", "Banner.Update", "Menu.Update"));
}

TEST_F(LifecycleTest, ASceneAskedForAtOnceFromInsideAFrameLoadsAtItsEnd) {
  testing_support::TempContent content;
  content.write("scenes/0.json", R"({"objects": [
    {"name": "Splash", "components": [{"type": "LifeRecorder"}]}]})");
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Menu", "components": [{"type": "LifeRecorder"}]}]})");
  content.write("scenes/2.json", R"({"objects": [
    {"name": "Loading", "components": [{"type": "LifeRecorder"}]}]})");
  testing_support::installNumberedScenes(*engine_);
  ASSERT_TRUE(engine_->loadSceneNow(0));
  frames(1);
  // Unloading at once would free the component while it is still running.
  engine_->find("/Splash")->getComponent<LifeRecorder>()->onUpdate = [](LifeRecorder& self) {
    // Outside a frame this call loads before it returns. Inside one it returns true for a request
    // that is only noted, and logs the warning checked below.
    EXPECT_TRUE(self.engine().loadSceneNow(1));
    // Writes to the component after the request, which is valid only while it still exists. The
    // new label then shows that its LateUpdate and OnDestroy came later.
    self.label = "Splash after asking";
  };
  events.clear();
  frames(1);
  EXPECT_TRUE(log_.contains("loads at the end of the frame", engine::LogLevel::Warning));
  EXPECT_EQ(count("Splash after asking.LateUpdate"), 1);
  EXPECT_EQ(count("Splash after asking.OnDestroy"), 1);
  EXPECT_EQ(engine_->activeSceneIndex(), 1);

  // The same from inside a load: the new scene's creation asks for the next one.
  GameObject* menu = engine_->find("/Menu");
  ASSERT_NE(menu, nullptr);
  // Removes the Menu of the first load, so that finding "/Menu" further down proves that scene 1
  // was loaded afresh.
  engine_->destroy(menu);
  frames(1);
  LifeRecorder* asker = spawn("Asker");
  // Asker is not persistent, so loading scene 1 unloads it and fires this hook in the middle of
  // that load. The nested request must wait: scene 1 is completed first, and scene 2 follows at
  // the end of the next frame.
  asker->onDisable = [](LifeRecorder& self) { self.engine().loadSceneNow(2); };
  ASSERT_TRUE(engine_->loadSceneNow(1));  // Asker's OnDisable asks for 2 while 1 loads
  EXPECT_EQ(engine_->activeSceneIndex(), 1);
  ASSERT_NE(engine_->find("/Menu"), nullptr);
  frames(1);
  EXPECT_EQ(engine_->activeSceneIndex(), 2);
  EXPECT_NE(engine_->find("/Loading"), nullptr);
}

TEST_F(LifecycleTest, ObjectsSpawnedWhileASceneUnloadsDoNotBreakTheUnload) {
  testing_support::TempContent content;
  std::string objects;
  // Builds nine objects, R0 to R8, with a comma before each one but the first.
  for (int i = 0; i < 9; ++i)
    objects += std::string(i ? "," : "") + R"({"name": "R)" + std::to_string(i) +
               R"(", "components": [{"type": "LifeRecorder"}]})";
  content.write("scenes/0.json", "{\"objects\": [" + objects + "]}");
  content.write("scenes/1.json", R"({"objects": []})");
  testing_support::installNumberedScenes(*engine_);
  ASSERT_TRUE(engine_->loadSceneNow(0));
  for (auto& root : engine_->roots())
    root->getComponent<LifeRecorder>()->onDisable = [](LifeRecorder& self) {
      // Adds a root while the unload is working through the roots, so that list can grow and move
      // in memory under it. Each of the nine old roots must still be destroyed exactly once.
      self.engine().createObject("Effect of " + self.who());
    };
  frames(1);
  events.clear();
  ASSERT_TRUE(engine_->loadSceneNow(1));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(count("R" + std::to_string(i) + ".OnDestroy"), 1);
  // Any root left must be one of the spawned effects: rfind from position 0 gives 0 only if the
  // name begins with that text. Whether the effects outlive the load is left open here.
  for (auto& root : engine_->roots()) EXPECT_EQ(root->name().rfind("Effect of R", 0), 0u);
}

}  // namespace
