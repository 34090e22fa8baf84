// Where the window's fonts come from: the content's own copy first, then the folders the
// system's font packages install into, and a message that says what to install when neither
// has the file.
#include "platform/text/font_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace uitext {
namespace {

namespace fs = std::filesystem;

const FontFile kFont{"ui", "Sample.ttf", "truetype/sample", "fonts-sample"};

// Which places hold a copy of the font, and which one must be taken.
struct SearchCase {
  const char* name;
  bool inContent, inFirstRoot, inSecondRoot;
  bool contentCopyIsAFolder;  // a folder named like the font is not a font
  const char* chosen;         // "content", "first", "second", or nullptr: not found
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class FontSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FontSearchTest, TakesTheFirstPlaceThatHoldsTheFile) {
  const SearchCase& c = GetParam();
  testing_support::TempContent scratch;
  const std::string content = scratch.root() + "/content";
  const std::string first = scratch.root() + "/first", second = scratch.root() + "/second";
  fs::create_directories(content);
  if (c.inContent) scratch.write("content/fonts/Sample.ttf", "content");
  if (c.contentCopyIsAFolder) fs::create_directories(content + "/fonts/Sample.ttf");
  if (c.inFirstRoot) scratch.write("first/truetype/sample/Sample.ttf", "first");
  if (c.inSecondRoot) scratch.write("second/truetype/sample/Sample.ttf", "second");
  // A copy straight under a root, outside the package's folder, is not where Debian puts it.
  scratch.write("first/Sample.ttf", "stray");

  FontSearch s = findFontFile(kFont, content, {first, second});
  const std::map<std::string, std::string> where = {
      {"content", content + "/fonts/Sample.ttf"},
      {"first", first + "/truetype/sample/Sample.ttf"},
      {"second", second + "/truetype/sample/Sample.ttf"}};
  if (c.chosen) {
    EXPECT_EQ(s.path, where.at(c.chosen));
    EXPECT_EQ(s.error(), "");
  } else {
    EXPECT_EQ(s.path, "");
    EXPECT_EQ(s.tried, (std::vector<std::string>{where.at("content"), where.at("first"),
                                                 where.at("second")}));
    for (const std::string& needle : s.tried) EXPECT_NE(s.error().find(needle), std::string::npos);
    EXPECT_NE(s.error().find("Sample.ttf"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("fonts-sample"), std::string::npos) << s.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, FontSearchTest,
    ::testing::Values(
        SearchCase{"ContentCopyBeforeTheSystems", true, true, true, false, "content"},
        SearchCase{"SystemCopyWhenTheContentHasNone", false, true, true, false, "first"},
        SearchCase{"LaterRootWhenTheFirstLacksIt", false, false, true, false, "second"},
        SearchCase{"FolderNamedLikeTheFontIsSkipped", false, false, true, true, "second"},
        SearchCase{"NowhereNamesEveryPlaceAndThePackage", false, false, false, false, nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// The system roots from the XDG base-directory variables.
struct RootsCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> roots;
};

void PrintTo(const RootsCase& c, std::ostream* os) { *os << c.name; }

class FontRootsTest : public ::testing::TestWithParam<RootsCase> {};

const std::map<std::string, std::string>* gEnv = nullptr;

TEST_P(FontRootsTest, FollowTheXdgVariables) {
  gEnv = &GetParam().env;
  auto lookup = [](const char* name) -> const char* {
    auto it = gEnv->find(name);
    return it == gEnv->end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(systemFontRoots(lookup), GetParam().roots);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, FontRootsTest,
    ::testing::Values(
        RootsCase{"NothingSetGivesTheDefaults",
                  {},
                  {"/usr/local/share/fonts", "/usr/share/fonts"}},
        RootsCase{"HomeWithoutDataHome",
                  {{"HOME", "/home/p"}},
                  {"/home/p/.local/share/fonts", "/usr/local/share/fonts", "/usr/share/fonts"}},
        RootsCase{"DataHomeBeforeTheDataDirs",
                  {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/a:/b/"}},
                  {"/d/fonts", "/a/fonts", "/b/fonts"}},
        RootsCase{"RelativeAndEmptyEntriesAreIgnored",
                  {{"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", "rel::/usr/share"}},
                  {"/usr/share/fonts"}}),
    [](const ::testing::TestParamInfo<RootsCase>& i) { return std::string(i.param.name); });

// Every font the game uses is in the content copy of the build tree, and where its Debian
// package puts it on this machine (scripts/setup installs them): the installed .deb, which
// carries no copy, finds it there.
TEST(FontFiles, EveryFontIsInTheContentAndAtItsDebianPlace) {
  ASSERT_FALSE(fontFiles().empty());
  ASSERT_NE(fontFileFor("ui"), nullptr);
  for (const FontFile& f : fontFiles()) {
    SCOPED_TRACE(std::string(f.file));
    EXPECT_EQ(findFontFile(f, TT_TEST_CONTENT_DIR, {}).path,
              std::string(TT_TEST_CONTENT_DIR) + "/fonts/" + std::string(f.file));
    FontSearch system = findFontFile(f, "", {"/usr/share/fonts"});
    EXPECT_NE(system.path, "") << system.error();
  }
}

}  // namespace
}  // namespace uitext
