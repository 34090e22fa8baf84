// Materials are data files checked by the validator with the rest of the content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/assets.h"
#include "platform/engine/render.h"
#include "platform/engine/scene_file.h"

namespace {

namespace fs = std::filesystem;

class MaterialsValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the directories of the tests in this fixture apart.
    dir_ = fs::temp_directory_path() /
           ("tt-materials-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that stopped before TearDown may have left files here, and the validator would read
    // them too. Removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "assets");
    fs::create_directories(dir_ / "scenes");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // validator reads it. The folder must already exist.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  fs::path dir_;
};

TEST_F(MaterialsValidation, EveryBadEntryIsNamedWithItsPath) {
  write("assets/materials.json", R"({"materials": {
      "Good": {"color": "#ff0000"},
      "BadColour": {"color": "red"},
      "Typo": {"colour": [1, 0, 0]},
      "BadFloat": {"floats": {"_WaveSpeed": "fast"}}}})");
  auto errors = engine::validateContent(dir_.string());
  // Four entries but three errors: Good must pass. The count also rules out a second report for
  // the same entry.
  ASSERT_EQ(errors.size(), 3u);
  // Joined into one text so that the checks do not depend on the order of the errors.
  std::string all;
  for (auto& e : errors) all += e.text() + "\n";
  EXPECT_NE(all.find("assets/materials.json: /materials/BadColour/color"), std::string::npos)
      << all;
  EXPECT_NE(all.find("/materials/Typo/colour: unknown key"), std::string::npos) << all;
  EXPECT_NE(all.find("/materials/BadFloat/floats"), std::string::npos) << all;
}

TEST_F(MaterialsValidation, ASceneNamingAnUnknownMaterialFailsAndAKnownOneLoads) {
  write("assets/materials.json", R"({"materials": {"Body": {"color": [0.2, 0.4, 0.6]}}})");
  write("scenes/a.json", R"({"objects": [
      {"name": "Car", "components": [{"type": "MeshRenderer", "fields": {"material": "Body"}}]},
      {"name": "Van", "components": [{"type": "MeshRenderer", "fields": {"material": "Nope"}}]}]})");
  auto errors = engine::validateContent(dir_.string());
  // One error means that Car's material was accepted; the index 1 in the path below is Van, the
  // second object.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "scenes/a.json");
  EXPECT_EQ(errors[0].jsonPath, "/objects/1/components/0/fields/material");
  EXPECT_NE(errors[0].message.find("unknown material \"Nope\""), std::string::npos);
}

}  // namespace
