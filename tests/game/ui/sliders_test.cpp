/*
 * Runs two slider components with fixed frame lengths and compares the slider's value after each
 * step. Both fixtures put the engine slider and the component under test on one object, so running
 * frames is all it takes to move the value. SliderAnimation sweeps between 0 and 1 over a duration
 * on game time; VorlakSlider moves by a speed in slider units and flips its direction at its own
 * bounds. The expected numbers follow from the frame length passed to runFrames.
 */
#include <gtest/gtest.h>

#include "game/ui/slider_animation.h"
#include "game/ui/vorlak_slider.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

class SliderAnimationTest : public game_testing::GameTest {
 protected:
  SliderAnimationTest() {
    auto* obj = make("FareSlider");
    slider = obj->addComponent<engine::Slider>();
    anim = obj->addComponent<SliderAnimation>();
  }
  engine::Slider* slider = nullptr;
  SliderAnimation* anim = nullptr;
};

// One frame starts it (at 0.25 s); each further frame of 0.25 s is an eighth of a sweep.
TEST_F(SliderAnimationTest, PingPongsBetweenZeroAndOne) {
  runFrames(1, 0.25);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  // The peak is the eighth entry and the return to 0 the sixteenth; the last entry shows that a
  // second sweep begins.
  const float expected[] = {0.125f, 0.25f,  0.375f, 0.5f,   0.625f, 0.75f,  0.875f, 1.0f,  0.875f,
                            0.75f,  0.625f, 0.5f,   0.375f, 0.25f,  0.125f, 0.0f,   0.125f};
  for (float e : expected) {
    runFrames(1, 0.25);
    EXPECT_NEAR(slider->value(), e, 1e-5f);
  }
}

TEST_F(SliderAnimationTest, StandsStillWhileThePauseHolds) {
  // The first frame only starts the sweep, so two steps of 0.125 leave the slider at 0.25, where
  // either a reset or further movement would show.
  runFrames(3, 0.25);
  float held = slider->value();
  engine_->time().setTimeScale(0);
  runFrames(5, 0.25);
  EXPECT_FLOAT_EQ(slider->value(), held);
}

TEST_F(SliderAnimationTest, ZeroOrNegativeDurationHoldsTheSliderAtOne) {
  for (float d : {0.0f, -1.0f}) {
    anim->animationDuration = d;
    runFrames(2, 0.25);
    EXPECT_FLOAT_EQ(slider->value(), 1) << d;
  }
}

class VorlakSliderTest : public game_testing::GameTest {
 protected:
  VorlakSliderTest() {
    auto* obj = make("Sweep");
    slider = obj->addComponent<engine::Slider>();
    slider->setMaxValue(100);
    sweep = obj->addComponent<VorlakSlider>();
    sweep->movementSpeed = 50;  // 5 units per frame of 0.1 s
  }
  engine::Slider* slider = nullptr;
  VorlakSlider* sweep = nullptr;
};

// Twenty steps of 5 reach 100, and the direction has already flipped in that same frame, so the
// next step goes straight down to 95.
TEST_F(VorlakSliderTest, TurnsRoundExactlyAtEachBound) {
  runFrames(20, 0.1);
  EXPECT_NEAR(slider->value(), 100, 1e-3f);
  EXPECT_FALSE(sweep->movingRight());
  runFrames(1, 0.1);
  EXPECT_NEAR(slider->value(), 95, 1e-3f);
  runFrames(19, 0.1);
  EXPECT_NEAR(slider->value(), 0, 1e-3f);
  EXPECT_TRUE(sweep->movingRight());
}

// Thirty steps would cover 150 units, but the slider caps its value at 40. The sweep's own upper
// bound is never reached, so the direction stays to the right.
TEST_F(VorlakSliderTest, NarrowerSliderIsHeldAtItsOwnEndAndNeverTurns) {
  slider->setMaxValue(40);
  runFrames(30, 0.1);
  EXPECT_FLOAT_EQ(slider->value(), 40);
  EXPECT_TRUE(sweep->movingRight());
}

TEST_F(VorlakSliderTest, InnerBoundsAreHonoured) {
  sweep->minValue = 20;
  sweep->maxValue = 30;
  // Starting on the lower bound makes the 10 units up to 30 exactly two steps, and the same back.
  slider->setValue(20);
  runFrames(2, 0.1);
  EXPECT_NEAR(slider->value(), 30, 1e-3f);
  EXPECT_FALSE(sweep->movingRight());
  runFrames(2, 0.1);
  EXPECT_NEAR(slider->value(), 20, 1e-3f);
  EXPECT_TRUE(sweep->movingRight());
}

}  // namespace
