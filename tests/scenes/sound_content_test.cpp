// Every sound the content names is a file in content/sounds with its licence listed, and every
// file there is licensed. Sound fields are found through the component registry (fields whose
// type is a clip or a list of clips), so a new component's sound is checked without naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kContent = TT_TEST_CONTENT_DIR;

// name -> the first "file: object path" that names it
void collect(const Json& objects, const std::string& file, const std::string& parent,
             std::map<std::string, std::string>* out) {
  if (!objects.is_array()) return;
  for (const Json& o : objects) {
    std::string path = parent + "/" + o.value("name", std::string("?"));
    for (const Json& c : o.value("components", Json::array())) {
      const engine::TypeInfo* t = engine::Registry::global().find(c.value("type", std::string()));
      if (!t || !c.contains("fields")) continue;
      for (const engine::FieldInfo& f : t->fields) {
        if (!c["fields"].contains(f.name)) continue;
        const Json& v = c["fields"][f.name];
        auto add = [&](const Json& name) {
          if (name.is_string()) out->emplace(name.get<std::string>(), file + ": " + path + " " + f.name);
        };
        if (f.typeName == "clip") add(v);
        if (f.typeName == "list<clip>" && v.is_array())
          for (const Json& n : v) add(n);
      }
    }
    collect(o.value("children", Json::array()), file, path, out);
  }
}

std::map<std::string, std::string> namedSounds() {
  std::map<std::string, std::string> names;
  for (const char* dir : {"scenes", "levels", "prefabs"})
    for (const auto& e : fs::directory_iterator(kContent / dir)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      Json j = Json::parse(in);
      // A scene or level holds "objects"; a prefab one "object".
      Json objects = j.contains("object") ? Json::array({j["object"]}) : j.value("objects", Json::array());
      collect(objects, std::string(dir) + "/" + e.path().filename().string(), "", &names);
    }
  return names;
}

std::string licence() {
  std::ifstream in(kContent / "sounds" / "LICENSE.md");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SoundContent, EverySoundTheContentNamesIsShippedAndLicensed) {
  auto names = namedSounds();
  // The scenes do name sounds: the walk found their fields.
  for (const char* expected : {"music_menu", "music_gameplay", "music_country", "click", "horn"})
    EXPECT_TRUE(names.count(expected)) << expected;
  const std::string text = licence();
  for (const auto& [name, where] : names) {
    std::string file;
    for (const char* ext : {".wav", ".ogg"})
      if (fs::exists(kContent / "sounds" / (name + ext))) file = name + ext;
    if (file.empty()) {
      ADD_FAILURE() << where << " names \"" << name << "\", which is not in content/sounds";
      continue;
    }
    EXPECT_NE(text.find("`" + file + "`"), std::string::npos)
        << file << " (named by " << where << ") is not listed in content/sounds/LICENSE.md";
  }
}

TEST(SoundContent, EveryShippedSoundIsListedInTheLicence) {
  const std::string text = licence();
  int n = 0;
  for (const auto& e : fs::directory_iterator(kContent / "sounds")) {
    std::string f = e.path().filename().string();
    if (f == "LICENSE.md") continue;
    ++n;
    EXPECT_NE(text.find("`" + f + "`"), std::string::npos) << f;
  }
  EXPECT_GT(n, 20);
  EXPECT_NE(text.find("MIT"), std::string::npos) << "the soundfont's licence is named";
}

}  // namespace
