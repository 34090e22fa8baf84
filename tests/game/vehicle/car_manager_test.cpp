/*
 * Checks how CarManager dresses the tuk-tuk in its first frame from two inputs: the device memory
 * and the vehicle number in the preference store. Each test sets those inputs, calls build() for a
 * car with known scene materials, may fill the optional per-vehicle lists, runs one frame and then
 * reads the renderers' current materials by name. Memory picks between the wind and the simple
 * canopy; the stored number, less one, indexes the lists. The inputs and lists must be in place
 * before the frame runs.
 */
#include "game/vehicle/car_manager.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/device.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "tests/game/game_fixture.h"

namespace {

class CarManagerTest : public game_testing::GameTest {
 protected:
  // The tuk-tuk as the gameplay scene has it: canopy and body renderers with the scene's own
  // materials, three body materials.
  CarManager* build() {
    auto* car = make("TukTuk");
    auto* top = car->createChild("Top")->addComponent<engine::MeshRenderer>();
    auto* body = car->createChild("Body")->addComponent<engine::MeshRenderer>();
    top->sharedMaterial = &sceneTop;
    body->sharedMaterial = &sceneBody;
    // The references are filled in after the component is added, which works because they are used
    // only once a frame runs; for the same reason a test can still add lists to the returned
    // manager.
    auto* cm = car->addComponent<CarManager>();
    cm->TukTuk_Top = top;
    cm->Truck_MeshRenderer = body;
    cm->TopMaterialWind = &wind;
    cm->TopMaterialSimple = &simple;
    cm->Vehicle_Materials = {&red, &blue, &green};
    return cm;
  }
  engine::Material* canopy(CarManager* cm) { return cm->TukTuk_Top->currentMaterial(); }
  engine::Material* bodyOf(CarManager* cm) { return cm->Truck_MeshRenderer->currentMaterial(); }

  // The manager and the renderers hold the addresses of these materials, so they are fixture
  // members: locals of build() would be gone before the frame runs.
  engine::Material sceneTop{.name = "SceneTop"}, sceneBody{.name = "SceneBody"};
  engine::Material wind{.name = "Wind"}, simple{.name = "Simple"};
  engine::Material red{.name = "Red"}, blue{.name = "Blue"}, green{.name = "Green"};
};

TEST_F(CarManagerTest, CanopyFollowsMemoryWithTheWindVariantAbove2048MB) {
  struct Case {
    int mb;
    const char* canopy;
  };
  // The limit is strict: 2048 MB still gets the simple canopy and 2049 MB is the first to get the
  // wind one.
  for (Case c :
       {Case{1024, "Simple"}, Case{2048, "Simple"}, Case{2049, "Wind"}, Case{8192, "Wind"}}) {
    engine::Device::overrideMemory(c.mb);
    CarManager* cm = build();
    runFrames(1);
    EXPECT_EQ(canopy(cm)->name, c.canopy) << c.mb << " MB";
    // Every pass builds another car, and instance must point to the manager built last.
    EXPECT_EQ(CarManager::instance, cm);
  }
}

// Each garage vehicle's canopy has its own shape: vehicle n takes model n - 1; an empty entry
// or a vehicle past the list keeps the scene's.
TEST_F(CarManagerTest, CanopyShapeFollowsTheStoredVehicle) {
  struct Case {
    int stored;
    const char* model;
  };
  for (Case c : {Case{1, "canopy_green"}, Case{2, "canopy_yellow"}, Case{3, "scene_canopy"}}) {
    engine::PreferenceStore::SetInt("CurrentVehicle", c.stored);
    CarManager* cm = build();
    cm->TukTuk_Top->model = "scene_canopy";
    // The third entry is empty, so stored vehicle 3 finds a place in the list but keeps the
    // scene's model.
    cm->Vehicle_CanopyModels = {"canopy_green", "canopy_yellow", ""};
    runFrames(1);
    EXPECT_EQ(cm->TukTuk_Top->model, c.model) << "vehicle " << c.stored;
  }
}

TEST_F(CarManagerTest, BodyUsesTheStoredVehicleNumberMinusOne) {
  struct Case {
    std::optional<int> stored;
    const char* body;
  };
  // With nothing stored the car is dressed as vehicle 1, index 0, which is Red.
  for (Case c : {Case{std::nullopt, "Red"}, Case{1, "Red"}, Case{2, "Blue"}, Case{3, "Green"}}) {
    engine::PreferenceStore::use(nullptr);
    if (c.stored) engine::PreferenceStore::SetInt("CurrentVehicle", *c.stored);
    CarManager* cm = build();
    runFrames(1);
    // In a failure message -99 marks the case with no stored number.
    EXPECT_EQ(bodyOf(cm)->name, c.body) << c.stored.value_or(-99);
  }
}

TEST_F(CarManagerTest, VehicleNumberOutsideTheListDressesVehicleOneAndKeepsTheStoredValue) {
  engine::Device::overrideMemory(4096);
  // With three body materials the valid numbers are 1 to 3, so 0 and 4 lie just outside at either
  // end.
  for (int stored : {0, 4, -1, 1000}) {
    // Clearing the log on each pass makes sure the warning found below comes from this vehicle
    // number and not an earlier one.
    log_.clear();
    engine::PreferenceStore::SetInt("CurrentVehicle", stored);
    CarManager* cm = build();
    runFrames(1);
    EXPECT_EQ(bodyOf(cm)->name, "Red") << stored;
    EXPECT_EQ(canopy(cm)->name, "Wind") << stored;
    EXPECT_TRUE(warned("stored vehicle " + std::to_string(stored))) << stored;
    // The fallback is for display only: the stored number must not be overwritten with 1.
    EXPECT_EQ(engine::PreferenceStore::GetInt("CurrentVehicle", 1), stored);
  }
}

TEST_F(CarManagerTest, EachVehicleHasItsOwnCanopyAndTrimWhenTheListsAreSet) {
  struct Case {
    const char* name;
    int vehicle;
    int mb;
    const char* canopy;
    const char* trim;
  };
  engine::Material w1{.name = "W1"}, w2{.name = "W2"}, s1{.name = "S1"}, s2{.name = "S2"};
  engine::Material t1{.name = "T1"}, t2{.name = "T2"};
  // Memory chooses the list and the vehicle the entry: vehicle 2 at 2048 MB takes index 1 of the
  // simple list, S2. Vehicle 3 has a body material but is past these two-entry lists, so it gets
  // the shared simple canopy and keeps the scene's trim.
  for (Case c : {Case{"FirstRoomy", 1, 4096, "W1", "T1"}, Case{"SecondRoomy", 2, 4096, "W2", "T2"},
                 Case{"SecondSmall", 2, 2048, "S2", "T2"},
                 Case{"ThirdHasNoCanopyOfItsOwn", 3, 2048, "Simple", "SceneTrim"}}) {
    engine::Device::overrideMemory(c.mb);
    engine::PreferenceStore::SetInt("CurrentVehicle", c.vehicle);
    CarManager* cm = build();
    auto* trim = cm->gameObject().createChild("Nose")->addComponent<engine::MeshRenderer>();
    engine::Material sceneTrim{.name = "SceneTrim"};
    trim->sharedMaterial = &sceneTrim;
    cm->Vehicle_TopWindMaterials = {&w1, &w2};
    cm->Vehicle_TopSimpleMaterials = {&s1, &s2};
    cm->Vehicle_TrimMaterials = {&t1, &t2};
    cm->Trim_MeshRenderers = {trim};
    runFrames(1);
    EXPECT_EQ(canopy(cm)->name, c.canopy) << c.name;
    EXPECT_EQ(trim->currentMaterial()->name, c.trim) << c.name;
  }
}

}  // namespace
