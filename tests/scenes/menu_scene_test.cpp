// The shipped menu scene against the rest of the content: the garage's vehicles and the
// gameplay tuk-tuk's material lists are the same table; the level screen has a button and a
// lock per shipped level; the garage rules of `tuktuk --validate` on broken files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/menus/garage_manager.h"
#include "game/menus/main_manager.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/render.h"
#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks that data kept in separate content files stays in step, and that the validator notices
// when garage lists do not. The shipped scenes are built from their files and a depth-first look
// through the roots finds the component to inspect, inactive objects included. Vehicle tables are
// then compared index by index between garage and gameplay, and level buttons are counted against
// the level files on disk. The garage rules run on a small scene generated for each call, with the
// validator's messages returned as one string.
template <class T>
T* findIn(const engine::LoadedScene& s) {
  for (const auto& r : s.roots)
    if (T* t = r->getComponentInChildren<T>(true)) return t;
  return nullptr;
}

class MenuSceneTest : public testing_support::EngineTest {
 protected:
  // The old root has to be read before it is replaced, as the destructor restores it. The scene
  // paths used in the tests are relative to this root.
  MenuSceneTest() {
    saved = engine::contentRoot();
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
  }
  ~MenuSceneTest() override { engine::setContentRoot(saved); }
  std::string saved;
};

TEST_F(MenuSceneTest, GarageAndGameplayLookShareOneVehicleTableOfReallyDifferentTukTuks) {
  // The pointers taken below lead into these two results, so both must stay in scope until the end
  // of the test.
  engine::LoadedScene menu = engine::buildSceneFile("scenes/menu.json", nullptr);
  engine::LoadedScene car = engine::buildSceneFile("prefabs/tuktuk.json", nullptr);
  ASSERT_TRUE(menu.ok());
  ASSERT_TRUE(car.ok());
  GarageManager* g = findIn<GarageManager>(menu);
  CarManager* c = findIn<CarManager>(car);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(c, nullptr);
  const std::size_t n = g->Vehicles.size();
  EXPECT_GE(n, 5u);
  EXPECT_EQ(g->VehiclePrices.size(), n);
  EXPECT_EQ(c->Vehicle_Materials.size(), n);
  EXPECT_EQ(c->Vehicle_TopWindMaterials.size(), n);
  EXPECT_EQ(c->Vehicle_TopSimpleMaterials.size(), n);
  EXPECT_EQ(c->Vehicle_TrimMaterials.size(), n);
  // Sets drop duplicates, so their sizes reach n only if no two vehicles share a body material or
  // a whole combination. Five vehicles with one repeated body would leave four entries.
  std::set<std::string> bodies;
  std::set<std::tuple<std::string, std::string, std::string>> looks;
  for (std::size_t i = 0; i < n; ++i) {
    // The garage model wears the materials the gameplay will dress it in.
    auto* shell = g->Vehicles[i]->findChild("Shell")->getComponent<engine::MeshRenderer>();
    auto* nose = g->Vehicles[i]->findChild("Nose")->getComponent<engine::MeshRenderer>();
    auto* top = g->Vehicles[i]->findChild("Canopy")->getComponent<engine::MeshRenderer>();
    // The two files are built separately, yet the materials are compared directly and not by name,
    // so both must refer to the same asset at the same index.
    EXPECT_EQ(shell->sharedMaterial, c->Vehicle_Materials[i]) << "vehicle " << i + 1;
    EXPECT_EQ(nose->sharedMaterial, c->Vehicle_TrimMaterials[i]) << "vehicle " << i + 1;
    EXPECT_EQ(top->sharedMaterial, c->Vehicle_TopSimpleMaterials[i]) << "vehicle " << i + 1;
    bodies.insert(c->Vehicle_Materials[i]->name);
    looks.insert({c->Vehicle_Materials[i]->name, c->Vehicle_TopSimpleMaterials[i]->name,
                  c->Vehicle_TrimMaterials[i]->name});
  }
  EXPECT_EQ(bodies.size(), n);
  EXPECT_EQ(looks.size(), n);
  // The first vehicle is free.
  EXPECT_EQ(g->VehiclePrices[0], 0);
}

TEST_F(MenuSceneTest, LevelScreenHasAButtonAndALockPerShippedLevelOnSixPagesPerMode) {
  engine::LoadedScene menu = engine::buildSceneFile("scenes/menu.json", nullptr);
  ASSERT_TRUE(menu.ok());
  MainManager* m = findIn<MainManager>(menu);
  ASSERT_NE(m, nullptr);
  // Counted from the directory instead of written as a number, so adding a level file without its
  // button and lock fails here. A match at position 0 means the name starts with the prefix.
  std::size_t classic = 0, time = 0;
  for (const auto& f : fs::directory_iterator(fs::path(TT_TEST_CONTENT_DIR) / "levels")) {
    std::string name = f.path().filename().string();
    if (name.rfind("classic_", 0) == 0) ++classic;
    if (name.rfind("time_", 0) == 0) ++time;
  }
  EXPECT_EQ(m->LevelsLocks.size(), classic);
  EXPECT_EQ(m->levelBtns.size(), classic);
  EXPECT_EQ(m->TimeLevelsLocks.size(), time);
  EXPECT_EQ(m->timeLevelBtns.size(), time);
  EXPECT_EQ(m->chapters.size(), 6u);
  EXPECT_EQ(m->Timechapters.size(), 6u);
  // Level n sits on page (n - 1) / 10 + 1, with its lock drawn after (over) its button.
  for (std::size_t i = 0; i < classic; ++i) {
    // Level 10 has i = 9 and belongs to chapters[0]; level 11 has i = 10 and belongs to
    // chapters[1]. Six pages therefore hold 60 levels, and a 61st would index past the list.
    EXPECT_EQ(m->levelBtns[i]->parent(), m->chapters[i / 10]) << i + 1;
    EXPECT_EQ(m->LevelsLocks[i]->parent(), m->levelBtns[i]->parent()) << i + 1;
  }
}

class GarageRulesTest : public testing_support::EngineTest {
 protected:
  GarageRulesTest() {
    // The test name keeps cases apart when they run at the same time, since the temp directory is
    // shared.
    dir = fs::temp_directory_path() /
          ("tt_garage_rules_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
  }
  ~GarageRulesTest() override { fs::remove_all(dir); }
  // Every call overwrites garage.json, so a test can try several variants and gets the messages
  // for the latest one only. `garageFields` follows a comma, so it must not be empty or start with
  // one. The other lists all have three entries, leaving the prices as the only variable.
  std::string errorsOf(const std::string& garageFields) {
    std::ofstream(dir / "scenes" / "garage.json") << R"({"objects": [
      {"name": "V1"}, {"name": "V2"}, {"name": "V3"},
      {"name": "Garage", "components": [{"type": "GarageManager", "fields": {
        "Vehicles": ["/V1", "/V2", "/V3"], "VehiclePanels": ["/V1", "/V2", "/V3"],
        "VehicleLocks": ["/V1", "/V2", "/V3"], "SelectVehicleButtons": ["/V1", "/V2", "/V3"],
        )" + garageFields + R"(}}]}]})";
    std::string s;
    for (const auto& e : engine::validateContent(dir.string())) s += e.text() + "\n";
    return s;
  }
  fs::path dir;
};

TEST_F(GarageRulesTest, APriceListShorterThanTheVehicleListNamesTheFileAndTheField) {
  std::string errors = errorsOf(R"("VehiclePrices": [0, 100])");
  EXPECT_NE(errors.find("garage.json"), std::string::npos) << errors;
  EXPECT_NE(errors.find("VehiclePrices"), std::string::npos) << errors;
  EXPECT_NE(errors.find("2 prices for 3 vehicles"), std::string::npos) << errors;
  // Three prices for three vehicles give no message at all, which shows that the surrounding scene
  // is valid and the errors above come from the price list.
  EXPECT_EQ(errorsOf(R"("VehiclePrices": [0, 100, 200])"), "");
  // The list has the right length here, so only the sign of the second price can be at issue.
  EXPECT_NE(errorsOf(R"("VehiclePrices": [0, -5, 200])").find("negative price"), std::string::npos);
}

}  // namespace
