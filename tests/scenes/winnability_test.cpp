// The winnability rules of `tuktuk --validate` on the shipped content and on copies of it with
// one level broken: each problem names the level's file and the ride.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The empty strings in a case choose which part of the level file is edited. A non-empty ridesFrom
// wins over the other fields. After that an empty ride means the level itself, and within a ride
// an empty child means the ride's own component fields. SpawnOffTheRoad, for example, has no ride
// but names SpawnPoint and position, so the level's direct child is moved.
struct BrokenLevelCase {
  const char* name;
  const char* file;   // below content/
  const char* ride;   // "" for the level itself
  const char* child;  // object of the ride (or of the level) to change
  const char* field;  // "position" or a Ride field ("" changes every ride's fares)
  Json value;
  const char* expected;  // in the message
  const char* ridesFrom = "";  // another level whose rides replace the level's own
};

void PrintTo(const BrokenLevelCase& c, std::ostream* os) { *os << c.name; }

// Looks only at direct children and returns the first match, or null when there is none. The
// pointer refers into the array passed in, so edits through it change the document, and it is
// valid only while that array is not resized or replaced.
Json* objectNamed(Json& children, const std::string& name) {
  for (Json& c : children)
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

class WinnabilityTest : public testing_support::EngineTest,
                        public ::testing::WithParamInterface<BrokenLevelCase> {
 protected:
  // Each case works in a directory named after itself, so cases do not disturb each other or the
  // shipped content. Removing the directory first matters after an aborted run, because this copy
  // fails on files that already exist.
  WinnabilityTest()
      : dir(fs::path(TT_TEST_BINARY_DIR) / ("winnability-" + std::string(GetParam().name))) {
    fs::remove_all(dir);
    fs::copy(TT_TEST_CONTENT_DIR, dir, fs::copy_options::recursive);
    saved = engine::contentRoot();
  }
  ~WinnabilityTest() override {
    engine::setContentRoot(saved);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string saved;
};

TEST_P(WinnabilityTest, BrokenLevelIsReportedWithItsFileAndRide) {
  const BrokenLevelCase& c = GetParam();
  fs::path path = dir / c.file;
  // The temporary stream closes at the end of this statement, so the same path can be rewritten
  // below. A file that is absent or malformed makes the parse throw, which fails the test.
  Json doc = Json::parse(std::ifstream(path));
  // A reference into doc, as are the pointers taken from it below, so every edit ends up in the
  // document that is written back.
  Json& level = doc["object"];
  Json* rides = objectNamed(level["children"], "Rides");
  ASSERT_NE(rides, nullptr);
  if (*c.ridesFrom) {
    Json other = Json::parse(std::ifstream(dir / c.ridesFrom));
    Json* theirs = objectNamed(other["object"]["children"], "Rides");
    ASSERT_NE(theirs, nullptr);
    *rides = *theirs;
  } else if (std::string(c.ride).empty()) {
    if (std::string(c.field).empty()) {
      // Every ride is lowered, not just one, so that no normally paid ride is left to make up the
      // level's target.
      for (Json& r : (*rides)["children"]) {
        r["components"][0]["fields"]["MinFare"] = 1;
        r["components"][0]["fields"]["MaxFare"] = 5;
      }
    } else {
      Json* o = objectNamed(level["children"], c.child);
      ASSERT_NE(o, nullptr);
      (*o)[c.field] = c.value;
    }
  } else {
    Json* ride = objectNamed((*rides)["children"], c.ride);
    ASSERT_NE(ride, nullptr);
    // Ride fields sit in the first component's fields, so the Ride component has to come first in
    // the file, whereas a child's position is a key of the object itself.
    if (std::string(c.child).empty()) {
      ride->at("components")[0]["fields"][c.field] = c.value;
    } else {
      Json* o = objectNamed((*ride)["children"], c.child);
      ASSERT_NE(o, nullptr);
      (*o)[c.field] = c.value;
    }
  }
  // The temporary stream is flushed and closed when this statement ends, so the validator reads
  // the complete edited file.
  std::ofstream(path) << doc.dump(1);

  std::vector<engine::SceneError> errors = engine::validateContent(dir.string());
  std::string all;
  bool found = false;
  // One matching message is enough, since a single edit may break several rules. The full list is
  // kept for the failure output.
  for (const auto& e : errors) {
    all += e.text() + "\n";
    if (e.text().find(c.expected) != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << "wanted: " << c.expected << "\ngot:\n" << all;
}

// Expected texts are fragments matched anywhere in a message. Positions are x, y, z but messages
// show x and z, so [30, 0, 700] is looked for as (30.0, 700.0).
INSTANTIATE_TEST_SUITE_P(
    BrokenLevels, WinnabilityTest,
    ::testing::Values(
        BrokenLevelCase{"StartPointOffTheRoad", "levels/classic_2.json", "Ride_1", "StartPoint",
                        "position", Json::array({500, 0, 500}),
                        "levels/classic_2.json: Ride_1: start point (500.0, 500.0) is"},
        BrokenLevelCase{"EndPointOffTheRoad", "levels/time_2.json", "Ride_2", "EndPoint",
                        "position", Json::array({30, 0, 700}),
                        "levels/time_2.json: Ride_2: end point (30.0, 700.0) is"},
        BrokenLevelCase{"VehiclePoseFarFromTheRoad", "levels/classic_3.json", "Ride_1",
                        "TukTukStartPosition", "position", Json::array({-250, 0.12, 120}),
                        "levels/classic_3.json: Ride_1: TukTukStartPosition"},
        BrokenLevelCase{"SpawnOffTheRoad", "levels/time_3.json", "", "SpawnPoint", "position",
                        Json::array({400, 0.6, -50}), "time level 3: the spawn point"},
        BrokenLevelCase{"TargetOutOfReach", "levels/classic_1.json", "", "", "", Json(),
                        "classic level 1: the rides that can be reached pay at most 10"},
        BrokenLevelCase{"UnreachableRideLeavesTargetOutOfReach", "levels/classic_1.json",
                        "Ride_1", "StartPoint", "position", Json::array({-400, 0, 400}),
                        "classic level 1: the rides that can be reached pay at most 90"},
        BrokenLevelCase{"CountdownTooShort", "levels/time_1.json", "Ride_1", "", "TimeForRide",
                        15, "levels/time_1.json: Ride_1: TimeForRide 15 s is below"},
        BrokenLevelCase{"SameRidesAsAnotherLevel", "levels/classic_6.json", "", "", "", Json(),
                        "levels/classic_6.json: the same rides as levels/classic_5.json",
                        "levels/classic_5.json"},
        BrokenLevelCase{"SameRidesInTheOtherMode", "levels/time_12.json", "", "", "", Json(),
                        "levels/time_12.json: the same rides as levels/classic_40.json",
                        "levels/classic_40.json"}),
    [](const ::testing::TestParamInfo<BrokenLevelCase>& info) { return info.param.name; });

}  // namespace
