// Scene files that load: scenes by build index, every kind of field, references by path,
// includes of prefabs and level files with "./" references and overrides, and button bindings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/binding.h"
#include "platform/engine/engine.h"
#include "platform/engine/model.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec3;
using ::testing::ElementsAre;

// Test component with one registered field for each value and reference type the scene files below
// write, and four operations for bindings to run. The scene loader fills the fields; Awake and the
// operations record what happened, and the tests read it back.
class SceneProbe : public engine::Component {
 public:
  // Must stay the same string as the one given to the registrar below, as the "type" value in the
  // JSON, and as the part after # in a reference path.
  static constexpr const char* kTypeName = "SceneProbe";
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string text;
  Vec3 offset;
  Color tint;
  // Plain pointers that the loader fills from path strings. They stay null when the file gives no
  // value or when the path leads into a file that a filter left out.
  GameObject* target = nullptr;
  SceneProbe* peer = nullptr;
  std::vector<int> levels;
  std::vector<GameObject*> targets;
  std::vector<engine::Binding> onPress;

  // What the component saw when it was created.
  int countAtAwake = -1;
  // The start values -1 and -2 differ from the 7 and 1 that the first test expects, so an Awake
  // that did not run shows up as a failure.
  int sceneAtAwake = -2;
  std::vector<std::string> calls;

  // Copies the values as they are at this moment, so a field filled in too late cannot pass for
  // one that was ready: if count were set after Awake, countAtAwake would hold 0 and not 7.
  void Awake() override {
    countAtAwake = count;
    sceneAtAwake = engine().activeSceneIndex();
  }
  void Ping() { calls.push_back("Ping"); }
  void SetCount(int n) { calls.push_back("SetCount " + std::to_string(n)); }
  // std::to_string prints a float with six decimals, so an argument of 0.5 is recorded as
  // "SetSpeed 0.500000". Expected strings have to be spelled that way.
  void SetSpeed(float f) { calls.push_back("SetSpeed " + std::to_string(f)); }
  void SetText(const std::string& s) { calls.push_back("SetText " + s); }
};

// Registers the type while namespace-scope objects are initialised, ahead of the test bodies. The
// strings are the keys used under "fields" and "op" in the JSON, so renaming one here means
// changing the scene texts too. countAtAwake, sceneAtAwake and calls are left unregistered because
// they are results, not input.
const engine::TypeRegistrar<SceneProbe> kProbeType("SceneProbe", [](auto& t) {
  t.field("count", &SceneProbe::count);
  t.field("speed", &SceneProbe::speed);
  t.field("flag", &SceneProbe::flag);
  t.field("text", &SceneProbe::text);
  t.field("offset", &SceneProbe::offset);
  t.field("tint", &SceneProbe::tint);
  t.field("target", &SceneProbe::target);
  t.field("peer", &SceneProbe::peer);
  t.field("levels", &SceneProbe::levels);
  t.field("targets", &SceneProbe::targets);
  t.field("onPress", &SceneProbe::onPress);
  t.op("Ping", &SceneProbe::Ping);
  t.op("SetCount", &SceneProbe::SetCount);
  t.op("SetSpeed", &SceneProbe::SetSpeed);
  t.op("SetText", &SceneProbe::SetText);
});

// Each test gets a fresh fixture, and so its own content object to write files into. A test writes
// its files first and then loads them by relative path.
class SceneLoadTest : public testing_support::EngineTest {
 protected:
  // After this, build index n is read from scenes/n.json: loading 1 picks up scenes/1.json, and
  // loading 7 without such a file gives an error naming scenes/7.json. It has to run before any
  // loadSceneNow call.
  SceneLoadTest() { testing_support::installNumberedScenes(*engine_); }
  // Null means either that there is no object at the path or that the object has no SceneProbe.
  // Tests that use the result without an ASSERT_NE rely on the path being right.
  SceneProbe* probeAt(const std::string& path) {
    GameObject* o = engine_->find(path);
    return o ? o->getComponent<SceneProbe>() : nullptr;
  }
  testing_support::TempContent content;
};

TEST_F(SceneLoadTest, ASceneByBuildIndexBuildsObjectsFieldsAndReferences) {
  // The top-level "comment" key does not stop the load. Manager refers to Player, which comes
  // after it in the list, and Player names Timer by a bare path without #SceneProbe.
  content.write("scenes/1.json", R"({"comment": "menu", "objects": [
    {"name": "Canvas", "tag": "UI", "layer": 5,
     "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2],
     "children": [
       {"name": "Panel", "shown": false},
       {"name": "Timer", "components": [{"type": "SceneProbe", "enabled": false}]}
     ]},
    {"name": "Manager", "components": [{"type": "SceneProbe", "fields": {
       "count": 7, "speed": 2.5, "flag": true, "text": "TARGET: ",
       "offset": [0.5, -1, 4], "tint": "#ff8000",
       "target": "/Canvas/Panel", "peer": "/Player#SceneProbe",
       "levels": [3, 1, 2], "targets": ["/Canvas", "/Canvas/Timer", null]}}]},
    {"name": "Player", "components": [{"type": "SceneProbe", "fields": {"peer": "/Canvas/Timer"}}]}
  ]})");
  ASSERT_TRUE(engine_->loadSceneNow(1));
  EXPECT_EQ(engine_->activeSceneIndex(), 1);

  GameObject* canvas = engine_->find("/Canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->tag(), "UI");
  EXPECT_EQ(canvas->layer(), 5);
  EXPECT_EQ(canvas->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(canvas->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(canvas->transform().localScale(), Vec3(2, 2, 2));
  // find has to reach hidden objects as well: Panel is loaded with "shown": false and is still
  // looked up by its path here.
  EXPECT_FALSE(engine_->find("/Canvas/Panel")->activeSelf());
  EXPECT_FALSE(probeAt("/Canvas/Timer")->enabled());

  SceneProbe* m = probeAt("/Manager");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->count, 7);
  EXPECT_FLOAT_EQ(m->speed, 2.5f);
  EXPECT_TRUE(m->flag);
  EXPECT_EQ(m->text, "TARGET: ");
  EXPECT_EQ(m->offset, Vec3(0.5f, -1, 4));
  EXPECT_FLOAT_EQ(m->tint.r, 1);
  // The tint #ff8000 has ff = 255, which gives 1, and 80 hex = 128, which gives 128/255, about
  // 0.502. The text has no alpha digits, and alpha then comes out as 1.
  EXPECT_NEAR(m->tint.g, 128 / 255.0, 1e-6);
  EXPECT_FLOAT_EQ(m->tint.b, 0);
  EXPECT_FLOAT_EQ(m->tint.a, 1);
  EXPECT_EQ(m->target, engine_->find("/Canvas/Panel"));
  EXPECT_EQ(m->peer, probeAt("/Player"));
  EXPECT_THAT(m->levels, ElementsAre(3, 1, 2));
  // A null in the list keeps its place as a null pointer, so the three entries stay three and
  // later indexes do not shift.
  EXPECT_THAT(m->targets, ElementsAre(canvas, engine_->find("/Canvas/Timer"), nullptr));
  // A bare path to a component field names the first component of the field's type there.
  EXPECT_EQ(probeAt("/Player")->peer, probeAt("/Canvas/Timer"));

  // Fields are in place before the component is created; the new scene is already the active
  // one when it is.
  EXPECT_EQ(m->countAtAwake, 7);
  EXPECT_EQ(m->sceneAtAwake, 1);
}

TEST_F(SceneLoadTest, LoadingASceneReplacesTheLastOneWithFreshObjects) {
  content.write("scenes/1.json", R"({"objects": [{"name": "Menu",
    "components": [{"type": "SceneProbe", "fields": {"count": 1}}]}]})");
  content.write("scenes/3.json", R"({"objects": [{"name": "Level"}]})");
  ASSERT_TRUE(engine_->loadSceneNow(1));
  SceneProbe* first = probeAt("/Menu");
  // Changes the live component but not the file, which still says 1. If the second load reused the
  // old object, the check below would see 99.
  first->count = 99;
  ASSERT_TRUE(engine_->loadSceneNow(1));
  // One root shows that the old Menu went away and does not stand beside the new one. The probe is
  // looked up again after the load because first belongs to the replaced scene.
  ASSERT_EQ(engine_->roots().size(), 1u);
  EXPECT_EQ(probeAt("/Menu")->count, 1) << "a scene is built afresh on every visit";

  ASSERT_TRUE(engine_->loadSceneNow(3));
  EXPECT_EQ(engine_->activeSceneIndex(), 3);
  ASSERT_EQ(engine_->roots().size(), 1u);
  EXPECT_EQ(engine_->roots()[0]->name(), "Level");

  std::string error;
  // No scenes/7.json was written, so the load fails, and the index of the scene loaded before it
  // stays active.
  EXPECT_FALSE(engine_->loadSceneNow(7, &error));
  EXPECT_THAT(error, ::testing::HasSubstr("scenes/7.json"));
  EXPECT_EQ(engine_->activeSceneIndex(), 3);
}

TEST_F(SceneLoadTest, ReferencesMayPointAheadInTheFileAndAtPersistentObjects) {
  content.write("scenes/0.json", R"({"objects": [
    {"name": "Ads", "persistent": true, "components": [{"type": "SceneProbe"}]}]})");
  // Early is listed before Late, so its target can be resolved only once the whole file's objects
  // exist. Ads is not in this file at all; it is carried over from scene 0.
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Early", "components": [{"type": "SceneProbe", "fields": {
      "target": "/Late/Deep", "peer": "/Ads#SceneProbe"}}]},
    {"name": "Late", "children": [{"name": "Deep"}]}]})");
  // Scene 0 has to be loaded first, since that is what creates Ads; without it the
  // "/Ads#SceneProbe" path in scene 1 would have nothing to find.
  ASSERT_TRUE(engine_->loadSceneNow(0));
  ASSERT_TRUE(engine_->loadSceneNow(1));
  SceneProbe* early = probeAt("/Early");
  EXPECT_EQ(early->target, engine_->find("/Late/Deep"));
  EXPECT_EQ(early->peer, probeAt("/Ads"));
}

TEST_F(SceneLoadTest, IncludesPlaceAPrefabWithItsOwnReferencesAndTheSitesOverrides) {
  // Paths that begin with "./" start at the root of the placed copy, whatever object holds the
  // component, and "." alone is that root. So the "." on Cabin means the TukTuk object and not
  // Cabin.
  content.write("prefabs/tuktuk.json", R"({"object": {"name": "TukTuk", "position": [0, 1, 0],
    "components": [{"type": "SceneProbe", "fields": {
      "target": "./Wheels/Front", "peer": "./Cabin#SceneProbe", "count": 3}}],
    "children": [
      {"name": "Wheels", "children": [{"name": "Front"}]},
      {"name": "Cabin", "components": [{"type": "SceneProbe", "fields": {"target": "."}}]}
    ]}})");
  // Three placements of one prefab: renamed, moved and extended; hidden but keeping the prefab's
  // name; and nested under another object. The absolute path "/Player/Extra" uses the name given
  // at the site, not TukTuk.
  content.write("scenes/3.json", R"({"objects": [
    {"include": "prefabs/tuktuk.json", "name": "Player", "position": [5, 0, 0], "tag": "Player",
     "components": [{"type": "SceneProbe", "fields": {"target": "/Player/Extra"}}],
     "children": [{"name": "Extra"}]},
    {"include": "prefabs/tuktuk.json", "shown": false},
    {"name": "Garage", "children": [{"include": "prefabs/tuktuk.json", "name": "Showroom"}]}
  ]})");
  ASSERT_TRUE(engine_->loadSceneNow(3));

  GameObject* player = engine_->find("/Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->tag(), "Player");
  EXPECT_EQ(player->transform().localPosition(), Vec3(5, 0, 0));
  // Stops the test before the two indexed accesses below. The prefab's component comes first and
  // the site's is appended, even though both are SceneProbe; they are not merged into one.
  ASSERT_EQ(player->components().size(), 2u) << "the site's components are added";
  auto* fromPrefab = static_cast<SceneProbe*>(player->components()[0].get());
  auto* fromSite = static_cast<SceneProbe*>(player->components()[1].get());
  EXPECT_EQ(fromPrefab->target, engine_->find("/Player/Wheels/Front"));
  EXPECT_EQ(fromPrefab->peer, probeAt("/Player/Cabin"));
  EXPECT_EQ(fromPrefab->count, 3);
  EXPECT_EQ(fromSite->target, engine_->find("/Player/Extra"));
  EXPECT_EQ(probeAt("/Player/Cabin")->target, player);

  // Each placement resolves "./" inside its own copy.
  GameObject* spare = engine_->find("/TukTuk");
  ASSERT_NE(spare, nullptr);
  EXPECT_FALSE(spare->activeSelf());
  // The site gives no position here, so the prefab's own (0, 1, 0) stands, whereas Player's site
  // value (5, 0, 0) replaced it.
  EXPECT_EQ(spare->transform().localPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(spare->getComponent<SceneProbe>()->target, engine_->find("/TukTuk/Wheels/Front"));
  GameObject* showroom = engine_->find("/Garage/Showroom");
  ASSERT_NE(showroom, nullptr);
  EXPECT_EQ(showroom->getComponent<SceneProbe>()->target,
            engine_->find("/Garage/Showroom/Wheels/Front"));
}

TEST_F(SceneLoadTest, LevelFilesMayIncludePrefabsInTurn) {
  content.write("prefabs/ride.json", R"({"object": {"name": "Ride",
    "components": [{"type": "SceneProbe", "fields": {"target": "./End"}}],
    "children": [{"name": "End"}]}})");
  // "./Ride1" goes by the name set at the include, not the file's own name Ride, and "./Ride2/End"
  // reaches inside a nested include. Both paths therefore need the inner files placed before they
  // are resolved.
  content.write("levels/level1.json", R"({"object": {"name": "Level1",
    "components": [{"type": "SceneProbe", "fields": {"targets": ["./Ride1", "./Ride2/End"]}}],
    "children": [{"include": "prefabs/ride.json", "name": "Ride1"},
                 {"include": "prefabs/ride.json", "name": "Ride2"}]}})");
  content.write("scenes/3.json", R"({"objects": [
    {"name": "Levels", "children": [{"include": "levels/level1.json"}]}]})");
  ASSERT_TRUE(engine_->loadSceneNow(3));
  SceneProbe* level = probeAt("/Levels/Level1");
  ASSERT_NE(level, nullptr);
  EXPECT_THAT(level->targets, ElementsAre(engine_->find("/Levels/Level1/Ride1"),
                                          engine_->find("/Levels/Level1/Ride2/End")));
  // The "./End" written in ride.json is taken from the ride's own root, so it gives Ride2/End and
  // not an End directly under Level1, the outer file's root.
  EXPECT_EQ(probeAt("/Levels/Level1/Ride2")->target, engine_->find("/Levels/Level1/Ride2/End"));
}

// A filter that leaves a level file out: its placeholder keeps the site's own keys, the file's
// objects are not built, and references into it are null; the same references into a file
// that was read reach their objects, and a missing object elsewhere is still an error.
TEST_F(SceneLoadTest, AnIncludeFilterLeavesFilesOutAndTheirReferencesNull) {
  // Both level files get the same text, so any difference between A and B comes from the filter or
  // from the keys at the include site.
  const char* level = R"({"object": {"name": "L", "position": [9, 9, 9],
    "children": [{"name": "Spawn"}, {"name": "Rides", "children": [{"name": "R1",
      "components": [{"type": "SceneProbe"}]}]}]}})";
  content.write("levels/a.json", level);
  content.write("levels/b.json", level);
  content.write("scenes/3.json", R"({"objects": [
    {"name": "Levels", "children": [
      {"include": "levels/a.json", "name": "A", "shown": false, "position": [1, 2, 3]},
      {"include": "levels/b.json", "name": "B"}]},
    {"name": "Manager", "components": [{"type": "SceneProbe", "fields": {
      "targets": ["/Levels/A/Spawn", "/Levels/B/Spawn", "/Levels/A"],
      "target": "/Levels/A/Rides/R1", "peer": "/Levels/A/Rides/R1#SceneProbe"}}]},
    {"name": "Other", "components": [{"type": "SceneProbe", "fields": {
      "target": "/Levels/B/Rides/R1", "peer": "/Levels/B/Rides/R1#SceneProbe"}}]}]})");
  // Returning true means the file is read. The filter is given the include path as it is spelled
  // in the scene, so it compares with "levels/a.json" and not with the object's name A.
  auto notA = [](const std::string& inc) { return inc != "levels/a.json"; };
  std::vector<engine::SceneError> errors;
  ASSERT_TRUE(engine::instantiateSceneFile("scenes/3.json", *engine_, &errors, notA))
      << errors.front().text();
  GameObject* a = engine_->find("/Levels/A");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->children().empty());
  EXPECT_FALSE(a->activeSelf());
  // Position (1, 2, 3) comes from the site. B has no position at its site and so takes (9, 9, 9)
  // from the file.
  EXPECT_EQ(a->transform().localPosition(), Vec3(1, 2, 3));
  GameObject* b = engine_->find("/Levels/B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->transform().localPosition(), Vec3(9, 9, 9));
  SceneProbe* manager = probeAt("/Manager");
  // "/Levels/A" resolves because the placeholder itself exists, while "/Levels/A/Spawn" lies
  // inside the unread file and gives null in its own slot.
  EXPECT_THAT(manager->targets, ElementsAre(nullptr, engine_->find("/Levels/B/Spawn"), a));
  EXPECT_EQ(manager->target, nullptr);
  EXPECT_EQ(manager->peer, nullptr);
  SceneProbe* other = probeAt("/Other");
  EXPECT_EQ(other->target, engine_->find("/Levels/B/Rides/R1"));
  EXPECT_EQ(other->peer, probeAt("/Levels/B/Rides/R1"));

  // Without the filter the same scene reads both files.
  engine::LoadedScene whole = engine::buildSceneFile("scenes/3.json", nullptr);
  ASSERT_TRUE(whole.ok()) << whole.errors.front().text();
  // Levels is the first root and A its first child. Read in full, A has the two children Spawn and
  // Rides, where the filtered load left it with none.
  EXPECT_EQ(whole.roots[0]->children()[0]->children().size(), 2u);

  // A path that is wrong outside a left-out file is refused as before; so is one that runs on
  // past a placeholder's name into a wrong parent.
  content.write("scenes/3.json", R"({"objects": [
    {"name": "Levels", "children": [{"include": "levels/a.json", "name": "A"}]},
    {"name": "M", "components": [{"type": "SceneProbe", "fields": {"target": "/Levels/Z/Spawn"}}]}]})");
  // The vector is reused, so it is emptied to make the count of one below refer to the second call
  // alone.
  errors.clear();
  EXPECT_FALSE(engine::instantiateSceneFile("scenes/3.json", *engine_, &errors, notA));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0].message, ::testing::HasSubstr("/Levels/Z/Spawn"));
}

TEST_F(SceneLoadTest, BindingsRunTheirOperationsInOrderWithTheirArguments) {
  // The arguments cover a whole number and a fraction for a float operation, a string, no "arg" at
  // all, and a null "arg", which works like a missing one for Ping. The sixth binding points back
  // at the button's own probe.
  content.write("scenes/1.json", R"({"objects": [
    {"name": "Panel", "components": [{"type": "SceneProbe"}]},
    {"name": "Button", "components": [{"type": "SceneProbe", "fields": {"onPress": [
      {"target": "/Panel#SceneProbe", "op": "SetCount", "arg": 3},
      {"target": "/Panel#SceneProbe", "op": "SetSpeed", "arg": 2},
      {"target": "/Panel#SceneProbe", "op": "SetSpeed", "arg": 0.5},
      {"target": "/Panel#SceneProbe", "op": "SetText", "arg": "Mode"},
      {"target": "/Panel#SceneProbe", "op": "Ping"},
      {"target": "/Button#SceneProbe", "op": "Ping", "arg": null}
    ]}}]}]})");
  ASSERT_TRUE(engine_->loadSceneNow(1));
  SceneProbe* panel = probeAt("/Panel");
  SceneProbe* button = probeAt("/Button");
  ASSERT_EQ(button->onPress.size(), 6u);
  engine::invokeAll(button->onPress);
  EXPECT_THAT(panel->calls, ElementsAre("SetCount 3", "SetSpeed 2.000000", "SetSpeed 0.500000",
                                        "SetText Mode", "Ping"));
  EXPECT_THAT(button->calls, ElementsAre("Ping"));

  // A target that is gone is skipped quietly.
  engine_->destroy(&panel->gameObject());
  runFrames(1);
  // Drops the Ping from the first round, so the single entry expected below must come from the
  // second. The five bindings to Panel are passed over and the sixth still runs.
  button->calls.clear();
  engine::invokeAll(button->onPress);
  EXPECT_THAT(button->calls, ElementsAre("Ping"));
}

TEST_F(SceneLoadTest, APrefabIsPlacedUnderAParentAndWokenAtOnce) {
  content.write("prefabs/coin.json", R"({"object": {"name": "Coin",
    "components": [{"type": "SceneProbe", "fields": {"target": "./Shine"}}],
    "children": [{"name": "Shine"}]}})");
  GameObject* parent = engine_->createObject("Pickups");
  // The prefab gives no position, so the coin sits at its parent's origin and its world position
  // comes out as (10, 0, 0).
  parent->transform().setPosition({10, 0, 0});
  std::vector<engine::SceneError> errors;
  GameObject* coin = engine::instantiatePrefab("prefabs/coin.json", *engine_, parent, &errors);
  ASSERT_NE(coin, nullptr) << (errors.empty() ? "" : errors[0].text());
  EXPECT_EQ(coin->parent(), parent);
  EXPECT_EQ(coin->transform().position(), Vec3(10, 0, 0));
  SceneProbe* p = coin->getComponent<SceneProbe>();
  // No frame has run since the call, so this holds only if instantiatePrefab wakes the component
  // before it returns.
  EXPECT_TRUE(p->awoken());
  EXPECT_EQ(p->target, engine_->find("/Pickups/Coin/Shine"));

  content.write("prefabs/two.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
  EXPECT_EQ(engine::instantiatePrefab("prefabs/two.json", *engine_, nullptr, &errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0].text(), ::testing::HasSubstr("exactly one root"));
  // The one root is Pickups: the refused file left neither A nor B behind in the scene.
  EXPECT_EQ(engine_->roots().size(), 1u);
}

TEST_F(SceneLoadTest, TheModelsOfItsRenderersAreReadWhileTheSceneLoadsHiddenOnesToo) {
  // A passenger stands hidden until its ride shows it; the frame that first asks for its bounds
  // must not be the one that reads and parses its file.
  std::filesystem::create_directories(content.root() + "/models");
  // One model is copied under two names so that each renderer has a file of its own and the
  // expected number of reads is two.
  for (const char* name : {"shown_figure", "hidden_figure"})
    std::filesystem::copy_file(std::string(TT_TEST_CONTENT_DIR) + "/models/passenger_a.glb",
                               content.root() + "/models/" + name + ".glb");
  content.write("scenes/3.json", R"({"objects": [
    {"name": "Cam", "position": [0, 1, -5], "components": [{"type": "Camera"}]},
    {"name": "Shown", "components": [{"type": "MeshRenderer", "fields": {"model": "shown_figure"}}]},
    {"name": "Ride", "shown": false, "children": [{"name": "Passenger",
      "components": [{"type": "MeshRenderer", "fields": {"model": "hidden_figure"}}]}]}
  ]})");
  // The count is compared with its value just before the load, so reads made earlier do not
  // matter.
  const std::uint64_t before = engine::modelFilesRead();
  ASSERT_TRUE(engine_->loadSceneNow(3));
  EXPECT_EQ(engine::modelFilesRead(), before + 2) << "both files read by the end of the load";

  engine_->find("/Ride")->setActive(true);
  const auto* passenger = engine_->find("/Ride/Passenger")->getComponent<engine::MeshRenderer>();
  runFrames(3);
  // Shows that the passenger's bounds were really put to use after it was switched on. Without
  // this check the unchanged read count below would also pass if nothing had asked for the model.
  EXPECT_TRUE(engine::isVisibleToAnyCamera(*passenger));
  EXPECT_EQ(engine::modelFilesRead(), before + 2) << "no file read once the scene plays";
}

}  // namespace
