// The bargaining-shot check of `tuktuk --validate`: the shipped levels pass it, and copies of the
// content with one shot broken (looking away, inside the tuk-tuk, swinging through it, a passenger
// out of the picture, a wall or a house in the way) are reported with the level's file and the
// ride, while what does not block the view (a trigger volume, a hidden wall, a wall off to the
// side) is not.
#include "game/rides/ride_camera_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/math.h"
#include "platform/engine/assets.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json* objectNamed(Json& children, const std::string& name) {
  for (Json& c : children)
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// Runs the check alone on the gameplay scene of `root` and returns its messages.
std::vector<std::string> checkGameplay(const fs::path& root) {
  std::string saved = engine::contentRoot();
  engine::setContentRoot(root.string());
  engine::LoadedScene s = engine::buildSceneFile("scenes/gameplay.json", nullptr);
  engine::setContentRoot(saved);
  std::vector<std::string> out;
  for (const auto& e : s.errors) out.push_back("load: " + e.text());
  if (!s.ok()) return out;
  std::vector<engine::GameObject*> roots;
  for (auto& r : s.roots) roots.push_back(r.get());
  std::vector<engine::SceneError> errors;
  ride_camera_check::check("scenes/gameplay.json", roots, errors);
  for (const auto& e : errors) out.push_back(e.text());
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string all;
  for (const auto& s : v) all += s + "\n";
  return all;
}

TEST(RideCameraCheck, EveryShippedShotFramesTheTukTukAndItsPassengers) {
  std::vector<std::string> problems = checkGameplay(TT_TEST_CONTENT_DIR);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

enum class Break {
  LookAway,        // the camera turned round
  AimAtTheSky,     // pitched 20 degrees up
  UnderTheRoof,    // the camera inside the tuk-tuk
  SwingThrough,    // low, straight ahead: the swing from the chase view goes through the canopy
  PassengerAway,   // passenger 0 waits twice as far out to the side
  WallBetween,     // a wall across the middle of the line of sight
  HouseBetween,    // a house on it
  CameraInHouse,   // a house round the camera
  TriggerBetween,  // a trigger volume there: no problem
  HiddenWall,      // a hidden wall there: no problem
  WallBeside       // a wall 15 m beside the line: no problem
};

struct BrokenShotCase {
  const char* name;
  Break change;
  const char* expected;  // in a message; "" when the ride must pass
};

void PrintTo(const BrokenShotCase& c, std::ostream* os) {
  *os << c.name;
}

Json vec(engine::Vec3 v) {
  return Json::array({v.x, v.y, v.z});
}
engine::Vec3 vecOf(const Json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// A box in the town (in World/Buildings), axis-aligned.
Json box(const char* name, engine::Vec3 pos, engine::Vec3 size, bool trigger = false,
         bool shown = true) {
  Json b = {{"type", "BoxCollider"}, {"fields", {{"size", vec(size)}}}};
  if (trigger) b["fields"]["isTrigger"] = true;
  Json o = {{"name", name}, {"position", vec(pos)}, {"components", Json::array({b})}};
  if (!shown) o["shown"] = false;
  return o;
}

class BrokenShot : public testing_support::EngineTest,
                   public ::testing::WithParamInterface<BrokenShotCase> {
 protected:
  BrokenShot()
      : dir(fs::path(TT_TEST_BINARY_DIR) / ("ride-camera-" + std::string(GetParam().name))) {
    fs::remove_all(dir);
    fs::copy(TT_TEST_CONTENT_DIR, dir, fs::copy_options::recursive);
  }
  ~BrokenShot() override { fs::remove_all(dir); }
  fs::path dir;
};

// Breaks the shot of levels/classic_1.json's Ride_1, whatever its numbers.
TEST_P(BrokenShot, IsReportedWithTheLevelFileAndTheRide) {
  const BrokenShotCase& c = GetParam();
  fs::path levelPath = dir / "levels/classic_1.json";
  Json level = Json::parse(std::ifstream(levelPath));
  Json* rides = objectNamed(level["object"]["children"], "Rides");
  ASSERT_NE(rides, nullptr);
  Json* ride = objectNamed((*rides)["children"], "Ride_1");
  ASSERT_NE(ride, nullptr);
  Json* camera = objectNamed((*ride)["children"], "RideCamera");
  Json* pose = objectNamed((*ride)["children"], "TukTukStartPosition");
  Json* waiting = objectNamed((*ride)["children"], "StartPoses");
  ASSERT_TRUE(camera && pose && waiting);
  Json& passenger = (*waiting)["children"][0];
  const engine::Vec3 cam = vecOf((*camera)["position"]);
  const engine::Vec3 at = vecOf((*pose)["position"]);
  const float yaw = pose->value("euler", Json::array({0, 0, 0}))[1].get<float>();
  const engine::Vec3 ahead = engine::Quat::euler(0, yaw, 0) * engine::Vec3{0, 0, 1};
  const engine::Vec3 middle = (cam + at + engine::Vec3{0, 1, 0}) * 0.5f;
  engine::Vec3 across = engine::cross(engine::Vec3{0, 1, 0}, middle - cam).normalized();
  Json euler = (*camera)["euler"];
  Json town;
  switch (c.change) {
    case Break::LookAway:
      euler[1] = euler[1].get<float>() + 180;
      (*camera)["euler"] = euler;
      break;
    case Break::AimAtTheSky:
      euler[0] = -20;
      (*camera)["euler"] = euler;
      break;
    case Break::UnderTheRoof:
      (*camera)["position"] = vec(at + engine::Vec3{0, 1.5f, 0});
      break;
    case Break::SwingThrough:
      (*camera)["position"] = vec(at + ahead * 7 + engine::Vec3{0, 1.1f, 0});
      break;
    case Break::PassengerAway: {
      engine::Vec3 p = vecOf(passenger["position"]);
      passenger["position"] = vec(p + (p - at) * 2);
      break;
    }
    case Break::WallBetween:
      town = box("TestWall", middle, {3, 3, 3});
      break;
    case Break::HouseBetween:
      town = box("TestHouse", middle - engine::Vec3{0, middle.y - 3, 0}, {6, 6, 6});
      break;
    case Break::CameraInHouse:
      town = box("TestHouse", cam, {8, 12, 8});
      break;
    case Break::TriggerBetween:
      town = box("TestZone", middle, {3, 3, 3}, true);
      break;
    case Break::HiddenWall:
      town = box("TestWall", middle, {3, 3, 3}, false, false);
      break;
    case Break::WallBeside:
      town = box("TestWall", middle + across * 15, {3, 3, 3});
      break;
  }
  std::ofstream(levelPath) << level.dump(1);
  if (!town.is_null()) {
    fs::path path = dir / "scenes/gameplay.json";
    Json doc = Json::parse(std::ifstream(path));
    Json* world = objectNamed(doc["objects"], "World");
    ASSERT_NE(world, nullptr);
    Json* buildings = objectNamed((*world)["children"], "Buildings");
    ASSERT_NE(buildings, nullptr);
    (*buildings)["children"].push_back(town);
    std::ofstream(path) << doc.dump(1);
  }

  // Other rides near the same spot may be touched by a change in the town: only this ride's
  // problems count here.
  std::vector<std::string> problems;
  for (const std::string& p : checkGameplay(dir))
    if (p.find("/Levels/Classic_1/Rides/Ride_1#Ride: levels/classic_1.json: Ride_1: ") !=
        std::string::npos)
      problems.push_back(p);
  const std::string all = joined(problems);
  if (std::string(c.expected).empty()) {
    EXPECT_TRUE(problems.empty()) << all;
    return;
  }
  EXPECT_NE(all.find(c.expected), std::string::npos) << "wanted: " << c.expected << "\ngot:\n"
                                                     << all;
}

INSTANTIATE_TEST_SUITE_P(
    Shots, BrokenShot,
    ::testing::Values(
        BrokenShotCase{"CameraLooksAway", Break::LookAway, "is not inside the RideCamera's view"},
        BrokenShotCase{"CameraAimedAtTheSky", Break::AimAtTheSky,
                       "is not inside the RideCamera's view"},
        BrokenShotCase{"CameraUnderTheRoof", Break::UnderTheRoof, "is inside the tuk-tuk"},
        BrokenShotCase{"SwingThroughTheRoof", Break::SwingThrough, "swing from the chase view"},
        BrokenShotCase{"PassengerOutOfThePicture", Break::PassengerAway, "passenger 0 waiting at"},
        BrokenShotCase{"WallBetween", Break::WallBetween,
                       "is blocked by /World/Buildings/TestWall"},
        BrokenShotCase{"HouseOnTheLine", Break::HouseBetween,
                       "is blocked by /World/Buildings/TestHouse"},
        BrokenShotCase{"CameraInsideAHouse", Break::CameraInHouse,
                       "is inside /World/Buildings/TestHouse"},
        BrokenShotCase{"TriggerBetweenBlocksNothing", Break::TriggerBetween, ""},
        BrokenShotCase{"HiddenWallBlocksNothing", Break::HiddenWall, ""},
        BrokenShotCase{"WallBesideTheLineBlocksNothing", Break::WallBeside, ""}),
    [](const ::testing::TestParamInfo<BrokenShotCase>& info) { return info.param.name; });

}  // namespace
