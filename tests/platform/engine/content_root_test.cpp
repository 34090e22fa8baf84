// Where the game finds its content: the order of the places it looks, and what happens when a
// place the player named is wrong.
#include "platform/engine/content_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// The places a case may point at, made once per case inside a scratch folder.
enum class Place { None, Good, OneScene, NoScenes, File, Missing };

struct SearchCase {
  const char* name;
  // In the order they are searched. The first two are places the player names; the last two are
  // the game's own defaults.
  Place flag, env, besideExe, buildTree;
  const char* chosen;         // origin expected to win, or nullptr for an error
  const char* errorMentions;  // text the error must hold (when nothing is chosen)
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The order matters twice: OneScene writes only the last entry, and the error for a folder without
// scenes lists the names in this order.
const std::vector<std::string> kScenes = {"scenes/splash.json", "scenes/gameplay.json"};

// Each case gets its own scratch folder, and make() gives every place a separate label inside it,
// so the four places cannot share files.
class ContentSearchTest : public ::testing::TestWithParam<SearchCase> {
 protected:
  // Creates what the Place stands for on disk and returns its path.
  std::string make(Place p, const std::string& label) {
    std::string dir = scratch_.root() + "/" + label;
    switch (p) {
      case Place::None:
        return "";
      case Place::Missing:
        // Nothing is written, so the returned path does not exist.
        return dir + "-missing";
      case Place::File:
        scratch_.write(label, "not a folder");
        return dir;
      case Place::NoScenes:
        // The folder exists and has content, but none of it is a scene.
        scratch_.write(label + "/sounds/horn.wav", "x");
        return dir;
      case Place::OneScene:
        // Writes gameplay.json alone. A search that looked just for the first scene would miss
        // this folder, and the check for gameplay.json in the test still holds.
        scratch_.write(label + "/" + kScenes.back(), "{}");
        return dir;
      case Place::Good:
        for (const std::string& s : kScenes) scratch_.write(label + "/" + s, "{}");
        return dir;
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return "";
  }
  testing_support::TempContent scratch_;
};

TEST_P(ContentSearchTest, TakesTheFirstPlaceThatHoldsTheScenes) {
  const SearchCase& c = GetParam();
  // The position in the list is the priority. The last field marks a place the player named: if
  // such a place is wrong the search stops with an error, while a default that is wrong is passed
  // over. A missing --content folder therefore fails although the build tree is good, but a
  // missing install folder leads on to the build tree.
  std::vector<engine::ContentCandidate> candidates = {
      {make(c.flag, "flag"), "--content", c.flag != Place::None},
      {make(c.env, "env"), "TUKTUK_CONTENT_DIR", c.env != Place::None},
      {make(c.besideExe, "share"), "beside the executable", false},
      {make(c.buildTree, "build"), "the build tree", false},
  };
  engine::ContentSearch found = engine::findContentRoot(candidates, kScenes);
  if (c.chosen) {
    ASSERT_TRUE(found.found) << found.error;
    EXPECT_EQ(found.origin, c.chosen);
    // Looks at the disk too, so a right origin paired with a wrong root would not pass.
    EXPECT_TRUE(fs::exists(fs::path(found.root) / "scenes/gameplay.json"));
  } else {
    EXPECT_FALSE(found.found) << "chose " << found.root;
    EXPECT_NE(found.error.find(c.errorMentions), std::string::npos) << found.error;
    // Compares two truths: the error has no line break exactly when a flag or variable was given.
    // NothingAnywhere names neither, so its error must span several lines.
    EXPECT_EQ(found.error.find('\n') == std::string::npos,
              c.flag != Place::None || c.env != Place::None)
        << "a wrong named place is one line; an empty search lists every place tried";
  }
}

using P = Place;
INSTANTIATE_TEST_SUITE_P(
    Order, ContentSearchTest,
    ::testing::Values(
        SearchCase{"FlagBeatsEverything", P::Good, P::Good, P::Good, P::Good, "--content", ""},
        SearchCase{"EnvWithoutFlag", P::None, P::Good, P::Good, P::Good, "TUKTUK_CONTENT_DIR", ""},
        SearchCase{"InstalledBesideExecutable", P::None, P::None, P::Good, P::Good,
                   "beside the executable", ""},
        SearchCase{"BuildTreeLast", P::None, P::None, P::None, P::Good, "the build tree", ""},
        SearchCase{"InstalledWithoutScenesIsSkipped", P::None, P::None, P::NoScenes, P::Good,
                   "the build tree", ""},
        SearchCase{"MissingInstallIsSkipped", P::None, P::None, P::Missing, P::Good,
                   "the build tree", ""},
        SearchCase{"OneSceneIsEnoughForAQaFolder", P::OneScene, P::Good, P::Good, P::Good,
                   "--content", ""},
        SearchCase{"FlagNotAFolderStops", P::File, P::Good, P::Good, P::Good, nullptr,
                   "is not a directory"},
        SearchCase{"FlagMissingStops", P::Missing, P::None, P::Good, P::Good, nullptr,
                   "does not exist"},
        SearchCase{"EnvIsAFileStops", P::None, P::File, P::Good, P::Good, nullptr,
                   "(from TUKTUK_CONTENT_DIR) is not a directory"},
        SearchCase{"EnvWithoutScenesStops", P::None, P::NoScenes, P::Good, P::Good, nullptr,
                   "holds no scene file (scenes/splash.json, scenes/gameplay.json)"},
        SearchCase{"NothingAnywhere", P::None, P::None, P::NoScenes, P::Missing, nullptr,
                   "tried:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentSearch, ErrorNamesThePathItRefused) {
  testing_support::TempContent scratch;
  std::string file = scratch.write("content", "a file");
  engine::ContentSearch found =
      engine::findContentRoot({{file, "TUKTUK_CONTENT_DIR", true}}, kScenes);
  ASSERT_FALSE(found.found);
  // The path is normalised before the comparison, since the error may show it in that form rather
  // than as it was passed in.
  EXPECT_NE(found.error.find(fs::path(file).lexically_normal().string()), std::string::npos)
      << found.error;
}

// The only candidate has no path and is not marked as named by the player, so there is nothing to
// blame; the search must still fail with some error text.
TEST(ContentSearch, NoCandidatesIsAnErrorNotACrash) {
  engine::ContentSearch found = engine::findContentRoot({{"", "--content", false}}, kScenes);
  EXPECT_FALSE(found.found);
  EXPECT_FALSE(found.error.empty());
}

}  // namespace
