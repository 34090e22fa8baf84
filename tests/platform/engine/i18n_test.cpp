// Message catalogs: .po files parsed and checked (errors named by file and line), texts shown in
// the chosen language with their numbers put back, the language chosen from the flag, the
// settings and the system in that order.
#include "platform/engine/i18n.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/base/log.h"

namespace {

using namespace engine::i18n;

// One catalog serves both the parsing test and the Shown fixture, so a changed entry here moves
// the expectations of both. It holds one of each kind that matters: a header, a plain text,
// numbered placeholders, a msgstr continued on a second line, swapped placeholders, a fuzzy entry,
// an empty msgstr and an entry with a msgctxt.
const char* kGood = R"(# Spanish translation
msgid ""
msgstr ""
"Language: es\n"
"Content-Type: text/plain; charset=UTF-8\n"

#: content/scenes/menu.json
msgid "PLAY"
msgstr "JUGAR"

msgid "TARGET: {0}/{1}"
msgstr "OBJETIVO: {0}/{1}"

msgid "Delivered in {0} s; takings {1}/{2}."
msgstr "Entregado en {0} s; "
"caja {1} de {2}."

msgid "{0} of {1}"
msgstr "{1}: {0}"

#, fuzzy
msgid "QUIT"
msgstr "SALIR"

msgid "BACK"
msgstr ""

msgctxt "button"
msgid "SOUND"
msgstr "SONIDO"
)";

TEST(Catalog, ParsesEntriesContinuationsAndTheHeader) {
  std::vector<CatalogError> errors;
  auto cat = Catalog::parse(kGood, "es.po", &errors);
  // The message looks at errors.front() only after testing for empty, since a refusal without a
  // recorded error would otherwise read past an empty vector.
  ASSERT_TRUE(cat.has_value()) << (errors.empty() ? "" : errors.front().text());
  EXPECT_EQ(cat->language(), "es");
  ASSERT_NE(cat->find("PLAY"), nullptr);
  EXPECT_EQ(*cat->find("PLAY"), "JUGAR");
  // Continued strings are joined with nothing between them, so the space after "s;" comes from
  // inside the first piece of the msgstr.
  EXPECT_EQ(*cat->find("Delivered in {0} s; takings {1}/{2}."), "Entregado en {0} s; caja {1} de {2}.");
  EXPECT_EQ(cat->find("QUIT"), nullptr) << "a fuzzy entry is not used";
  EXPECT_EQ(cat->find("BACK"), nullptr) << "nor an untranslated one";
  EXPECT_EQ(cat->find("SOUND"), nullptr) << "an entry with a context is found only with it";
}

struct BadCatalog {
  const char* name;
  std::string text;
  int line;
  // A piece of the message, searched for as a substring, so the rest of the wording may change
  // freely.
  const char* says;
};

// GoogleTest calls this to print a parameter; without it a failing case would be shown as raw
// bytes.
void PrintTo(const BadCatalog& c, std::ostream* os) { *os << c.name; }

class BadCatalogs : public testing::TestWithParam<BadCatalog> {};

// Only the first error is compared, so a case may give rise to further ones after it.
TEST_P(BadCatalogs, AreRefusedNamingFileAndLine) {
  std::vector<CatalogError> errors;
  auto cat = Catalog::parse(GetParam().text, "hi.po", &errors);
  EXPECT_FALSE(cat.has_value());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().file, "hi.po");
  EXPECT_EQ(errors.front().line, GetParam().line) << errors.front().text();
  EXPECT_NE(errors.front().what.find(GetParam().says), std::string::npos) << errors.front().text();
}

INSTANTIATE_TEST_SUITE_P(
    Catalog, BadCatalogs,
    testing::Values(
        BadCatalog{"PlaceholderDropped", "msgid \"TARGET: {0}/{1}\"\nmsgstr \"लक्ष्य: {0}\"\n", 1,
                   "other placeholders"},
        BadCatalog{"PrintfPlaceholderChanged", "msgid \"%d coins\"\nmsgstr \"%s सिक्के\"\n", 1,
                   "other placeholders"},
        BadCatalog{"UnterminatedString", "msgid \"PLAY\nmsgstr \"x\"\n", 1, "quoted string"},
        BadCatalog{"UnknownEscape", "msgid \"PLAY\"\nmsgstr \"a\\qb\"\n", 2, "unknown escape"},
        BadCatalog{"StrayLine", "msgid \"PLAY\"\nmsgstr \"x\"\nhello\n", 3, "not a line"},
        BadCatalog{"MsgstrWithoutMsgid", "msgstr \"x\"\n", 1, "without a msgid"},
        BadCatalog{"MsgidWithoutMsgstr", "msgid \"PLAY\"\n\nmsgid \"QUIT\"\nmsgstr \"q\"\n", 2,
                   "has no msgstr"},
        BadCatalog{"Twice", "msgid \"PLAY\"\nmsgstr \"a\"\n\nmsgid \"PLAY\"\nmsgstr \"b\"\n", 4,
                   "twice"},
        BadCatalog{"NotUtf8", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n", 1,
                   "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Catalog, PlaceholdersMayMoveButNotChange) {
  EXPECT_TRUE(samePlaceholders("{0} of {1}", "{1}: {0}"));
  // The "% s" in "100% sure" has the shape of a printf conversion with a space flag, yet must
  // count as plain text, as must the escaped %%. That leaves one %d on each side.
  EXPECT_TRUE(samePlaceholders("100% sure, %d", "%d, 100%% seguro"));
  // Both sides have two placeholders, but {1} is lost and {0} doubled, so comparing their number
  // would not be enough.
  EXPECT_FALSE(samePlaceholders("{0} of {1}", "{0} de {0}"));
  EXPECT_FALSE(samePlaceholders("%.1f km", "%d km"));
}

TEST(Catalog, NumbersOutsideMarkupBecomePlaceholders) {
  std::vector<std::string> n;
  // The digits in #ffa800 belong to the tag and stay. The others are numbered from the left,
  // starting at 0: 40 becomes {0} and 125 becomes {1}, and n keeps them in that order.
  EXPECT_EQ(numberPattern("Fare <color=#ffa800>40</color> of 125", &n),
            "Fare <color=#ffa800>{0}</color> of {1}");
  EXPECT_EQ(n, (std::vector<std::string>{"40", "125"}));
  EXPECT_EQ(numberPattern("LVL: 12"), "LVL: {0}");
  EXPECT_EQ(numberPattern("PLAY"), "PLAY");
}

class Shown : public testing::Test {
 protected:
  // The catalog in use is shared by the whole process, so it is installed for each test here and
  // taken out again in TearDown.
  void SetUp() override {
    auto cat = Catalog::parse(kGood, "es.po", nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // catalog that did not parse.
    ASSERT_TRUE(cat);
    useCatalog(std::make_shared<const Catalog>(std::move(*cat)), "es");
    engine::log::setStderrEnabled(false);
  }
  void TearDown() override {
    useCatalog(nullptr, "en");
    engine::log::setStderrEnabled(true);
  }
};

TEST_F(Shown, TextsAppearTranslatedWithTheirNumbersWhereTheTranslationPutsThem) {
  EXPECT_EQ(shown("PLAY"), "JUGAR");
  // The text with its numbers is not a msgid. It is found as "TARGET: {0}/{1}", and 40 and 100 are
  // then put into "OBJETIVO: {0}/{1}".
  EXPECT_EQ(shown("TARGET: 40/100"), "OBJETIVO: 40/100");
  EXPECT_EQ(shown("3 of 7"), "7: 3") << "placeholders moved by the translator";
  EXPECT_EQ(language(), "es");
}

TEST_F(Shown, AMissingTextStaysEnglishWithOneWarning) {
  // Has to exist before the first lookup, or the warning for GARAGE would be missed.
  engine::LogCapture log;
  EXPECT_EQ(shown("GARAGE"), "GARAGE");
  EXPECT_EQ(shown("GARAGE"), "GARAGE");
  EXPECT_EQ(shown("QUIT"), "QUIT") << "fuzzy: English";
  EXPECT_EQ(shown("2600/-"), "2600/-") << "nothing to translate, nothing said";
  int warnings = 0;
  for (const auto& l : log.lines()) warnings += l.level == engine::LogLevel::Warning;
  EXPECT_EQ(warnings, 2) << "one warning each for GARAGE and QUIT";
}

TEST(Pseudo, AccentsEveryLetterAndIsAboutTwoFifthsLonger) {
  const std::string p = pseudo("SOUND: ON");
  EXPECT_EQ(p.find("SOUND"), std::string::npos);
  EXPECT_NE(p.find("Š"), std::string::npos);
  EXPECT_EQ(pseudo("TARGET: {0}/{1}").find("{0}/{1}") != std::string::npos, true)
      << "placeholders stay";
  // Counted in characters, not bytes.
  auto chars = [](const std::string& s) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once: the two bytes of "Š" add 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  // "SOUND: ON" has 9 characters; 9 * 1.35 is 12.15, cut to 12, so the result needs at least 12.
  EXPECT_GE(chars(p), static_cast<int>(9 * 1.35));
  EXPECT_EQ(pseudo("42"), "42");
}

struct Choice {
  const char* name;
  std::string flag, saved;
  std::map<std::string, std::string> env;
  std::string expected;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

// fakeEnv is passed as a plain function and cannot carry state, so the map of the running case
// reaches it through this pointer.
std::map<std::string, std::string>* gEnv = nullptr;
// Answers like getenv, with null for a variable that is not set. The text returned belongs to the
// map, which must outlive its use.
const char* fakeEnv(const char* k) {
  auto it = gEnv->find(k);
  return it == gEnv->end() ? nullptr : it->second.c_str();
}

class LanguageChoice : public testing::TestWithParam<Choice> {};

TEST_P(LanguageChoice, FlagThenSettingThenSystemThenEnglish) {
  std::map<std::string, std::string> env = GetParam().env;
  gEnv = &env;
  EXPECT_EQ(chooseLanguage(GetParam().flag, GetParam().saved, fakeEnv), GetParam().expected);
  gEnv = nullptr;
}

// Only the language part of a locale counts, so es_MX.UTF-8 gives "es". In "fr:th:en" the unknown
// fr is passed over and th taken. LC_ALL=C settles on English and does not fall through to the
// Thai LANG.
INSTANTIATE_TEST_SUITE_P(
    I18n, LanguageChoice,
    testing::Values(
        Choice{"FlagWins", "th", "es", {{"LANG", "hi_IN.UTF-8"}}, "th"},
        Choice{"SettingBeforeSystem", "", "es", {{"LANG", "hi_IN.UTF-8"}}, "es"},
        Choice{"UnknownFlagPassedOver", "xx", "", {{"LANG", "hi_IN.UTF-8"}}, "hi"},
        Choice{"LanguageListFirstKnown", "", "", {{"LANGUAGE", "fr:th:en"}, {"LANG", "es_ES"}}, "th"},
        Choice{"LcAllBeforeLang", "", "", {{"LC_ALL", "es_MX.UTF-8"}, {"LANG", "th_TH"}}, "es"},
        Choice{"LcMessagesBeforeLang", "", "", {{"LC_MESSAGES", "hi_IN"}, {"LANG", "es_ES"}}, "hi"},
        Choice{"CLocaleIsEnglish", "", "", {{"LC_ALL", "C"}, {"LANG", "th_TH"}}, "en"},
        Choice{"NothingKnown", "", "", {{"LANG", "de_DE.UTF-8"}}, "en"},
        Choice{"NothingSet", "", "", {}, "en"},
        Choice{"PseudoOnlyByFlag", "", "", {{"LANG", "qps"}}, "en"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The shipped catalogs: each parses, translates every text of the template (none missing,
// none fuzzy), keeps the English placeholders, and --validate finds nothing wrong with them.
class ShippedCatalog : public testing::TestWithParam<std::string> {};

// A template that fails to load gives an empty list; the size check in the test below turns that
// into a failure.
std::vector<std::string> templateIds() {
  std::vector<engine::i18n::CatalogError> errors;
  auto pot = engine::i18n::Catalog::load(std::string(TT_TEST_CONTENT_DIR) + "/locale/tuktuk.pot",
                                         &errors);
  std::vector<std::string> ids;
  if (!pot) return ids;
  for (const auto& e : pot->entries()) ids.push_back(e.id);
  return ids;
}

TEST_P(ShippedCatalog, IsCompleteAndKeepsEveryPlaceholder) {
  const std::string file = std::string(TT_TEST_CONTENT_DIR) + "/locale/" + GetParam() + ".po";
  std::vector<engine::i18n::CatalogError> errors;
  auto cat = engine::i18n::Catalog::load(file, &errors);
  ASSERT_TRUE(cat.has_value()) << (errors.empty() ? file : errors.front().text());
  EXPECT_EQ(cat->language(), GetParam());
  const auto ids = templateIds();
  // With no ids the loop below would pass without having checked anything.
  ASSERT_GT(ids.size(), 100u);
  for (const std::string& id : ids) {
    const std::string* t = cat->find(id);
    EXPECT_NE(t, nullptr) << GetParam() << ".po lacks \"" << id << "\" (or has it fuzzy)";
    if (t) {
      EXPECT_TRUE(engine::i18n::samePlaceholders(id, *t)) << id;
    }
  }
  // Goes through the catalog's own entries, so a fuzzy one that the template no longer has is
  // caught too.
  for (const auto& e : cat->entries()) {
    EXPECT_FALSE(e.fuzzy) << GetParam() << ".po:" << e.line << " is fuzzy";
  }
}

INSTANTIATE_TEST_SUITE_P(I18n, ShippedCatalog, testing::Values("es", "hi", "th"),
                         [](const auto& info) { return info.param; });

TEST(ShippedCatalogs, PassTheContentCheck) {
  EXPECT_EQ(engine::i18n::checkCatalogs(TT_TEST_CONTENT_DIR), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(ShippedCatalogs, ABrokenCatalogIsNamedByTheContentCheck) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tt-i18n-" + std::to_string(::getpid()));
  fs::create_directories(dir / "locale");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // check reads it.
  std::ofstream(dir / "locale" / "th.po") << "msgid \"\"\nmsgstr \"Language: th\\n\"\n\n"
                                             "msgid \"TARGET: {0}/{1}\"\nmsgstr \"เป้าหมาย: {0}\"\n";
  std::ofstream(dir / "locale" / "es.po") << "msgid \"\"\nmsgstr \"Language: hi\\n\"\n";
  auto errors = engine::i18n::checkCatalogs(dir.string());
  // Removed before the assertions, because a failing ASSERT_EQ returns at once and would leave the
  // folder behind.
  fs::remove_all(dir);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("locale/es.po:0: its header says Language: hi"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("locale/th.po:4: the translation of \"TARGET: {0}/{1}\""),
            std::string::npos)
      << errors[1];
}

}  // namespace
