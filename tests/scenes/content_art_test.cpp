// The UI art the content ships: every icon drawn as SVG has its rasterised picture at the size
// the buttons sample, every picture is named in the pictures' licence, and every sprite a scene
// names as a picture file exists (a missing one would draw as a plain rectangle, silently).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from a PNG's header.
bool pngSize(const fs::path& p, int* w, int* h) {
  std::string b = slurp(p);
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return false;
  auto be = [&](std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  *w = static_cast<int>(be(16));
  *h = static_cast<int>(be(20));
  return true;
}

void sprites(const nlohmann::json& j, std::set<std::string>* out) {
  if (j.is_object()) {
    auto t = j.find("type");
    if (t != j.end() && *t == "Image") {
      auto f = j.find("fields");
      if (f != j.end() && f->contains("sprite") && (*f)["sprite"].is_string())
        out->insert((*f)["sprite"].get<std::string>());
    }
    for (const auto& [k, v] : j.items()) sprites(v, out);
  } else if (j.is_array()) {
    for (const auto& v : j) sprites(v, out);
  }
}

const fs::path kContent = TT_TEST_CONTENT_DIR;

TEST(ContentArt, EveryIconHasItsPictureAtButtonSizeAndItsLicence) {
  const std::string licence = slurp(kContent / "sprites" / "LICENSE.md");
  int icons = 0;
  for (const auto& e : fs::directory_iterator(kContent / "icons" / "ui")) {
    if (e.path().extension() != ".svg") continue;
    ++icons;
    const std::string name = e.path().stem().string();
    const fs::path png = kContent / "sprites" / (name + ".png");
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(png, &w, &h)) << png << " (run tools/make_icons.sh)";
    EXPECT_EQ(w, 128) << png;
    EXPECT_EQ(h, 128) << png;
    EXPECT_NE(licence.find("`" + name + ".png`"), std::string::npos)
        << name << ".png is not in content/sprites/LICENSE.md";
  }
  EXPECT_GE(icons, 15) << "coin, pause, play, sound on and off, music, video, lock, star, garage, "
                          "store, daily, wheel, back, close";
  for (const auto& e : fs::directory_iterator(kContent / "sprites")) {
    if (e.path().extension() != ".png") continue;
    EXPECT_NE(licence.find("`" + e.path().filename().string() + "`"), std::string::npos)
        << e.path().filename() << " is not in content/sprites/LICENSE.md";
  }
}

// Sprite names that are not files are the painter's shapes (panel, button, ring, arrow...);
// picture names (icon_, dest_) must be files.
TEST(ContentArt, EveryPictureASceneNamesExists) {
  int named = 0;
  for (const auto& e : fs::recursive_directory_iterator(kContent)) {
    if (e.path().extension() != ".json") continue;
    nlohmann::json j = nlohmann::json::parse(slurp(e.path()), nullptr, false);
    if (j.is_discarded()) continue;  // the scene loader's own tests cover bad files
    std::set<std::string> names;
    sprites(j, &names);
    for (const std::string& n : names) {
      if (n.rfind("icon_", 0) != 0 && n.rfind("dest_", 0) != 0) continue;
      ++named;
      EXPECT_TRUE(fs::exists(kContent / "sprites" / (n + ".png")))
          << e.path().filename() << " names the picture " << n << ", which is not in content/sprites";
    }
  }
  EXPECT_GT(named, 0);
}

}  // namespace
