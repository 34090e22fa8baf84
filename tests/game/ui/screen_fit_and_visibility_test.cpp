// Screen fit (canvas reference resolution, banner background by density) and timed visibility
// (a pop-up hiding itself on game time, a hint shown once on real time, a self-showing object).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/ui/screen_fit.h"
#include "game/ui/timed_visibility.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

// GameTest supplies the engine, the make() helper and the frame runners; this empty subclass only
// gives the suite its own name.
class ScreenFitTest : public game_testing::GameTest {};

struct BannerCase {
  const char* name;
  float w, h, dpi;
  float expectW, expectH;
};
// GoogleTest finds PrintTo through the argument's namespace, so a failing case is reported by its
// name instead of as raw bytes.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class BannerBackground : public ScreenFitTest, public testing::WithParamInterface<BannerCase> {
};

TEST_P(BannerBackground, IsTheBannerSizeInPixelsAtTheScreensDensity) {
  const BannerCase& c = GetParam();
  engine::Device::overrideScreen(1920, 1080, c.dpi);
  auto* canvas = make("Canvas");
  canvas->addComponent<engine::Canvas>();
  auto* bg = canvas->createChild("BG");
  auto* rt = bg->addComponent<engine::RectTransform>();
  auto* img = bg->addComponent<engine::Image>();
  auto* fit = bg->addComponent<AdaptiveBannerBG>();
  fit->BannerSize = {c.w, c.h};
  fit->RectBG = img;
  // The fields are set after addComponent, so the size has to be worked out during this frame and
  // not when the component is added.
  runFrames(1);
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, c.expectW);
  EXPECT_FLOAT_EQ(rt->sizeDelta.y, c.expectH);
}

// The expected size is the banner size times dpi / 160: at 480 dpi, 320 x 3 = 960 and 50 x 3 =
// 150; at 96 dpi the factor is 0.6, giving 192 x 30.
INSTANTIATE_TEST_SUITE_P(
    Densities, BannerBackground,
    testing::Values(BannerCase{"Phone480Dpi", 320, 50, 480, 960, 150},
                    BannerCase{"Baseline160Dpi", 320, 50, 160, 320, 50},
                    BannerCase{"Desktop96Dpi", 320, 50, 96, 192, 30},
                    BannerCase{"ZeroDpiGivesZero", 320, 50, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFitTest, BannerSizeForAHostileDensityIsZeroNotNaN) {
  for (float dpi : {std::numeric_limits<float>::quiet_NaN(), -96.0f,
                    std::numeric_limits<float>::infinity()}) {
    // NaN compares unequal to everything, so the two equality checks below also rule out a NaN
    // result.
    engine::Vec2 s = AdaptiveBannerBG::sizeFor({320, 50}, dpi);
    EXPECT_EQ(s.x, 0) << dpi;
    EXPECT_EQ(s.y, 0) << dpi;
  }
}

TEST_F(ScreenFitTest, CanvasReferenceResolutionBecomesTheScreenSizeOnce) {
  engine::Device::overrideScreen(1280, 720, 96);
  auto* canvas = make("BannerCanvas");
  auto* scaler = canvas->addComponent<engine::CanvasScaler>();
  canvas->addComponent<SetCanvasSize>()->CanvasScalar = scaler;
  runFrames(1);
  EXPECT_FLOAT_EQ(scaler->referenceResolution.x, 1280);
  EXPECT_FLOAT_EQ(scaler->referenceResolution.y, 720);
  // The second screen change must have no effect: a component that kept following the screen would
  // give 1920 here.
  engine::Device::overrideScreen(1920, 1080, 96);
  runFrames(1);
  EXPECT_FLOAT_EQ(scaler->referenceResolution.x, 1280);
}

TEST_F(ScreenFitTest, DisableMeHidesThePanelOnGameTimeAndWaitsAgainWhenShownAgain) {
  auto* popup = make("FareDecided");
  auto* dm = popup->addComponent<DisableMe>();
  dm->panel = popup;
  dm->time = 4;
  // Showing the panel starts the wait, so it is hidden and shown again once panel and time are
  // set.
  popup->setActive(false);
  popup->setActive(true);
  runFor(3.9);
  EXPECT_TRUE(popup->activeSelf());
  // Hide, then show at once (a new fare): the full 4 s again from now.
  popup->setActive(false);
  popup->setActive(true);
  // The first wait had 0.1 s left when the panel was hidden; had it kept running, the panel would
  // be gone by now.
  runFor(0.5);
  EXPECT_TRUE(popup->activeSelf());
  // Paused, the wait stands still.
  engine_->time().setTimeScale(0);
  runFor(10);
  EXPECT_TRUE(popup->activeSelf());
  engine_->time().setTimeScale(1);
  // Only unpaused time counts: 0.5 + 3.6 = 4.1 s since the last showing, just past the 4 s wait.
  runFor(3.6);
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(ScreenFitTest, DisableMeWithTimeZeroHidesWithinTheNextFrame) {
  auto* popup = make("Popup");
  popup->setActive(false);
  auto* dm = popup->addComponent<DisableMe>();
  dm->panel = popup;
  dm->time = 0;
  popup->setActive(true);
  // Two frames leave room for the hide to land on the frame after the one that starts the wait.
  runFrames(2);
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(ScreenFitTest, EnableChildWithDelayShowsTheHintOnceForTwoSecondsEvenWhilePaused) {
  // With game time stopped for the whole test, the hint can only appear and vanish on real time.
  engine_->time().setTimeScale(0);
  auto* hintPanel = make("Hint");
  auto* child = hintPanel->createChild("Text");
  auto* e = hintPanel->addComponent<EnableChildWithDelay>();
  e->delay = 1;
  runFrames(1);
  EXPECT_FALSE(child->activeSelf());
  runFor(1.1);
  EXPECT_TRUE(child->activeSelf());
  // With a delay of 1 s the text shows from about 1 s to 3 s: this check is at about 2.9 s and the
  // next at about 3.2 s.
  runFor(1.8);
  EXPECT_TRUE(child->activeSelf());
  runFor(0.3);
  EXPECT_FALSE(child->activeSelf());
  runFor(5);
  EXPECT_FALSE(child->activeSelf());
}

TEST_F(ScreenFitTest, FirstTimeDisableShowsItsObject) {
  auto* o = make("Hint");
  auto* f = o->addComponent<FirstTimeDisable>();
  runFrames(1);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(FirstTimeDisable::instance, f);
}

}  // namespace
