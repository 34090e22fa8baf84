// The language switch: each press shows the next language at once (no restart) and saves the
// choice the next start reads.
#include "game/menus/language_settings.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/i18n.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

namespace i18n = engine::i18n;
using engine::PreferenceStore;

// Fixture that points the engine at the test content and starts in English. The language is set
// through free functions and belongs to no engine object, so it is put back to English after each
// test as well, or a failure halfway through the cycle could leave another language to later
// tests.
class LanguageSettingsTest : public game_testing::GameTest {
 protected:
  void SetUp() override {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    i18n::setLanguage("en");
  }
  void TearDown() override { i18n::setLanguage("en"); }
};

TEST_F(LanguageSettingsTest, EachPressShowsTheNextLanguageAtOnceAndSavesIt) {
  engine::GameObject* o = make("Settings");
  auto* label = o->createChild("Label")->addComponent<engine::Text>();
  auto* l = o->addComponent<LanguageSettings>();
  l->Label = label;
  runFrames(1);
  EXPECT_EQ(label->text, "English");
  EXPECT_EQ(i18n::shown("PLAY"), "PLAY");
  struct Step {
    const char* code;
    const char* name;
    const char* play;
  };
  int pref = 2;
  // Starting from English, four presses pass through the other three languages and come back,
  // which also covers the wrap from the last to the first.
  for (Step s : {Step{"es", "Español", "JUGAR"}, Step{"hi", "हिन्दी", "खेलें"},
                 Step{"th", "ไทย", "เล่น"}, Step{"en", "English", "PLAY"}}) {
    l->Cycle();
    EXPECT_EQ(i18n::language(), s.code);
    EXPECT_EQ(label->text, s.name);
    EXPECT_EQ(i18n::shown("PLAY"), s.play) << "shown at once in " << s.code;
    EXPECT_EQ(PreferenceStore::GetInt(i18n::kLanguagePref), pref) << s.code;
    // Saved numbers run from 1 to 4 with English as 1, so the expected values are 2, 3, 4 and then
    // 4 % 4 + 1 = 1.
    pref = pref % 4 + 1;
  }
}

}  // namespace
