// Lookups by type (findObjectOfType, findObjectsOfType, forEachOfType, findComponentByTypeName)
// answer from the engine's index of live components: the answers must be the ones a walk of
// every component in joining order would give, as components of new types arrive, go away and
// come back, and objects are hidden. Also: the frame calls only the hooks a type overrides.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;

// An interface that is not a component: lookups cross-cast to it.
class Honker {
 public:
  // Makes the class polymorphic, which the dynamic_cast from Honker to Component in namesOf
  // requires.
  virtual ~Honker() = default;
};

// Never spawned itself: a lookup for Vehicle has to gather Truck and Bus through their base. Truck
// answers to both Vehicle and Honker, Bicycle to Honker alone, and Lamp to neither.
class Vehicle : public Component {};
class Truck : public Vehicle, public Honker {};
class Bus : public Vehicle {};
class Bicycle : public Component, public Honker {};
class Lamp : public Component {};

// Gives the type the name that lookups by name use. Bicycle and Lamp have no registrar, so lookups
// by C++ type have to work without one.
engine::TypeRegistrar<Truck> regTruck("LookupTestTruck", [](auto&) {});
engine::TypeRegistrar<Bus> regBus("LookupTestBus", [](auto&) {});

// Names of the objects, in answer order.
template <class T>
std::vector<std::string> namesOf(const std::vector<T*>& found) {
  std::vector<std::string> out;
  // Honker has no gameObject(), so the pointer is cross-cast to the Component that the same object
  // also is. A Honker outside a component would give null here.
  for (T* t : found) out.push_back(dynamic_cast<Component*>(t)->gameObject().name());
  return out;
}

// The component is added as soon as the object exists, so the order of spawn calls is the joining
// order the cases expect. The object is returned so that a case can hide it.
template <class T>
GameObject* spawn(Engine& e, const std::string& name) {
  GameObject* o = e.createObject(name);
  o->addComponent<T>();
  return o;
}

struct LookupCase {
  std::string name;
  // Builds the scene; frames may run in between.
  std::function<void(Engine&)> build;
  std::vector<std::string> vehicles;       // findObjectsOfType<Vehicle>(), shown only
  std::vector<std::string> honkers;        // findObjectsOfType<Honker>(true)
  std::string firstVehicle;                // findObjectOfType<Vehicle>(), "" for none
  std::string firstBusByName;              // findComponentByTypeName("LookupTestBus", false)
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupByType : public testing_support::EngineTest,
                     public ::testing::WithParamInterface<LookupCase> {};

// The same scene is asked through the list, the visit and the single lookup, which must agree with
// each other as well as with the case.
TEST_P(LookupByType, AnswersAsAWalkInJoiningOrderWould) {
  const LookupCase& c = GetParam();
  Engine& e = *engine_;
  c.build(e);

  EXPECT_EQ(namesOf(e.findObjectsOfType<Vehicle>()), c.vehicles);
  // The true takes in hidden objects, so a hidden truck is listed here though it is absent from
  // the vehicles.
  EXPECT_EQ(namesOf(e.findObjectsOfType<Honker>(true)), c.honkers);
  std::vector<Vehicle*> visited;
  e.forEachOfType<Vehicle>([&](Vehicle* v) { visited.push_back(v); });
  EXPECT_EQ(namesOf(visited), c.vehicles);
  Vehicle* first = e.findObjectOfType<Vehicle>();
  EXPECT_EQ(first ? first->gameObject().name() : "", c.firstVehicle);
  // The false leaves hidden objects out: in the last case b1 is hidden, so b2 is the answer.
  Component* bus = e.findComponentByTypeName("LookupTestBus", false);
  EXPECT_EQ(bus ? bus->gameObject().name() : "", c.firstBusByName);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LookupByType,
    ::testing::Values(
        LookupCase{"EmptyScene", [](Engine&) {}, {}, {}, "", ""},
        LookupCase{"TypesInterleaved",
                   [](Engine& e) {
                     // The two trucks stand on either side of a bus, so an answer put together
                     // type by type would read t1, t2, b1 instead of t1, b1, t2.
                     spawn<Truck>(e, "t1");
                     spawn<Lamp>(e, "lamp");
                     spawn<Bus>(e, "b1");
                     spawn<Bicycle>(e, "bike");
                     spawn<Truck>(e, "t2");
                   },
                   {"t1", "b1", "t2"},
                   {"t1", "bike", "t2"},
                   "t1",
                   "b1"},
        LookupCase{"HiddenObjectsLeftOutUnlessAsked",
                   [](Engine& e) {
                     spawn<Truck>(e, "t1")->setActive(false);
                     GameObject* parent = e.createObject("depot");
                     // b1 itself stays active and is hidden only through its parent, which must
                     // count as hidden too.
                     parent->createChild("b1")->addComponent<Bus>();
                     parent->setActive(false);
                     spawn<Bus>(e, "b2");
                   },
                   {"b2"},
                   {"t1"},
                   "b2",
                   "b2"},
        LookupCase{"DestroyedThisFrameLeftOut",
                   [](Engine& e) {
                     spawn<Bus>(e, "b1");
                     e.findObjectsOfType<Vehicle>();  // the question is asked before the change
                     spawn<Truck>(e, "t1");
                     // No frame runs after this, so the lookups must leave b1 out from the moment
                     // destroy is called.
                     e.destroy(e.find("/b1"));
                   },
                   {"t1"},
                   {"t1"},
                   "t1",
                   ""},
        LookupCase{"TypeArrivesAfterTheQuestionWasAsked",
                   [](Engine& e) {
                     spawn<Bus>(e, "b1");
                     // Both questions are put while only a bus is alive. Whatever the index keeps
                     // from them must still take in Truck and Bicycle when those types first
                     // appear.
                     e.findObjectsOfType<Vehicle>();
                     e.findObjectsOfType<Honker>(true);
                     spawn<Truck>(e, "t1");
                     spawn<Bicycle>(e, "bike");
                   },
                   {"b1", "t1"},
                   {"t1", "bike"},
                   "b1",
                   "b1"},
        LookupCase{"TypeGoneAndBackAfterANewQuestion",
                   [](Engine& e) {
                     spawn<Truck>(e, "t1");
                     // Asks while the truck is alive, so that the Honker answer has to survive the
                     // type going away and coming back as t2.
                     e.findObjectsOfType<Honker>(true);
                     e.destroy(e.find("/t1"));
                     e.frame(1.0 / 60);  // the truck group is empty now
                     spawn<Bus>(e, "b1");
                     e.findObjectsOfType<Vehicle>();  // asked while no truck is alive
                     spawn<Truck>(e, "t2");
                   },
                   {"b1", "t2"},
                   {"t2"},
                   "b1",
                   "b1"},
        LookupCase{"EarliestOfSeveralTypesWinsEvenWhenHidden",
                   [](Engine& e) {
                     // The oldest bus is older than t1 but hidden, and the oldest shown bus, b2,
                     // is younger. The first vehicle must therefore be t1: choosing a type by its
                     // oldest member and then taking its first shown one would give b2.
                     spawn<Bus>(e, "b1")->setActive(false);
                     spawn<Truck>(e, "t1");
                     spawn<Bus>(e, "b2");
                   },
                   {"t1", "b2"},
                   {"t1"},
                   "t1",
                   "b2"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

class LookupVisit : public testing_support::EngineTest {};

TEST_F(LookupVisit, ComponentAddedDuringAVisitIsVisitedOnceAndLast) {
  Engine& e = *engine_;
  spawn<Truck>(e, "t1");
  spawn<Bus>(e, "b1");
  std::vector<std::string> seen;
  e.forEachOfType<Vehicle>([&](Vehicle* v) {
    seen.push_back(v->gameObject().name());
    // Spawns on the first call only; a truck added at each visit would itself be visited and the
    // visit would never end. t2 joins while another truck is being visited, yet must come after
    // the bus b1.
    if (seen.size() == 1) spawn<Truck>(e, "t2");
  });
  EXPECT_THAT(seen, ::testing::ElementsAre("t1", "b1", "t2"));
}

// --- Hooks -------------------------------------------------------------------------------

std::vector<std::string>* gCalls = nullptr;

class UpdateOnly : public Component {
 public:
  // Writes through gCalls without a null check, so frames with these components may run only while
  // a HookLists fixture is alive.
  void Update() override { gCalls->push_back(gameObject().name() + ".Update"); }
};
// Overrides nothing itself; the hook has to be found in its base.
class InheritsUpdate : public UpdateOnly {};
class FixedAndLate : public Component {
 public:
  void FixedUpdate() override { gCalls->push_back(gameObject().name() + ".Fixed"); }
  void LateUpdate() override { gCalls->push_back(gameObject().name() + ".Late"); }
};
class NoHooks : public Component {};
class ConstructorOptsOut : public UpdateOnly {
 public:
  // The type does override Update, but the instance switches it off before it joins, and adding
  // the component must not switch it back on.
  ConstructorOptsOut() { setHooks(0); }
};

engine::TypeRegistrar<UpdateOnly> regUpdateOnly("HookTestUpdateOnly", [](auto&) {});
engine::TypeRegistrar<InheritsUpdate> regInherits("HookTestInheritsUpdate", [](auto&) {});
engine::TypeRegistrar<FixedAndLate> regFixedLate("HookTestFixedAndLate", [](auto&) {});
engine::TypeRegistrar<NoHooks> regNoHooks("HookTestNoHooks", [](auto&) {});
engine::TypeRegistrar<ConstructorOptsOut> regOptsOut("HookTestConstructorOptsOut", [](auto&) {});

struct HookCase {
  std::string name;
  std::string typeName;
  // A set of Component hook bits, 0 when the type overrides none of them.
  std::uint8_t hooks;
};

void PrintTo(const HookCase& c, std::ostream* os) {
  *os << c.name;
}

class OverriddenHooks : public ::testing::TestWithParam<HookCase> {};

TEST_P(OverriddenHooks, RegistrarFindsWhatTheTypeOverrides) {
  const engine::TypeInfo* t = engine::Registry::global().find(GetParam().typeName);
  ASSERT_NE(t, nullptr);
  // Compared for equality, so a hook reported without an override fails just as a missed one does.
  EXPECT_EQ(t->hooks, GetParam().hooks);
}

INSTANTIATE_TEST_SUITE_P(
    Types, OverriddenHooks,
    ::testing::Values(HookCase{"UpdateOnly", "HookTestUpdateOnly", Component::kUpdate},
                      HookCase{"InheritedFromABase", "HookTestInheritsUpdate", Component::kUpdate},
                      HookCase{"FixedAndLate", "HookTestFixedAndLate",
                               Component::kFixed | Component::kLate},
                      HookCase{"None", "HookTestNoHooks", 0}),
    [](const ::testing::TestParamInfo<HookCase>& info) { return info.param.name; });

class HookLists : public testing_support::EngineTest {
 protected:
  // Members are constructed before this body runs, so the list is ready when the pointer is set.
  // The destructor clears the pointer before the list goes away.
  HookLists() { gCalls = &calls_; }
  ~HookLists() override { gCalls = nullptr; }
  std::vector<std::string> calls_;
};

TEST_F(HookLists, EachHookRunsInJoiningOrderAndSwitchingOneOnLaterKeepsThatOrder) {
  Engine& e = *engine_;
  spawn<UpdateOnly>(e, "a");
  GameObject* late = spawn<ConstructorOptsOut>(e, "b");
  spawn<FixedAndLate>(e, "c");
  spawn<NoHooks>(e, "d");
  spawn<InheritsUpdate>(e, "e");
  // A frame of 0.02 s is expected to hold exactly one fixed step, hence the single c.Fixed. The
  // stages run one after another across all objects: fixed, then update, then late.
  e.frame(0.02);
  EXPECT_THAT(calls_, ::testing::ElementsAre("c.Fixed", "a.Update", "e.Update", "c.Late"));

  calls_.clear();
  // b joined between a and e, so its Update must run between theirs; adding it to the end of the
  // list would give a, e, b.
  late->getComponent<ConstructorOptsOut>()->setHooks(Component::kUpdate);
  e.frame(0.02);
  EXPECT_THAT(calls_,
              ::testing::ElementsAre("c.Fixed", "a.Update", "b.Update", "e.Update", "c.Late"));
}

// Engine modules are looked up by type every step (the physics world of each traffic car's
// query); a kept answer must never outlive the module or belong to another engine.
class ProbeModule : public engine::EngineModule {};
class OtherModule : public engine::EngineModule {};

TEST(ModuleLookup, AnswersFollowTheModuleListOfEachEngine) {
  // Two engines, so that an answer kept per type but not per engine would show up as the wrong
  // module.
  Engine a, b;
  ProbeModule inA, inB;
  OtherModule other;
  // Asked before the module is added, so that a remembered miss would make the next lookup fail.
  EXPECT_EQ(a.module<ProbeModule>(), nullptr);
  a.addModule(&inA);
  EXPECT_EQ(a.module<ProbeModule>(), &inA) << "a module that joined after a miss";
  EXPECT_EQ(b.module<ProbeModule>(), nullptr) << "another engine's module";
  b.addModule(&other);
  // Joins behind a module of another type, so the lookup has to match the type and not take the
  // first in the list.
  b.addModule(&inB);
  EXPECT_EQ(b.module<ProbeModule>(), &inB);
  EXPECT_EQ(a.module<ProbeModule>(), &inA);
  EXPECT_EQ(b.module<OtherModule>(), &other);
  a.removeModule(&inA);
  EXPECT_EQ(a.module<ProbeModule>(), nullptr) << "a module that left";
  EXPECT_EQ(b.module<ProbeModule>(), &inB);
  // The engines hold plain pointers to these locals, which are destroyed before the engines
  // because they were declared later; removing them leaves no pointer to a dead module.
  b.removeModule(&inB);
  b.removeModule(&other);
}

}  // namespace
