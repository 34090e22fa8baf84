// Scene files that must not load: each error names the file, the JSON path and what was
// expected; a failed file leaves nothing of itself in the engine; hostile nesting is refused
// without overflowing the stack; validation lists every error of a folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/binding.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::SceneError;
using ::testing::HasSubstr;

// Probes constructed and not yet destroyed. It must be back at 0 after a failed load, which shows
// that partly built components were freed.
int gLiveProbes = 0;
// Counts Awake calls across all probes. A failed file must not raise it, because Awake would run
// game code on a scene that is about to be thrown away.
int gAwakes = 0;

// Carries one member for each kind of value the error cases put in a scene: a number, a vector, a
// list, an object reference, a component reference, bindings and a static.
class ErrProbe : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ErrProbe";
  // Registered through staticField, so that a scene trying to set it gets a "static field" error
  // instead of an "unknown field" one.
  static int sharedCount;
  int count = 0;
  engine::Vec3 offset;
  std::vector<int> levels;
  // Filled from a path such as "/B" or "./Child", which must lead to exactly one object.
  GameObject* target = nullptr;
  // Typed reference: the scene may name the component, as in "/B#ErrProbe", or just the object,
  // and then exactly one ErrProbe has to be there.
  ErrProbe* peer = nullptr;
  std::vector<engine::Binding> onPress;

  ErrProbe() { ++gLiveProbes; }
  ~ErrProbe() override { --gLiveProbes; }
  void Awake() override { ++gAwakes; }
  // The operation the binding cases name. Its int parameter is what a binding's "arg" is checked
  // against, so "x" and 9999999999 are both refused.
  void SetCount(int n) { count = n; }
};
int ErrProbe::sharedCount = 0;

// A registered type that is not an ErrProbe, so a reference can find a real component and still
// fail on its type.
class ErrOther : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ErrOther";
};

// Registers the type during static initialization, before any test runs. The strings are the names
// scene files use and need to match the keys in the cases below; "cuont" is missing on purpose.
const engine::TypeRegistrar<ErrProbe> kProbeType("ErrProbe", [](auto& t) {
  t.field("count", &ErrProbe::count);
  t.field("offset", &ErrProbe::offset);
  t.field("levels", &ErrProbe::levels);
  t.field("target", &ErrProbe::target);
  t.field("peer", &ErrProbe::peer);
  t.field("onPress", &ErrProbe::onPress);
  t.staticField("sharedCount", &ErrProbe::sharedCount);
  t.op("SetCount", &ErrProbe::SetCount);
});
const engine::TypeRegistrar<ErrOther> kOtherType("ErrOther", [](auto&) {});

// A scene with one object "A" carrying an ErrProbe with `fields`.
std::string withFields(const std::string& fields) {
  // `fields` must be a complete JSON value including its braces, such as {"count": 1}, since it is
  // pasted in as it is. Object B with an ErrOther is always added, so references have a second
  // object to point at.
  return R"({"objects": [{"name": "A", "components": [{"type": "ErrProbe", "fields": )" + fields +
         "}]}, {\"name\": \"B\", \"components\": [{\"type\": \"ErrOther\"}]}]}";
}
// Path of the probe made by withFields(); it ends in a slash so that a field name can be appended
// directly.
const char* kFieldsPath = "/objects/0/components/0/fields/";

std::string nested(int depth) {
  // nested(2) gives {"objects": [[[]]]}. The outer object and the "objects" list add two levels to
  // the depth asked for.
  return "{\"objects\": [" + std::string(depth, '[') + std::string(depth, ']') + "]}";
}

// "/0" n times: the path down a run of nested lists.
std::string zeros(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += "/0";
  return p;
}

struct ErrorCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // scenes/1.json is the one loaded
  // The file the error must name. It differs from the loaded scene when the mistake sits in an
  // included prefab.
  std::string file;
  // Path from the root of that file, with list positions as numbers. Empty when the error concerns
  // the file as a whole, as with a syntax error or a missing file.
  std::string jsonPath;
  // A part of the message that must appear; the rest of the wording is free to change.
  std::string says;
};

// Each case is meant to hold one mistake in an otherwise loadable set of files, so the expected
// error cannot be hidden behind another. For example, the file past the size cap is valid JSON
// followed by spaces, and only its length can fail it. The include cycle is reported in b.json, at
// the include that closes the loop, with the whole chain in the message.
std::vector<ErrorCase> errorCases() {
  // Combined with a field name it gives, for instance, "/objects/0/components/0/fields/count". The
  // cases that write their own JSON place the probe in the same spot, so the prefix fits them too.
  const std::string f = kFieldsPath;
  // Some expectations are counted out. In the malformed file the third line is three spaces,
  // "tag", a colon and a space, so the stray brace is at column 11. In the deep files the root is
  // level 1 and the "objects" list level 2, so kMaxJsonDepth - 1 further steps lead to level
  // kMaxJsonDepth + 1, the first one past the cap.
  return {
      {"unknown type",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"}},
       "scenes/1.json",
       "/objects/0/components/0/type",
       "unknown component type \"Nope\""},
      {"unknown field",
       {{"scenes/1.json", withFields(R"({"cuont": 1})")}},
       "scenes/1.json",
       f + "cuont",
       "unknown field of ErrProbe"},
      {"string for an int",
       {{"scenes/1.json", withFields(R"({"count": "seven"})")}},
       "scenes/1.json",
       f + "count",
       "expected an integer, got a string"},
      {"fraction for an int",
       {{"scenes/1.json", withFields(R"({"count": 1.5})")}},
       "scenes/1.json",
       f + "count",
       "expected an integer, got a number"},
      {"int out of range",
       {{"scenes/1.json", withFields(R"({"count": 3000000000})")}},
       "scenes/1.json",
       f + "count",
       "out of range"},
      {"short vector",
       {{"scenes/1.json", withFields(R"({"offset": [1, 2]})")}},
       "scenes/1.json",
       f + "offset",
       "expected [x, y, z]"},
      {"bad list element",
       {{"scenes/1.json", withFields(R"({"levels": [1, "two"]})")}},
       "scenes/1.json",
       f + "levels",
       "[1]: expected an integer"},
      {"list expected",
       {{"scenes/1.json", withFields(R"({"levels": 3})")}},
       "scenes/1.json",
       f + "levels",
       "expected a list"},
      {"dangling object reference",
       {{"scenes/1.json", withFields(R"({"target": "/Nowhere"})")}},
       "scenes/1.json",
       f + "target",
       "no object at \"/Nowhere\""},
      {"dangling component reference",
       {{"scenes/1.json", withFields(R"({"peer": "/A#Gone"})")}},
       "scenes/1.json",
       f + "peer",
       "no Gone on \"/A\""},
      {"component of the wrong type",
       {{"scenes/1.json", withFields(R"({"peer": "/B#ErrOther"})")}},
       "scenes/1.json",
       f + "peer",
       "expected a ErrProbe"},
      {"no component of the field's type there",
       {{"scenes/1.json", withFields(R"({"peer": "/B"})")}},
       "scenes/1.json",
       f + "peer",
       "no ErrProbe on \"/B\""},
      {"relative reference in a path",
       {{"scenes/1.json", withFields(R"({"target": "A"})")}},
       "scenes/1.json",
       f + "target",
       "must start with '/' or './'"},
      {"static field",
       {{"scenes/1.json", withFields(R"({"sharedCount": 1})")}},
       "scenes/1.json",
       f + "sharedCount",
       "static field"},
      {"binding to an unknown operation",
       {{"scenes/1.json", withFields(R"({"onPress": [{"target": "/A#ErrProbe", "op": "Nope"}]})")}},
       "scenes/1.json",
       f + "onPress",
       "[0]: ErrProbe has no operation \"Nope\""},
      {"binding with the wrong argument",
       {{"scenes/1.json",
         withFields(R"({"onPress": [{"target": "/A#ErrProbe", "op": "SetCount", "arg": "x"}]})")}},
       "scenes/1.json",
       f + "onPress",
       "SetCount takes an int"},
      {"binding argument out of range",
       {{"scenes/1.json", withFields(R"({"onPress": [{"target": "/A#ErrProbe", "op": "SetCount",
                                         "arg": 9999999999}]})")}},
       "scenes/1.json",
       f + "onPress",
       "out of range"},
      {"binding to an object",
       {{"scenes/1.json", withFields(R"({"onPress": [{"target": "/A", "op": "SetCount"}]})")}},
       "scenes/1.json",
       f + "onPress",
       "must name a component"},
      {"unknown object key",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "colour": "red"}]})"}},
       "scenes/1.json",
       "/objects/0/colour",
       "unknown key"},
      {"layer out of range",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "layer": 32}]})"}},
       "scenes/1.json",
       "/objects/0/layer",
       "0..31"},
      {"object without a name",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "children": [{"tag": "x"}]}]})"}},
       "scenes/1.json",
       "/objects/0/children/0",
       "needs a \"name\""},
      {"name with a slash",
       {{"scenes/1.json", R"({"objects": [{"name": "A/B"}]})"}},
       "scenes/1.json",
       "/objects/0/name",
       "without '/'"},
      {"no objects list",
       {{"scenes/1.json", R"({"things": []})"}},
       "scenes/1.json",
       "",
       "expected {\"objects\""},
      {"missing scene file", {}, "scenes/1.json", "", "cannot open"},
      {"bad include",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/missing.json"}]})"}},
       "scenes/1.json",
       "/objects/0/include",
       "cannot open"},
      {"included file without one root",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/p.json"}]})"},
        {"prefabs/p.json", R"({"objects": []})"}},
       "prefabs/p.json",
       "",
       "single root"},
      {"error inside an included prefab",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/p.json", "name": "P"}]})"},
        {"prefabs/p.json", R"({"object": {"name": "X", "children": [{"name": "Y",
          "components": [{"type": "ErrProbe", "fields": {"target": "./Missing"}}]}]}})"}},
       "prefabs/p.json",
       "/object/children/0/components/0/fields/target",
       "no object at \"./Missing\""},
      {"include cycle",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/a.json"}]})"},
        {"prefabs/a.json",
         R"({"object": {"name": "A", "children": [{"include": "prefabs/b.json"}]}})"},
        {"prefabs/b.json",
         R"({"object": {"name": "B", "children": [{"include": "prefabs/a.json"}]}})"}},
       "prefabs/b.json",
       "/object/children/0/include",
       "prefabs/a.json -> prefabs/b.json -> prefabs/a.json"},
      {"JSON nested 10,000 deep",
       {{"scenes/1.json", nested(10000)}},
       "scenes/1.json",
       "/objects" + zeros(engine::kMaxJsonDepth - 1),
       "nested deeper than"},
      {"JSON nested 100,000 deep",
       {{"scenes/1.json", nested(100000)}},
       "scenes/1.json",
       "/objects" + zeros(engine::kMaxJsonDepth - 1),
       "nested deeper than"},
      {"key given twice",
       {{"scenes/1.json", R"({"objects": [{"name": "Spawn", "position": [0, 0, 0],
                                            "position": [0, -1000, 0]}]})"}},
       "scenes/1.json",
       "/objects/0/position",
       "the key \"position\" is given twice"},
      {"key given twice in an included prefab",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/p.json"}]})"},
        {"prefabs/p.json", R"({"object": {"name": "P", "children": [{"name": "X", "name": "Y"}]}})"}},
       "prefabs/p.json",
       "/object/children/0/name",
       "given twice"},
      {"reference through two children of one name",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "components": [{"type": "ErrProbe",
           "fields": {"target": "/B/Twin"}}]},
          {"name": "B", "children": [{"name": "Twin"}, {"name": "Twin"}]}]})"}},
       "scenes/1.json",
       f + "target",
       "ambiguous: 2 objects are named \"Twin\" at /B/Twin"},
      {"reference to one of two components of one type",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "components": [{"type": "ErrProbe",
           "fields": {"peer": "/B#ErrProbe"}}]},
          {"name": "B", "components": [{"type": "ErrProbe"}, {"type": "ErrProbe"}]}]})"}},
       "scenes/1.json",
       f + "peer",
       "ambiguous: /B has 2 ErrProbe components"},
      {"typed reference to an object with two components of that type",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "components": [{"type": "ErrProbe",
           "fields": {"peer": "/B"}}]},
          {"name": "B", "components": [{"type": "ErrProbe"}, {"type": "ErrProbe"}]}]})"}},
       "scenes/1.json",
       f + "peer",
       "ambiguous"},
      {"include of an absolute path",
       {{"scenes/1.json", R"({"objects": [{"include": "/dev/zero"}]})"}},
       "scenes/1.json",
       "/objects/0/include",
       "must be a path inside the content folder"},
      {"include leading out of the content folder",
       {{"scenes/1.json", R"({"objects": [{"include": "prefabs/../../outside.json"}]})"}},
       "scenes/1.json",
       "/objects/0/include",
       "leads out of the content folder"},
      {"file past the size cap",
       {{"scenes/1.json",
         "{\"objects\": []}" + std::string(engine::kMaxContentFileBytes, ' ')}},
       "scenes/1.json",
       "",
       "is larger than"},
      {"text of 10 MB",
       {{"scenes/1.json",
         "{\"objects\": [{\"name\": \"" + std::string(10u << 20, 'x') + "\"}]}"}},
       "scenes/1.json",
       "/objects/0/name",
       "a text of 10485760 bytes"},
      {"1e308 for a float",
       {{"scenes/1.json", withFields(R"({"offset": [1e308, 0, 0]})")}},
       "scenes/1.json",
       f + "offset",
       "out of range"},
      {"number past what a double holds",
       {{"scenes/1.json", withFields(R"({"offset": [1e400, 0, 0]})")}},
       "scenes/1.json",
       "",
       "line 1"},
      {"NaN",
       {{"scenes/1.json", withFields(R"({"offset": [NaN, 0, 0]})")}},
       "scenes/1.json",
       "",
       "line 1"},
      {"Infinity",
       {{"scenes/1.json", withFields(R"({"count": Infinity})")}},
       "scenes/1.json",
       "",
       "line 1"},
      {"truncated file",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "components": [{"type": "Err)"}},
       "scenes/1.json",
       "",
       "line 1"},
      {"object where a list of children belongs",
       {{"scenes/1.json", R"({"objects": [{"name": "A", "children": {"name": "B"}}]})"}},
       "scenes/1.json",
       "/objects/0/children",
       "expected a list of objects"},
      {"malformed JSON",
       {{"scenes/1.json", "{\"objects\": [\n  {\"name\": \"A\",\n   \"tag\": }\n]}"}},
       "scenes/1.json",
       "",
       "line 3, column 11"},
      {"trailing garbage",
       {{"scenes/1.json", "{\"objects\": []} x"}},
       "scenes/1.json",
       "",
       "line 1, column 17"},
      {"not UTF-8 text",
       {{"scenes/1.json", "{\"objects\": [{\"name\": \"\xff\"}]}"}},
       "scenes/1.json",
       "",
       "JSON error"},
  };
}

class SceneFileErrorsTest : public testing_support::EngineTest {
 protected:
  SceneFileErrorsTest() {
    // The counter is global and keeps its value between tests, so each one starts it at 0.
    gAwakes = 0;
    // Maps scene numbers to files, so that loadSceneNow(1) reads scenes/1.json.
    testing_support::installNumberedScenes(*engine_);
  }
  ~SceneFileErrorsTest() override {
    // engine_ belongs to the base class and would still be alive here. Resetting it first means
    // that a probe still counted below is a leak, not part of a scene that is still loaded.
    engine_.reset();
    EXPECT_EQ(gLiveProbes, 0) << "every component of a failed file is freed";
  }
};

::testing::AssertionResult hasError(const std::vector<SceneError>& errors, const ErrorCase& c) {
  // File, path and text must all match on the same error; a match spread over two errors does not
  // count. Further errors in the list are allowed.
  for (const SceneError& e : errors)
    if (e.file == c.file && e.jsonPath == c.jsonPath && e.message.find(c.says) != std::string::npos)
      return ::testing::AssertionSuccess();
  // Lists what was reported instead, so a failing case can be understood without a debugger.
  auto out = ::testing::AssertionFailure()
             << "wanted " << c.file << ": " << c.jsonPath << ": ..." << c.says << "...; got:";
  for (const SceneError& e : errors) out << "\n  " << e.text();
  return out;
}

TEST_F(SceneFileErrorsTest, EachErrorNamesTheFileThePathAndWhatWasExpected) {
  for (const ErrorCase& c : errorCases()) {
    SCOPED_TRACE(c.name);
    // A fresh content folder for each case keeps one case's prefabs from satisfying another's
    // include, and leaves the "missing scene file" case with no file at all.
    testing_support::TempContent content;
    for (const auto& [path, text] : c.files) content.write(path, text);
    std::vector<SceneError> errors;
    // The same engine serves all cases, so anything a failed load left behind would also show up
    // in the cases after it.
    EXPECT_FALSE(engine::instantiateSceneFile("scenes/1.json", *engine_, &errors));
    EXPECT_TRUE(hasError(errors, c));
    // Nothing of the failed file is in the engine, and nothing of it was woken.
    EXPECT_TRUE(engine_->roots().empty());
    // Not reset inside the loop: a single Awake in any case keeps this failing from there on.
    EXPECT_EQ(gAwakes, 0);
    EXPECT_EQ(gLiveProbes, 0);
  }
}

TEST_F(SceneFileErrorsTest, EveryErrorOfAFileIsReportedNotJustTheFirst) {
  testing_support::TempContent content;
  // Four mistakes of different kinds: a wrong value, a dangling reference, an unknown type and an
  // unknown key. Loading has to go on past each of them, and references must still be checked
  // although a neighbouring field was bad.
  content.write("scenes/1.json", R"({"objects": [
    {"name": "A", "components": [{"type": "ErrProbe", "fields": {"count": "x", "target": "/No"}}]},
    {"name": "B", "components": [{"type": "Nope"}], "colour": 1}
  ]})");
  std::vector<SceneError> errors;
  EXPECT_FALSE(engine::instantiateSceneFile("scenes/1.json", *engine_, &errors));
  std::vector<std::string> paths;
  for (const auto& e : errors) paths.push_back(e.jsonPath);
  // Compared without order, because the test asks only that each error is reported once, not in
  // which sequence.
  EXPECT_THAT(paths,
              ::testing::UnorderedElementsAre("/objects/0/components/0/fields/count",
                                              "/objects/0/components/0/fields/target",
                                              "/objects/1/colour", "/objects/1/components/0/type"));
}

TEST_F(SceneFileErrorsTest, AFailedSceneLoadLeavesNothingOfItAndKeepsPersistentObjects) {
  testing_support::TempContent content;
  // A persistent object survives a scene change, so it should be all that remains after scene 1
  // fails.
  content.write("scenes/0.json", R"({"objects": [
    {"name": "Ads", "persistent": true, "components": [{"type": "ErrProbe"}]}]})");
  // "Good" is valid by itself and comes first, so it would be left behind or woken if objects went
  // live before the whole file had been checked.
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Good", "components": [{"type": "ErrProbe"}]},
    {"name": "Bad", "components": [{"type": "ErrProbe", "fields": {"count": true}}]}]})");
  ASSERT_TRUE(engine_->loadSceneNow(0));
  // Sets the baseline: the one Awake is that of the probe on "Ads", and the count must still be 1
  // after the failed load.
  ASSERT_EQ(gAwakes, 1);
  std::string error;
  EXPECT_FALSE(engine_->loadSceneNow(1, &error));
  // The error text joins file, path and message with ": ", so a single line is enough to find the
  // mistake.
  EXPECT_THAT(error, HasSubstr("scenes/1.json: /objects/1/components/0/fields/count: expected an "
                               "integer, got a bool"));
  // The old scene's persistent root is kept, and "Good" must not be next to it.
  ASSERT_EQ(engine_->roots().size(), 1u);
  EXPECT_EQ(engine_->roots()[0]->name(), "Ads");
  EXPECT_EQ(gAwakes, 1) << "no component of the failed file was created";

  // Asked for during a frame, the failure is logged at the end of it.
  engine_->loadScene(1);
  runFrames(1);
  EXPECT_TRUE(log_.contains("scenes/1.json", engine::LogLevel::Error));
  EXPECT_EQ(engine_->roots().size(), 1u);
}

TEST_F(SceneFileErrorsTest, IncludesNestedTooDeepAreRefused) {
  testing_support::TempContent content;
  // A chain in which p0 includes p1, p1 includes p2 and so on up to p39. There is no cycle, so
  // cycle detection cannot stop it and the limit on include depth has to.
  for (int i = 0; i < 40; ++i)
    content.write("prefabs/p" + std::to_string(i) + ".json",
                  R"({"object": {"name": "P", "children": [{"include": "prefabs/p)" +
                      std::to_string(i + 1) + R"(.json"}]}})");
  content.write("scenes/1.json", R"({"objects": [{"include": "prefabs/p0.json"}]})");
  std::vector<SceneError> errors;
  EXPECT_FALSE(engine::instantiateSceneFile("scenes/1.json", *engine_, &errors));
  ASSERT_FALSE(errors.empty());
  // The last link, p39, names a p40 that does not exist. Getting the depth message first shows
  // that the limit was hit before the chain was followed to its end.
  EXPECT_THAT(errors[0].message, HasSubstr("nested deeper than"));
  EXPECT_TRUE(engine_->roots().empty());
}

TEST_F(SceneFileErrorsTest, IncludesThatMultiplyAreCappedInsteadOfRunningAway) {
  testing_support::TempContent content;
  // Eight levels of ten placements each would be a hundred million objects.
  for (int i = 0; i < 8; ++i) {
    // Each file from p0 to p7 places the next one ten times, so p1 appears 10 times, p2 100 times
    // and p8 would appear 100,000,000 times. The nesting stays shallow and each file small, so
    // neither the depth limit nor the size cap catches this.
    std::string children;
    // The comma is written before each entry except the first, which keeps the list valid JSON.
    for (int k = 0; k < 10; ++k)
      children += std::string(k ? "," : "") + R"({"include": "prefabs/p)" + std::to_string(i + 1) +
                  R"(.json"})";
    content.write("prefabs/p" + std::to_string(i) + ".json",
                  R"({"object": {"name": "P", "children": [)" + children + "]}}");
  }
  content.write("prefabs/p8.json", R"({"object": {"name": "Leaf"}})");
  content.write("scenes/1.json", R"({"objects": [{"include": "prefabs/p0.json"}]})");
  std::vector<SceneError> errors;
  EXPECT_FALSE(engine::instantiateSceneFile("scenes/1.json", *engine_, &errors));
  // Exactly one error: reaching the cap has to stop the whole load. Going on would repeat the
  // message for the remaining placements and still take the time the cap is there to save.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0].message, HasSubstr("objects in one file"));
  EXPECT_TRUE(engine_->roots().empty());
}

TEST_F(SceneFileErrorsTest, ValidationListsEveryErrorOfAFolder) {
  testing_support::TempContent content;
  // Must add nothing to the list. "./Child" is resolved from the object that carries the
  // component, so it finds A's own child.
  content.write("scenes/good.json", R"({"objects": [{"name": "A",
    "components": [{"type": "ErrProbe", "fields": {"target": "./Child"}}],
    "children": [{"name": "Child"}]}]})");
  // Two mistakes in one file, to show that validation reports them both.
  content.write("scenes/bad.json", withFields(R"({"count": "x", "cuont": 2})"));
  // Layer -1 is below the range of 0 to 31. The path begins with /object because a prefab holds a
  // single root and not a list.
  content.write("prefabs/bad.json", R"({"object": {"name": "P", "layer": -1}})");
  // Cut off after the key, so it fails as a syntax error and is expected with an empty path.
  content.write("levels/broken.json", "{\"object\": ");
  // Would fail if it were parsed, so its absence from the errors shows that a file of this kind is
  // skipped.
  content.write("sounds/readme.txt", "not JSON, not checked");
  // Validation is pointed at a folder of its own choosing, and afterwards the root that game
  // loading uses has to be what it was.
  const std::string before = engine::contentRoot();

  std::vector<SceneError> errors = engine::validateContent(content.root());
  std::vector<std::string> where;
  // Files are named relative to the validated folder, in the same form as an include, so the
  // expected entries do not depend on where the temporary folder lies.
  for (const auto& e : errors) where.push_back(e.file + ": " + e.jsonPath);
  EXPECT_THAT(where, ::testing::UnorderedElementsAre(
                         "scenes/bad.json: /objects/0/components/0/fields/count",
                         "scenes/bad.json: /objects/0/components/0/fields/cuont",
                         "prefabs/bad.json: /object/layer", "levels/broken.json: "));
  EXPECT_EQ(engine::contentRoot(), before);

  // A path to a file, even a valid one, has to give an error. An empty list would read as if the
  // content had been checked and found good.
  std::vector<SceneError> none = engine::validateContent(content.root() + "/scenes/good.json");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_THAT(none[0].message, HasSubstr("not a directory"));
}

TEST(JsonParsing, DepthIsCappedAndTheErrorSaysWhere) {
  nlohmann::json j;
  std::string error;
  // Half the cap plus the two outer levels stays below the limit, so ordinary nesting still
  // parses.
  EXPECT_TRUE(engine::parseJsonText(nested(engine::kMaxJsonDepth / 2), &j, &error)) << error;
  // The two outer levels come on top of this depth, so the text is three levels past the cap.
  EXPECT_FALSE(engine::parseJsonText(nested(engine::kMaxJsonDepth + 1), &j, &error));
  EXPECT_THAT(error, HasSubstr("nested deeper than"));
  // Nests objects where nested() uses lists, since the cap has to count both. At 100000 levels a
  // parser that recursed without a limit could exhaust the stack, so returning an error at all is
  // part of what is tested.
  for (int depth : {1000, 100000}) {
    SCOPED_TRACE(depth);
    std::string objects;
    // A depth of 2 gives {"a":{"a":1}}, complete JSON in which only the depth is wrong.
    for (int i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(static_cast<std::size_t>(depth), '}');
    EXPECT_FALSE(engine::parseJsonText(objects, &j, &error));
    EXPECT_THAT(error, HasSubstr("nested deeper than"));
  }
  // Empty text is an error with a position, not an empty document.
  EXPECT_FALSE(engine::parseJsonText("", &j, &error));
  EXPECT_THAT(error, HasSubstr("line 1"));
}

}  // namespace
