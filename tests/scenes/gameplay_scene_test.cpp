// The shipped gameplay scene, loaded in process with physics for every mode and level, and
// the content validator's ride rules on the shipped files and on broken ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "game/menus/sound_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

// Loads the gameplay scene for a spread of modes and levels and checks what got built, then feeds
// small hand-made JSON files to the content validator and the level loader. The scene tests steer
// through process-wide state: preferences choose the level before the load, and singletons such as
// LevelManager::instance are read after some frames have run. The rule tests write their files
// into a directory of their own and look for expected phrases in the reported errors, so rewording
// a message breaks them. Rides for those files come from rideJson, which levelJson or the test
// itself wraps into a level.
struct LevelCase {
  // 1 takes the level from the CurrentLevel preference; the other mode used here, 2, takes it from
  // CurrentTimeLevel.
  int mode;
  int level;
  // Name of the object under /Levels that has to be the sole active one with children.
  const char* root;
  // Appears in the target label, and each ride's MaxFare has to stay below it.
  int target;
  // Rides found in the whole scene, which equals the chosen level's count because the other levels
  // are empty.
  int rides;
};

// GoogleTest finds this by argument-dependent lookup and prints the level's name beside a failing
// test. The suite is instantiated without a name generator, so the test names themselves carry
// just an index.
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.root;
}

class GameplaySceneTest : public testing_support::EngineTest,
                          public ::testing::WithParamInterface<LevelCase> {
 protected:
  GameplaySceneTest() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    // Preferences and device are shared by the whole process, so they are reset here and again in
    // the destructor; otherwise one test's mode, level or device state could leak into the next.
    // Headless is set after the reset so that the reset cannot undo it.
    PreferenceStore::use(nullptr);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    scenes::install(*engine_);
  }
  ~GameplaySceneTest() override {
    PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  // As a member it is built before the constructor body, so physics is attached by the time
  // scenes::install runs. It is destroyed before the base class part that holds engine_, which it
  // refers to.
  engine::PhysicsWorld world{*engine_};
};

// Each shipped level builds: its label and target, only its own content, the vehicle on its
// spawn point, and rides whose passengers are all in place and can board.
TEST_P(GameplaySceneTest, LevelBuildsWithEveryRideReady) {
  const LevelCase& c = GetParam();
  PreferenceStore::SetInt("Mode", c.mode);
  // The two modes keep their level under different keys, so writing the wrong one would leave the
  // choice unset: Time_31 needs Mode 2 and CurrentTimeLevel 31. Both are written before the load,
  // which builds the chosen level only.
  PreferenceStore::SetInt(c.mode == 1 ? "CurrentLevel" : "CurrentTimeLevel", c.level);
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  // Has to last until the loading panel is hidden and the vehicle has come to rest, since both are
  // checked below.
  runFor(2.2);
  LevelManager* lm = LevelManager::instance;
  ASSERT_NE(lm, nullptr);
  EXPECT_EQ(lm->CurrentLevel, c.level);
  ASSERT_NE(lm->CurrentLevelText, nullptr);
  EXPECT_EQ(lm->CurrentLevelText->text, "LVL: " + std::to_string(c.level));
  EXPECT_EQ(lm->LevelTargetText->text, "TARGET: 0/" + std::to_string(c.target));
  EXPECT_EQ(lm->Levels.size(), 60u);
  // Only the chosen level's file was read: every other level is an empty placeholder, and
  // its entries in the tables are null.
  for (const auto& level : engine_->find("/Levels")->children()) {
    const bool chosen = level->name() == c.root;
    EXPECT_EQ(level->activeSelf(), chosen) << level->name();
    EXPECT_EQ(level->children().empty(), !chosen) << level->name();
  }
  for (std::size_t i = 0; i < lm->Levels.size(); ++i) {
    // Levels count from 1 and the tables from 0: for level 30 only entry 29 may be set.
    const bool chosen = static_cast<int>(i) + 1 == c.level;
    EXPECT_EQ(lm->LevelsSpawnPoints[i] != nullptr, chosen) << "level " << i + 1;
    EXPECT_EQ(lm->LevelsRidesParent[i] != nullptr, chosen) << "level " << i + 1;
  }
  EXPECT_FALSE(lm->InLoadingPanel->activeSelf());
  EXPECT_FALSE(lm->PausePanel->activeSelf());
  EXPECT_TRUE(lm->TutorialInfoPanel->activeSelf());
  // The vehicle hooks filled the audio root.
  EXPECT_NE(lm->VehicleAudioRoot, nullptr);
  ASSERT_NE(lm->PlayerController, nullptr);
  engine::Vec3 spawn =
      lm->LevelsSpawnPoints[static_cast<std::size_t>(c.level - 1)]->transform().position();
  engine::Vec3 at = lm->Player_Transform->transform().position();
  // Height is left out on purpose: physics has let the vehicle settle on the ground, so only its
  // place on the plane still has to match the spawn point.
  EXPECT_NEAR(at.x, spawn.x, 0.1);
  EXPECT_NEAR(at.z, spawn.z, 0.1);
  EXPECT_LT(lm->PlayerController->speedKmh(), 1);  // settled on the ground, not falling

  std::vector<Ride*> rides = engine_->findObjectsOfType<Ride>();
  EXPECT_EQ(static_cast<int>(rides.size()), c.rides);
  ASSERT_NE(RideManager::instance, nullptr);
  // One seat for each passenger of the largest ride; the loop below holds every ride to between
  // one and three.
  EXPECT_EQ(RideManager::instance->PassengerSittingPositions.size(), 3u);
  for (Ride* r : rides) {
    SCOPED_TRACE(r->gameObject().path());
    std::string why;
    // canBoard puts its reason in `why`, which is printed if the ride is not ready.
    EXPECT_TRUE(r->canBoard(&why)) << why;
    EXPECT_GE(r->Characters.size(), 1u);
    EXPECT_LE(r->Characters.size(), 3u);
    EXPECT_EQ(r->Characters.size(), static_cast<std::size_t>(r->PassengersAmount));
    // Strictly below: with a target of 100, a MaxFare of 100 already fails, so a level always
    // takes more than one ride.
    EXPECT_LT(r->MaxFare, c.target) << "a single ride must not clear the level";
    for (std::size_t i = 0; i < r->Characters.size(); ++i) {
      engine::Vec3 p = r->Characters[i]->transform().position();
      engine::Vec3 want = r->RideStartCharacterPositions[i]->transform().position();
      // Passenger i stands on start pose i, to within a millimetre, so the order of the two lists
      // matters as well as their lengths.
      EXPECT_NEAR(engine::distance(p, want), 0, 1e-3);
      // The first passenger alone hails the tuk-tuk.
      EXPECT_EQ(r->Characters[i]->CanCallTukTuk, i == 0);
    }
    // At the start a ride can be begun but not ended. The end point's own flag is enough to prove
    // it is off, whereas the start collider works only if all its parents are active too, hence
    // the check through the hierarchy.
    EXPECT_FALSE(r->PassengerEndPoint->gameObject().activeSelf());
    EXPECT_TRUE(r->PassengerCollider->gameObject().activeInHierarchy());
  }
  // An error logged at any moment of the load or the frames after it fails the test, even when the
  // final state looks right.
  for (const engine::LogLine& l : log_.lines())
    EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
}

// The hand-made first levels, the first planned one, a middle one and the last of each mode.
INSTANTIATE_TEST_SUITE_P(
    ShippedLevels, GameplaySceneTest,
    ::testing::Values(LevelCase{1, 1, "Classic_1", 100, 2}, LevelCase{1, 2, "Classic_2", 170, 2},
                      LevelCase{1, 3, "Classic_3", 210, 2}, LevelCase{1, 4, "Classic_4", 215, 2},
                      LevelCase{1, 30, "Classic_30", 380, 3},
                      LevelCase{1, 60, "Classic_60", 885, 3}, LevelCase{2, 1, "Time_1", 90, 2},
                      LevelCase{2, 2, "Time_2", 160, 2}, LevelCase{2, 3, "Time_3", 200, 2},
                      LevelCase{2, 31, "Time_31", 400, 2}, LevelCase{2, 60, "Time_60", 890, 3}));

// Borrows the set-up without a parameter, so its tests use TEST_F and must not call GetParam.
class GameplaySoundTest : public GameplaySceneTest {};

// Sound off hides the objects that carry the effects and voices; the level stays in play.
TEST_F(GameplaySoundTest, SoundOffSilencesVoicesButKeepsTheRides) {
  std::string error;
  // No mode or level is written first, so the scene opens on its defaults; the checks below expect
  // that to be Classic_1 with its two rides.
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFor(0.5);
  ASSERT_NE(SoundManager::instance, nullptr);
  SoundManager::instance->SetSound(0);
  runFrames(1);
  std::vector<Ride*> rides = engine_->findObjectsOfType<Ride>();
  ASSERT_EQ(rides.size(), 2u);
  for (Ride* r : rides) {
    EXPECT_TRUE(r->gameObject().activeInHierarchy());
    ASSERT_NE(r->RideAudioSource, nullptr);
    // Only the object holding the voice goes inactive. The ride's own object, checked above, has
    // to stay active or the ride could not be played with the sound off.
    EXPECT_FALSE(r->RideAudioSource->gameObject().activeSelf());
  }
  EXPECT_TRUE(engine_->find("/Levels/Classic_1")->activeInHierarchy());
  SoundManager::instance->SetSound(1);
  // No frame runs after SetSound(1), so switching the sound back on has to take effect within the
  // call.
  for (Ride* r : rides) EXPECT_TRUE(r->RideAudioSource->isActiveAndEnabled());
}

// Gives each test an empty content directory to fill, and puts the previous content root back
// afterwards.
class ContentRulesTest : public testing_support::EngineTest {
 protected:
  // A directory per test: ctest runs the cases in parallel processes.
  ContentRulesTest()
      : dir(fs::path(TT_TEST_BINARY_DIR) /
            ("ride-rules-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    // Clears what an interrupted run may have left, since a stale level file would be validated
    // along with the new ones.
    fs::remove_all(dir);
    // The name of a parameterised test contains a slash, as in
    // SpawnKeepsClearOfEveryStartVolume/FarBehind, so `dir` can be nested; create_directories
    // makes the missing parents as well.
    fs::create_directories(dir / "levels");
    saved = engine::contentRoot();
  }
  ~ContentRulesTest() override {
    // Restored in the destructor so that it happens even when an ASSERT leaves the test early, and
    // before the directory is removed so that the root does not point at a deleted folder.
    engine::setContentRoot(saved);
    fs::remove_all(dir);
  }
  // `rel` is relative to `dir`, and its folder must exist already: a stream creates files, not
  // directories, and the constructor makes only levels/. The temporary stream closes at the end of
  // the statement, so the text is on disk before the validator reads it.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::string errorsText(const std::vector<engine::SceneError>& errors) {
    std::string s;
    for (const auto& e : errors) s += e.text() + "\n";
    return s;
  }
  fs::path dir;
  std::string saved;
};

TEST_F(ContentRulesTest, ShippedContentPassesEveryRule) {
  std::vector<engine::SceneError> errors = engine::validateContent(TT_TEST_CONTENT_DIR);
  EXPECT_TRUE(errors.empty()) << errorsText(errors);
}

// One ride object; `extra` adds or overrides Ride fields.
std::string rideJson(const std::string& name, int passengers, int poses, int gates,
                     const std::string& extra) {
  // Assumes the ride stands under a Rides object at the top of its level file, as levelJson places
  // it; elsewhere the references would lead nowhere.
  std::string ref = "./Rides/" + name;
  // Array of references to P0, P1 and so on: list("Start", 2) for ride Ok gives
  // "./Rides/Ok/Start/P0" and "./Rides/Ok/Start/P1". The names must match those `children`
  // produces.
  auto list = [&](const std::string& parent, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i)
      s += std::string(i ? "," : "") + "\"" + ref + "/" + parent + "/P" + std::to_string(i) + "\"";
    return s + "]";
  };
  auto children = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i)
      s += std::string(i ? "," : "") + "{\"name\": \"P" + std::to_string(i) + "\"}";
    return s + "]";
  };
  std::string chars = "[";
  // The passenger count is independent of the pose and gate counts, which is how a test builds a
  // ride with too few of either.
  for (int i = 0; i < passengers; ++i)
    chars += std::string(i ? "," : "") + "{\"name\": \"C" + std::to_string(i) +
             "\", \"components\": [{\"type\": \"Character\"}]}";
  chars += "]";
  // `extra` is spliced in straight after the last Ride field, so it must be empty or start with a
  // comma. One bare Cam object serves as camera, directions and both tuk-tuk positions, since
  // these tests need only something for them to refer to.
  return R"({"name": ")" + name + R"(", "components": [{"type": "Ride", "fields": {
      "RideStartCharacterPositions": )" +
         list("Start", poses) + R"(,
      "RideEndCharacterPositions": )" +
         list("End", poses) + R"(,
      "CharactersParent": ")" +
         ref + R"(/Characters",
      "PassengerGatePositionParent": ")" +
         ref + R"(/Gates",
      "RideCamera": ")" +
         ref + R"(/Cam", "RideDirections": ")" + ref + R"(/Cam",
      "TukTukStartPosition": ")" +
         ref + R"(/Cam", "TukTukEndPosition": ")" + ref + R"(/Cam",
      "PassengerCollider": ")" +
         ref + R"(/StartPoint#RideStartPoint",
      "PassengerEndPoint": ")" +
         ref + R"(/EndPoint#RideEndPoint")" + extra + R"(}}],
    "children": [
      {"name": "Characters", "children": )" +
         chars + R"(},
      {"name": "Start", "children": )" +
         children(poses) + R"(},
      {"name": "End", "children": )" +
         children(poses) + R"(},
      {"name": "Gates", "children": )" +
         children(gates) + R"(},
      {"name": "Cam"},
      {"name": "StartPoint", "components": [{"type": "RideStartPoint"}]},
      {"name": "EndPoint", "components": [{"type": "RideEndPoint",
          "fields": {"minimap_Item": ")" +
         ref + R"(/EndPoint/Marker#MinimapMarker"}}],
       "children": [{"name": "Marker", "components": [{"type": "MinimapMarker"}]}]}]})";
}

// `rides` is one or more rideJson objects joined by commas. The root is named Level, which is why
// load errors speak of /Level/Rides/ and the ride's name.
std::string levelJson(const std::string& rides) {
  return R"({"object": {"name": "Level", "children": [{"name": "SpawnPoint"},
      {"name": "Rides", "children": [)" +
         rides + "]}]}}";
}

TEST_F(ContentRulesTest, BrokenRidesAreEachReported) {
  write("levels/good.json",
        levelJson(rideJson("Ok", 2, 2, 2, R"(, "MinFare": 10, "MaxFare": 50, "TimeForRide": 60)")));
  // Each ride breaks its own rule and is otherwise sound, so a message can be tied to its cause:
  // FewPoses has 3 passengers and 3 gates but 2 poses. IntMaxFares uses the largest 32-bit int for
  // both fares, so that the range is at fault and not their order.
  write("levels/bad.json",
        levelJson(rideJson("FewPoses", 3, 2, 3, "") + "," + rideJson("FewGates", 2, 2, 1, "") +
                  "," + rideJson("Fares", 1, 1, 1, R"(, "MinFare": 90, "MaxFare": 40)") + "," +
                  rideJson("Quick", 1, 1, 1, R"(, "TimeForRide": 5)") + "," +
                  rideJson("Slow", 1, 1, 1, R"(, "TimeForRide": 501)") + "," +
                  rideJson("IntMaxFares", 1, 1, 1,
                           R"(, "MinFare": 2147483647, "MaxFare": 2147483647)") + "," +
                  rideJson("NegativeFare", 1, 1, 1, R"(, "MinFare": -5, "MaxFare": 10)")));
  std::vector<engine::SceneError> errors = engine::validateContent(dir.string());
  std::string all = errorsText(errors);
  // File, ride and wording must all match within a single error. Searching for "/Rides/" plus the
  // name keeps Fares from being satisfied by an error about IntMaxFares.
  auto reported = [&](const std::string& ride, const std::string& what) {
    for (const auto& e : errors)
      if (e.file == "levels/bad.json" &&
          (e.jsonPath + e.message).find("/Rides/" + ride) != std::string::npos &&
          e.message.find(what) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(reported("FewPoses", "3 passengers but only 2 start poses")) << all;
  EXPECT_TRUE(reported("FewPoses", "only 2 end poses")) << all;
  EXPECT_TRUE(reported("FewGates", "2 passengers but only 1 gate poses")) << all;
  EXPECT_TRUE(reported("Fares", "MinFare 90")) << all;
  EXPECT_TRUE(reported("Quick", "TimeForRide 5")) << all;
  EXPECT_TRUE(reported("Slow", "TimeForRide 501")) << all;
  EXPECT_TRUE(reported("IntMaxFares", "outside 0..1000000")) << all;
  EXPECT_TRUE(reported("NegativeFare", "outside 0..1000000")) << all;
  // Guards against a rule that also fires on a sound ride.
  for (const auto& e : errors) EXPECT_NE(e.file, "levels/good.json") << e.text();
}

// The fare range --validate enforces holds when a level is loaded: a level whose ride breaks it
// is refused as a whole, naming the file and the ride, so a negative fare is never paid.
TEST_F(ContentRulesTest, ALevelWhoseFaresBreakTheRangeIsRefusedAtLoad) {
  struct Case {
    const char* name;
    const char* fares;
    const char* error;  // "" when the level loads
  };
  // Each refused case breaks one rule only: -50 and -50 are in order but out of range, while 90
  // and 40 are in range but out of order. 2e6 comes back in the message as 2e+06.
  for (const Case& c : {
           Case{"Fine", R"("MinFare": 0, "MaxFare": 100)", ""},
           Case{"NegativeBoth", R"("MinFare": -50, "MaxFare": -50)",
                "ride /Level/Rides/NegativeBoth: fares -50..-50 are outside 0..1000000"},
           Case{"MinAboveMax", R"("MinFare": 90, "MaxFare": 40)",
                "ride /Level/Rides/MinAboveMax: MinFare 90 is above MaxFare 40"},
           Case{"PastTheCap", R"("MinFare": 1, "MaxFare": 2e6)",
                "ride /Level/Rides/PastTheCap: fares 1..2e+06 are outside"},
       }) {
    SCOPED_TRACE(c.name);
    // A new engine for each case: the objects built by Fine would otherwise still be there when a
    // later case checks that there are no roots.
    engine_ = std::make_unique<engine::Engine>();
    const std::string file = std::string("levels/") + c.name + ".json";
    // The leading comma is added here because rideJson expects it in `extra`.
    write(file, levelJson(rideJson(c.name, 1, 1, 1, std::string(", ") + c.fares)));
    engine::setContentRoot(dir.string());
    std::vector<engine::SceneError> errors;
    const bool loaded = engine::instantiateSceneFile(file, *engine_, &errors);
    EXPECT_EQ(loaded, std::string(c.error).empty()) << errorsText(errors);
    if (!loaded) {
      ASSERT_EQ(errors.size(), 1u) << errorsText(errors);
      EXPECT_EQ(errors[0].file, file);
      EXPECT_THAT(errors[0].message, ::testing::HasSubstr(c.error));
      EXPECT_TRUE(engine_->roots().empty()) << "nothing of a refused level is built";
    }
  }
}

TEST_F(ContentRulesTest, LevelTargetsAndSeatsAreChecked) {
  // At best the two rides pay 60 + 30 = 90. That falls short of classic level 1's target of 100
  // but just meets time level 1's target of 90, which therefore must not be reported. Ride A's
  // three passengers are the ones who outnumber the seats.
  write("levels/two.json", levelJson(rideJson("A", 3, 3, 3, R"(, "MaxFare": 60)") + "," +
                                     rideJson("B", 1, 1, 1, R"(, "MaxFare": 30)")));
  // Two levels: one whose rides cannot reach its target, one with a target of 0; the vehicle
  // has two seats for a ride of three.
  write("scene.json", R"({"objects": [
    {"name": "Levels", "children": [
      {"name": "L1", "include": "levels/two.json"},
      {"name": "L2", "include": "levels/two.json"}]},
    {"name": "Seats", "children": [{"name": "S0"}, {"name": "S1"}]},
    {"name": "Managers", "components": [
      {"type": "RideManager", "fields": {"PassengerSittingPositionParent": "/Seats"}},
      {"type": "LevelManager", "fields": {
        "ClassicLevels": ["/Levels/L1", "/Levels/L2"],
        "ClassicLevelsSpawnPoints": ["/Levels/L1/SpawnPoint", "/Levels/L2/SpawnPoint"],
        "ClassicLevelsRidesParent": ["/Levels/L1/Rides", "/Levels/L2/Rides"],
        "ClassicLevelsFareTarget": [100, 0],
        "TimeLevels": ["/Levels/L1"],
        "TimeLevelsSpawnPoints": [],
        "TimeLevelsRidesParent": ["/Levels/L1/Rides"],
        "TimeLevelsFareTarget": [90]}}]}]})");
  std::vector<engine::SceneError> errors = engine::validateContent(dir.string());
  std::string all = errorsText(errors);
  // Accepts errors filed under scene.json alone, because targets, tables and seats are set there
  // and not in the included level.
  auto reported = [&](const std::string& what) {
    for (const auto& e : errors)
      if (e.file == "scene.json" && e.text().find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(reported("classic level 1: its rides pay at most 90, below the target 100")) << all;
  EXPECT_TRUE(reported("classic level 2: target 0 must be above 0")) << all;
  EXPECT_TRUE(reported("3 passengers but the vehicle has only 2 seats")) << all;
  // TimeLevelsSpawnPoints is empty while the other three time tables have one entry each.
  EXPECT_TRUE(reported("time tables differ in length")) << all;
  EXPECT_FALSE(reported("time level 1:")) << all;  // 90 is within reach
}

// A level whose spawn point lies in or beside a ride's start volume would start that ride on
// its first physics step: each such level is reported naming its file and the ride; a spawn
// clear of every volume is not. The start volume is 9 x 12 m (as the shipped ones).
struct SpawnCase {
  // Also becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  float x, z;          // the spawn point; the ride's start point stands at the origin
  const char* words;   // in the message, or "" when the level passes
};

void PrintTo(const SpawnCase& c, std::ostream* os) {
  *os << c.name;
}

class SpawnRule : public ContentRulesTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnRule, SpawnKeepsClearOfEveryStartVolume) {
  const SpawnCase& c = GetParam();
  std::string ride = rideJson("Ride_2", 1, 1, 1, R"(, "MaxFare": 100)");
  // Must repeat rideJson's start point character for character, as it is searched for and replaced
  // by the version with a trigger box. The assertion below stops the test if the two drift apart.
  const std::string plain = R"({"name": "StartPoint", "components": [{"type": "RideStartPoint"}]})";
  const std::string volume = R"({"name": "StartPoint", "components": [{"type": "RideStartPoint"},
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [9, 4, 12], "center": [0, 2, 0]}}]})";
  ASSERT_NE(ride.find(plain), std::string::npos);
  ride.replace(ride.find(plain), plain.size(), volume);
  // A far ride first, so the rule looks past the first ride of the level.
  std::string far = rideJson("Ride_1", 1, 1, 1, R"(, "MaxFare": 100)");
  // The first "components" in the text is the ride's own, so the position lands on the ride object
  // and moves its start point 300 m away with it.
  far.insert(far.find("\"components\""), R"("position": [0, 0, 300], )");
  write("levels/classic_7.json", R"({"object": {"name": "Classic_7", "children": [
      {"name": "SpawnPoint", "position": [)" + std::to_string(c.x) + ", 0.6, " +
                                     std::to_string(c.z) + R"(]},
      {"name": "Rides", "children": [)" + far + "," + ride + "]}]}}");
  write("scene.json", R"({"objects": [
    {"name": "Levels", "children": [{"name": "Classic_7", "include": "levels/classic_7.json"}]},
    {"name": "Managers", "components": [
      {"type": "LevelManager", "fields": {
        "ClassicLevels": ["/Levels/Classic_7"],
        "ClassicLevelsSpawnPoints": ["/Levels/Classic_7/SpawnPoint"],
        "ClassicLevelsRidesParent": ["/Levels/Classic_7/Rides"],
        "ClassicLevelsFareTarget": [100]}}]}]})");
  std::vector<engine::SceneError> errors = engine::validateContent(dir.string());
  std::vector<std::string> spawnErrors;
  // Keeps only the spawn rule's messages, so other complaints about this cut-down scene do not
  // affect the result.
  for (const auto& e : errors)
    if (e.message.find("from the start point of") != std::string::npos ||
        e.message.find("inside the start point of") != std::string::npos)
      spawnErrors.push_back(e.text());
  if (std::string(c.words).empty()) {
    // The streamed message is evaluated only if the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(spawnErrors.empty()) << spawnErrors.front();
    return;
  }
  // Exactly one, as the distant Ride_1 must not be reported alongside Ride_2.
  ASSERT_EQ(spawnErrors.size(), 1u) << errorsText(errors);
  // The level number is its place in ClassicLevels, not the number in its name: Classic_7 is the
  // only entry and so counts as level 1.
  EXPECT_NE(spawnErrors[0].find("levels/classic_7.json: classic level 1:"), std::string::npos)
      << spawnErrors[0];
  EXPECT_NE(spawnErrors[0].find("the start point of Ride_2"), std::string::npos) << spawnErrors[0];
  EXPECT_NE(spawnErrors[0].find(c.words), std::string::npos) << spawnErrors[0];
}

// Distances run from the volume's edge, not its centre. The box reaches 6 m along z, so a spawn at
// -10.9 is 4.9 m away and reported, while one at -11.1 is 5.1 m away and passes.
INSTANTIATE_TEST_SUITE_P(
    ContentRules, SpawnRule,
    ::testing::Values(SpawnCase{"InsideTheVolume", 0, 1.9f, "is inside"},
                      // 4.5 m half width: 2 m beyond the volume's side.
                      SpawnCase{"BesideTheVolume", 6.5f, 0, "is 2.0 m from"},
                      SpawnCase{"JustShortOfFiveMetres", 0, -10.9f, "is 4.9 m from"},
                      SpawnCase{"FiveMetresClear", 0, -11.1f, ""},
                      SpawnCase{"FarBehind", 0, -40, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
