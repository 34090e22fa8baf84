// The graphics setting: saved and applied at once, restored on the next start, and an unknown
// saved value falls back to high rather than to nothing.
#include "game/menus/graphics_settings.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::PreferenceStore;
using Shadows = engine::QualitySettings::Shadows;

// Fixture that runs the real settings component in a headless engine and reads the result in three
// places: the label, the saved preference and the engine's quality settings. A test that needs a
// saved level must store it before calling start().
class GraphicsSettingsTest : public game_testing::GameTest {
 protected:
  GraphicsSettings* start() {
    engine::GameObject* o = make("Graphics");
    label = o->createChild("Label")->addComponent<engine::Text>();
    auto* g = o->addComponent<GraphicsSettings>();
    // The label is attached before the frame runs, so that the component has somewhere to write
    // the level it finds.
    g->Label = label;
    runFrames(1);
    return g;
  }
  engine::Text* label = nullptr;
};

TEST_F(GraphicsSettingsTest, CyclingSavesAndAppliesEachLevelAndSaysIt) {
  GraphicsSettings* g = start();
  EXPECT_EQ(label->text, "HIGH");
  // With nothing saved the level is high, the last of the three, so the first press wraps round to
  // 0, low.
  g->Cycle();
  EXPECT_EQ(PreferenceStore::GetInt(engine::kGraphicsQualityPref), 0);
  EXPECT_EQ(label->text, "LOW");
  // A reference, so the later checks see what each further press changes without fetching the
  // settings again.
  const engine::QualitySettings& q = engine_->quality();
  EXPECT_EQ(q.shadowsCap, Shadows::Off);
  EXPECT_LT(q.resolutionScale, 1.0f);
  EXPECT_LT(q.drawDistance, 1.0f);
  EXPECT_EQ(q.multisample, 0);
  g->Cycle();
  EXPECT_EQ(label->text, "MEDIUM");
  EXPECT_EQ(q.shadowsCap, Shadows::HardOnly);
  g->Cycle();
  EXPECT_EQ(label->text, "HIGH");
  EXPECT_EQ(q.shadowsCap, Shadows::All);
  EXPECT_EQ(q.multisample, 4);
}

struct Saved {
  const char* name;
  int stored;
  const char* shown;
};
// gtest finds this by its name and prints the case's name in failures.
void PrintTo(const Saved& s, std::ostream* os) { *os << s.name; }

class GraphicsSettingsRestore : public GraphicsSettingsTest,
                                public testing::WithParamInterface<Saved> {};

TEST_P(GraphicsSettingsRestore, TheSavedLevelIsAppliedAtStart) {
  PreferenceStore::SetInt(engine::kGraphicsQualityPref, GetParam().stored);
  start();
  EXPECT_EQ(label->text, GetParam().shown);
}

// Levels 0 to 2 are valid; -3 and 7 try both sides of that range. The names become part of the
// test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Graphics, GraphicsSettingsRestore,
                         testing::Values(Saved{"Low", 0, "LOW"}, Saved{"Medium", 1, "MEDIUM"},
                                         Saved{"High", 2, "HIGH"}, Saved{"Negative", -3, "HIGH"},
                                         Saved{"TooLarge", 7, "HIGH"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
