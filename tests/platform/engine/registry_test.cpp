// The component registry: field codecs (what they accept, what they refuse, what they print),
// properties and static fields, operations by name with their arguments, what a field refers
// to, types listing inherited members, names registered twice, and bindings made in code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/binding.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Component;
using engine::FieldError;
using engine::GameObject;
using engine::Json;
using engine::OpArg;
using ::testing::HasSubstr;

// Has one member for each kind of value a field can hold, along with operations that leave a
// visible trace, so a test can tell exactly what was read or called.
class RegProbe : public Component {
 public:
  static constexpr const char* kTypeName = "RegProbe";
  enum class Mode { Classic = 1, Time = 2 };
  static int shared;

  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  engine::Vec2 v2;
  // Starts with values other than zero, so a refused read that cleared the vector would be
  // noticed.
  engine::Vec3 v3{9, 9, 9};
  engine::Color c;
  Mode mode = Mode::Classic;
  // Starts non-empty so that reading a list must replace the content; appending would leave the 7
  // in front.
  std::vector<float> list{7};
  GameObject* obj = nullptr;
  RegProbe* peer = nullptr;
  std::vector<GameObject*> objs;
  std::vector<std::string> calls;

  float clamped() const { return clamped_; }
  // Changes what it is given, which lets a test see that a property goes through its setter: 5 is
  // stored as 1.
  void setClamped(float v) { clamped_ = std::clamp(v, 0.0f, 1.0f); }

  void Reset() { calls.push_back("Reset"); }
  void SetI(int n) { i = n; }
  void SetF(float x) { f = x; }
  void SetS(const std::string& t) { s = t; }

 private:
  float clamped_ = 0;
};
int RegProbe::shared = 0;

// Runs during static initialization, so the type is in the global registry before the first test
// adds a component.
const engine::TypeRegistrar<RegProbe> kProbeType("RegProbe", [](auto& t) {
  t.field("i", &RegProbe::i);
  t.field("f", &RegProbe::f);
  t.field("b", &RegProbe::b);
  t.field("s", &RegProbe::s);
  t.field("v2", &RegProbe::v2);
  t.field("v3", &RegProbe::v3);
  t.field("c", &RegProbe::c);
  t.field("mode", &RegProbe::mode);
  t.field("list", &RegProbe::list);
  t.field("obj", &RegProbe::obj);
  t.field("peer", &RegProbe::peer);
  t.field("objs", &RegProbe::objs);
  t.property("clamped", &RegProbe::clamped, &RegProbe::setClamped);
  t.staticField("shared", &RegProbe::shared);
  t.op("Reset", &RegProbe::Reset);
  t.op("SetI", &RegProbe::SetI);
  t.op("SetF", &RegProbe::SetF);
  t.op("SetS", &RegProbe::SetS);
  // The lambda reads the argument with std::get<int>, which throws for another type, so it relies
  // on the declared Int kind being checked before the call.
  t.opFn("Add", engine::ArgKind::Int, [](RegProbe& p, const OpArg& a) { p.i += std::get<int>(a); });
});

// A base with members that several registered types share.
class RegBase : public Component {
 public:
  static constexpr const char* kTypeName = "RegBase";
  int baseValue = 0;
  int pokes = 0;
  void Poke() { ++pokes; }
};
// Only this class is registered, not its base, so whatever it is to offer from RegBase has to be
// listed in its own registrar.
class RegDerived : public RegBase {
 public:
  static constexpr const char* kTypeName = "RegDerived";
  int own = 0;
};
const engine::TypeRegistrar<RegDerived> kDerivedType("RegDerived", [](auto& t) {
  // A pointer to a member of the base is accepted here and reaches the base part of a RegDerived.
  t.field("baseValue", &RegBase::baseValue);
  t.field("own", &RegDerived::own);
  t.op("Poke", &RegBase::Poke);
});

// Resolves "/Name" against a fixed set of objects, as the scene loader would.
class MapResolver : public engine::RefResolver {
 public:
  std::map<std::string, GameObject*> objects;
  GameObject* object(const std::string& ref) override {
    auto it = objects.find(ref);
    // Throws the same error type as a refused value, so a bad reference and a bad number reach the
    // caller in one way.
    if (it == objects.end()) throw FieldError("no object at \"" + ref + "\"");
    return it->second;
  }
  Component* component(const std::string& ref, const std::string& want,
                       bool (*check)(Component*)) override {
    // Cuts the reference at '#': "/Probe#RegProbe" becomes "/Probe". Without a '#', find returns
    // npos and the whole string is used.
    GameObject* o = object(ref.substr(0, ref.find('#')));
    // Returns the first component that passes the check; the text after '#' plays no part in the
    // choice.
    for (auto& c : o->components())
      if (check(c.get())) return c.get();
    throw FieldError("no " + want + " on \"" + ref + "\"");
  }
  void* asset(const std::string& kind, const std::string& name) override {
    throw FieldError("unknown " + kind + " \"" + name + "\"");
  }
};

// Sets up an engine with two objects, of which only "/Probe" carries a RegProbe, so "/Other"
// serves as a valid object without the wanted component.
class RegistryTest : public testing_support::EngineTest {
 protected:
  RegistryTest() {
    probe = engine_->createObject("Probe")->addComponent<RegProbe>();
    resolver.objects["/Probe"] = &probe->gameObject();
    resolver.objects["/Other"] = engine_->createObject("Other");
    // Comes from the component itself and is null if the type was not registered, which the first
    // test checks.
    type = probe->type();
  }
  const engine::FieldInfo& field(const std::string& name) {
    const engine::FieldInfo* f = type->field(name);
    // A misspelt name in a test ends in a readable message and not in a null dereference.
    if (!f) throw std::runtime_error("no field " + name);
    return *f;
  }
  void read(const std::string& name, const std::string& json) {
    field(name).read(probe, Json::parse(json), resolver);
  }
  Json write(const std::string& name) { return field(name).write(probe); }

  RegProbe* probe = nullptr;
  const engine::TypeInfo* type = nullptr;
  MapResolver resolver;
};

TEST_F(RegistryTest, RegisteredTypesAreFoundByNameAndByTypeAndCreateThemselves) {
  ASSERT_NE(type, nullptr) << "addComponent finds the registered type";
  EXPECT_EQ(type->name, "RegProbe");
  EXPECT_EQ(probe->typeName(), "RegProbe");
  EXPECT_EQ(engine::Registry::global().find("RegProbe"), type);
  EXPECT_EQ(engine::Registry::global().find(std::type_index(typeid(RegProbe))), type);
  // The new component belongs to the caller and sits on no game object.
  std::unique_ptr<Component> made = type->create();
  EXPECT_NE(dynamic_cast<RegProbe*>(made.get()), nullptr);
  EXPECT_EQ(engine::Registry::global().find("NoSuchType"), nullptr);

  // A component without registration still works: it has no type information but does report some
  // name.
  struct Unregistered : Component {};
  auto* u = engine_->createObject("U")->addComponent<Unregistered>();
  EXPECT_EQ(u->type(), nullptr);
  EXPECT_FALSE(u->typeName().empty());
}

TEST_F(RegistryTest, ValueFieldsReadWhatTheyShouldAndPrintItBack) {
  struct Case {
    const char* field;
    const char* in;
    const char* printed;
  };
  // Shows where reading is lenient and what the normal printed form is. A whole number written as
  // 3.0 is accepted for an int, and a colour without alpha gets 1.0. The peer given as "/Probe" is
  // printed with its component name added.
  const Case cases[] = {
      {"i", "42", "42"},
      {"i", "-2147483648", "-2147483648"},
      {"i", "3.0", "3"},
      {"f", "2.5", "2.5"},
      {"f", "3", "3.0"},
      {"b", "true", "true"},
      {"s", "\"TARGET: \"", "\"TARGET: \""},
      {"v2", "[1, -2]", "[1.0, -2.0]"},
      {"v3", "[1, 2.5, 3]", "[1.0, 2.5, 3.0]"},
      {"c", "\"#ff0000\"", "[1.0, 0.0, 0.0, 1.0]"},
      {"c", "[0.5, 0.25, 1]", "[0.5, 0.25, 1.0, 1.0]"},
      {"c", "[0.5, 0.25, 1, 0]", "[0.5, 0.25, 1.0, 0.0]"},
      {"mode", "2", "2"},
      {"list", "[1, 2.5]", "[1.0, 2.5]"},
      {"list", "[]", "[]"},
      {"clamped", "5", "1.0"},
      {"clamped", "-1", "0.0"},
      {"obj", "\"/Other\"", "\"/Other\""},
      {"obj", "null", "null"},
      {"peer", "\"/Probe\"", "\"/Probe#RegProbe\""},
      {"objs", "[\"/Other\", null, \"/Probe\"]", "[\"/Other\", null, \"/Probe\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in);
    read(c.field, c.in);
    EXPECT_EQ(write(c.field), Json::parse(c.printed));
  }
  // The case above stored 2 and no later case touches mode, so the number has become the matching
  // enum value.
  EXPECT_EQ(probe->mode, RegProbe::Mode::Time);
  read("c", "\"#ff000080\"");
  // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(probe->c.a, 128 / 255.0, 1e-6);
}

TEST_F(RegistryTest, ValueFieldsRefuseWrongValuesAndKeepWhatTheyHad) {
  struct Case {
    const char* field;
    const char* in;
    const char* says;
  };
  // The integer cases lie just outside int32, and the largest unsigned 64-bit number would turn
  // into -1 if it were simply narrowed. 1e39 is a valid double but exceeds the float maximum of
  // about 3.4e38. In "[1, null]" the first element is good, so the list may only be replaced once
  // all its elements have been read.
  const Case cases[] = {
      {"i", "\"7\"", "expected an integer, got a string"},
      {"i", "2147483648", "out of range"},
      {"i", "-2147483649", "out of range"},
      {"i", "18446744073709551615", "out of range"},
      {"i", "1.5", "expected an integer, got a number"},
      {"i", "true", "expected an integer, got a bool"},
      {"i", "null", "expected an integer, got null"},
      {"f", "\"x\"", "expected a number, got a string"},
      {"f", "1e39", "out of range"},
      {"b", "1", "expected true or false, got an integer"},
      {"s", "5", "expected a string, got an integer"},
      {"v2", "[1]", "expected [x, y]"},
      {"v3", "{\"x\": 1}", "expected [x, y, z], got an object"},
      {"v3", "[1, \"a\", 3]", "element 1 is not a number"},
      {"c", "\"#ff00\"", "expected a colour"},
      {"c", "\"#gg0000\"", "expected a colour"},
      {"c", "[1, 2]", "expected [r, g, b]"},
      {"mode", "\"Time\"", "expected an integer"},
      {"list", "[1, null]", "[1]: expected a number, got null"},
      {"list", "{}", "expected a list"},
      {"obj", "5", "expected an object path"},
      {"obj", "\"/Missing\"", "no object at \"/Missing\""},
      {"peer", "7", "expected a reference string"},
      {"peer", "\"/Other\"", "no RegProbe on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in);
    // Taken anew for each case, so the check does not depend on what earlier cases did.
    Json before = write(c.field);
    try {
      read(c.field, c.in);
      ADD_FAILURE() << "accepted";
    } catch (const FieldError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says));
    }
    EXPECT_EQ(write(c.field), before) << "a refused value leaves the field as it was";
  }
}

TEST_F(RegistryTest, StaticFieldsAreMarkedAndReadThroughTheClass) {
  const engine::FieldInfo& f = field("shared");
  EXPECT_TRUE(f.isStatic);
  EXPECT_TRUE(f.isValue);
  // A static field needs no component, so null is passed for both reading and writing.
  f.read(nullptr, Json(12), resolver);
  EXPECT_EQ(RegProbe::shared, 12);
  EXPECT_EQ(f.write(nullptr), Json(12));
  EXPECT_FALSE(field("obj").isValue);
  EXPECT_EQ(field("objs").typeName, "list<object>");
  EXPECT_EQ(field("peer").typeName, "RegProbe");
}

TEST_F(RegistryTest, FieldsTellWhatTheyReferTo) {
  GameObject* other = resolver.objects["/Other"];
  read("obj", "\"/Other\"");
  read("peer", "\"/Probe\"");
  read("objs", "[\"/Probe\", \"/Other\"]");
  read("i", "5");
  // The second argument picks a list element counted from 0; -1 is passed for fields that are not
  // lists.
  EXPECT_EQ(field("obj").target(probe, -1).object, other);
  EXPECT_EQ(field("peer").target(probe, -1).component, probe);
  EXPECT_EQ(field("objs").target(probe, 1).object, other);
  // The list has two elements, so index 2 is past the end and gives an empty target without
  // throwing.
  engine::FieldTarget outOfRange = field("objs").target(probe, 2);
  EXPECT_EQ(outOfRange.object, nullptr);
  EXPECT_FALSE(outOfRange.value.has_value());
  EXPECT_EQ(field("i").target(probe, -1).value, Json(5));
  EXPECT_EQ(field("clamped").target(probe, -1).value, Json(0.0f));
}

TEST_F(RegistryTest, OperationsRunByNameWithTheirArgumentChecked) {
  struct Case {
    const char* op;
    OpArg arg;
    bool ok;
    const char* says;
  };
  // The rows run in order on the same probe, and the sums below depend on that. An int is accepted
  // where a float is wanted, but 2.5 is refused for an int, since the fraction would be lost.
  const Case cases[] = {
      {"Reset", std::monostate{}, true, ""},
      {"Reset", OpArg{3}, true, ""},  // an argument it does not take is ignored
      {"SetI", OpArg{3}, true, ""},
      {"SetI", OpArg{2.5f}, false, "RegProbe.SetI takes an int"},
      {"SetI", std::monostate{}, false, "takes an int"},
      {"SetF", OpArg{2}, true, ""},  // an int where a float is wanted
      {"SetF", OpArg{std::string("x")}, false, "takes a float"},
      {"SetS", OpArg{std::string("Mode")}, true, ""},
      {"SetS", OpArg{1}, false, "takes a string"},
      {"Add", OpArg{4}, true, ""},
      {"Nope", std::monostate{}, false, "RegProbe has no operation \"Nope\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    std::string error;
    EXPECT_EQ(engine::callOp(*probe, c.op, c.arg, &error), c.ok);
    if (!c.ok) {
      EXPECT_THAT(error, HasSubstr(c.says));
    }
  }
  EXPECT_EQ(probe->i, 7);  // SetI 3, then Add 4
  EXPECT_FLOAT_EQ(probe->f, 2);
  EXPECT_EQ(probe->s, "Mode");
  // Both Reset rows ran, including the one with a needless argument.
  EXPECT_EQ(probe->calls.size(), 2u);
}

TEST_F(RegistryTest, TypesCanListMembersTheyInherit) {
  auto* d = engine_->createObject("D")->addComponent<RegDerived>();
  ASSERT_NE(d->type(), nullptr);
  d->type()->field("baseValue")->read(d, Json(9), resolver);
  d->type()->field("own")->read(d, Json(4), resolver);
  EXPECT_EQ(d->baseValue, 9);
  EXPECT_EQ(d->own, 4);
  // The error pointer may be null when the caller does not want the text.
  EXPECT_TRUE(engine::callOp(*d, "Poke", std::monostate{}, nullptr));
  EXPECT_EQ(d->pokes, 1);
}

TEST(RegistryNames, ANameRegisteredTwiceKeepsItsFirstTypeAndNothingDangles) {
  engine::log::setStderrEnabled(false);
  engine::LogCapture log;
  // A registry of its own keeps the duplicate names out of the global one.
  engine::Registry r;
  engine::TypeInfo& first = r.add("Dup", typeid(int));
  // The operation is only looked up and never called, so it needs no function.
  first.ops.push_back({"Op", engine::ArgKind::None, nullptr});
  engine::TypeInfo& second = r.add("Dup", typeid(float));
  EXPECT_TRUE(log.contains("\"Dup\" is registered twice", engine::LogLevel::Error));
  // The name stays with the first type, while the second can still be found by its C++ type. Both
  // references must remain valid after the later additions.
  EXPECT_EQ(r.find("Dup"), &first);
  EXPECT_EQ(r.find(std::type_index(typeid(int))), &first);
  EXPECT_EQ(r.find(std::type_index(typeid(float))), &second);
  EXPECT_EQ(first.name, "Dup");
  EXPECT_NE(first.op("Op"), nullptr);
  EXPECT_EQ(r.all().size(), 1u);

  // The same type described again starts afresh, in place.
  engine::TypeInfo& again = r.add("Dup", typeid(int));
  EXPECT_EQ(&again, &first);
  // The operation added above is gone, but the address is unchanged, so pointers held elsewhere
  // still lead to the current description.
  EXPECT_TRUE(again.ops.empty());
}

TEST_F(RegistryTest, LifeTokensExpireWhenTheComponentIsDestroyed) {
  std::weak_ptr<void> token = probe->lifeToken();
  EXPECT_FALSE(token.expired());
  engine_->destroy(probe);
  EXPECT_TRUE(token.expired()) << "at once, not only when freed";
  // The component is still in memory here and may be called, as destroying it only frees it later.
  EXPECT_TRUE(probe->lifeToken().expired());
  // After this frame probe must not be used any more; only the token may still be asked.
  runFrames(1);
  EXPECT_TRUE(token.expired());
}

TEST_F(RegistryTest, BindingsMadeInCodeRunAndSkipATargetThatIsGone) {
  RegProbe* target = engine_->createObject("Target")->addComponent<RegProbe>();
  // An empty token means that the target's life is not tracked, so the binding calls it without a
  // check. The other two carry a token and can tell when the target is gone.
  engine::Binding trusting{target, "SetI", OpArg{5}, {}};
  engine::Binding tracked{target, "Add", OpArg{1}, target->lifeToken()};
  engine::Binding wrongArg{target, "SetI", OpArg{std::string("x")}, target->lifeToken()};
  engine::invokeAll({trusting, tracked, wrongArg});
  // They run in order: SetI makes it 5 and Add makes it 6. The third is refused for its string
  // argument and only logged, leaving the value alone.
  EXPECT_EQ(target->i, 6);
  EXPECT_TRUE(log_.contains("binding: RegProbe.SetI takes an int", engine::LogLevel::Error));

  engine_->destroy(&target->gameObject());
  runFrames(1);  // freed: only the tracked binding may still be asked to run
  // The raw pointer inside the binding now dangles, and the expired token is what keeps invoke
  // from following it.
  tracked.invoke();
  target = nullptr;
  // A target that is gone is written as null, which also has to be decided from the token and not
  // by looking at the freed component.
  EXPECT_EQ(engine::FieldCodec<engine::Binding>::write(tracked)["target"], Json(nullptr));
}

}  // namespace
