/*
 * Checks the easing functions by value, by boundary behaviour and by name. A table of sample
 * points pins the shape of each curve, while loops over the whole enum check the exact end points,
 * the clamping of progress outside 0 to 1, and the lookup between names and values. Those loops
 * cast the integers from 0 to kEaseCount - 1, so the enum has to stay contiguous and start at
 * zero. Nothing is shared between the tests except the constant table.
 */
#include "platform/tween/ease.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using tween::Ease;
using tween::evaluate;

// One point on a curve. For example InQuad at 0.25 is 0.25 squared, 0.0625, and OutQuad is its
// mirror image, 1 - 0.75 squared = 0.4375.
struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

// Reference values from the classic Penner curves (as tweeny implements them).
constexpr EaseCase kCases[] = {
    {Ease::Linear, 0.25f, 0.250000f},       {Ease::Linear, 0.50f, 0.500000f},
    {Ease::Linear, 0.90f, 0.900000f},       {Ease::InQuad, 0.25f, 0.062500f},
    {Ease::InQuad, 0.50f, 0.250000f},       {Ease::InQuad, 0.90f, 0.810000f},
    {Ease::OutQuad, 0.25f, 0.437500f},      {Ease::OutQuad, 0.50f, 0.750000f},
    {Ease::OutQuad, 0.90f, 0.990000f},      {Ease::InOutQuad, 0.25f, 0.125000f},
    {Ease::InOutQuad, 0.50f, 0.500000f},    {Ease::InOutQuad, 0.90f, 0.980000f},
    {Ease::InCubic, 0.25f, 0.015625f},      {Ease::InCubic, 0.50f, 0.125000f},
    {Ease::InCubic, 0.90f, 0.729000f},      {Ease::OutCubic, 0.25f, 0.578125f},
    {Ease::OutCubic, 0.50f, 0.875000f},     {Ease::OutCubic, 0.90f, 0.999000f},
    {Ease::InOutCubic, 0.25f, 0.062500f},   {Ease::InOutCubic, 0.50f, 0.500000f},
    {Ease::InOutCubic, 0.90f, 0.996000f},   {Ease::InSine, 0.25f, 0.076120f},
    {Ease::InSine, 0.50f, 0.292893f},       {Ease::InSine, 0.90f, 0.843566f},
    {Ease::OutSine, 0.25f, 0.382683f},      {Ease::OutSine, 0.50f, 0.707107f},
    {Ease::OutSine, 0.90f, 0.987688f},      {Ease::InOutSine, 0.25f, 0.146447f},
    {Ease::InOutSine, 0.50f, 0.500000f},    {Ease::InOutSine, 0.90f, 0.975528f},
    {Ease::InExpo, 0.25f, 0.005524f},       {Ease::InExpo, 0.50f, 0.031250f},
    {Ease::InExpo, 0.90f, 0.500000f},       {Ease::OutExpo, 0.25f, 0.823223f},
    {Ease::OutExpo, 0.50f, 0.968750f},      {Ease::OutExpo, 0.90f, 0.998047f},
    {Ease::InOutExpo, 0.25f, 0.015625f},    {Ease::InOutExpo, 0.50f, 0.500000f},
    {Ease::InOutExpo, 0.90f, 0.998047f},    {Ease::InBack, 0.25f, -0.064137f},
    {Ease::InBack, 0.50f, -0.087698f},      {Ease::InBack, 0.90f, 0.591172f},
    {Ease::OutBack, 0.25f, 0.817410f},      {Ease::OutBack, 0.50f, 1.087698f},
    {Ease::OutBack, 0.90f, 1.014314f},      {Ease::InOutBack, 0.25f, -0.099682f},
    {Ease::InOutBack, 0.50f, 0.500000f},    {Ease::InOutBack, 0.90f, 1.037519f},
    {Ease::InElastic, 0.25f, -0.005524f},   {Ease::InElastic, 0.50f, -0.015625f},
    {Ease::InElastic, 0.90f, -0.250000f},   {Ease::OutElastic, 0.25f, 0.911612f},
    {Ease::OutElastic, 0.50f, 1.015625f},   {Ease::OutElastic, 0.90f, 0.998047f},
    {Ease::InOutElastic, 0.25f, 0.011969f}, {Ease::InOutElastic, 0.50f, 0.500000f},
    {Ease::InOutElastic, 0.90f, 0.999661f}, {Ease::InBounce, 0.25f, 0.027344f},
    {Ease::InBounce, 0.50f, 0.234375f},     {Ease::InBounce, 0.90f, 0.924375f},
    {Ease::OutBounce, 0.25f, 0.472656f},    {Ease::OutBounce, 0.50f, 0.765625f},
    {Ease::OutBounce, 0.90f, 0.988125f},    {Ease::InOutBounce, 0.25f, 0.117188f},
    {Ease::InOutBounce, 0.50f, 0.500000f},  {Ease::InOutBounce, 0.90f, 0.970000f},
};

// The table is rounded to six decimals, which alone can be off by 5e-7; the 2e-6 tolerance leaves
// the rest for float arithmetic.
TEST(Ease, MatchesReferenceCurves) {
  for (const auto& c : kCases) {
    EXPECT_NEAR(evaluate(c.ease, c.t), c.expected, 2e-6)
        << tween::easeName(c.ease) << " at t=" << c.t;
  }
}

// Exact equality is deliberate, as the plain formulas do not all give it. InExpo as 2^(10(t - 1))
// is 1/1024 at t = 0, so the end points need their own handling.
TEST(Ease, EveryCurveStartsAtExactlyZeroAndEndsAtExactlyOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < tween::kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(tween::easeName(e));
    EXPECT_EQ(evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(evaluate(e, 1.0f), 1.0f);
    // Out-of-range progress is clamped rather than extrapolated.
    EXPECT_EQ(evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(evaluate(e, 1.5f), 1.0f);
    // NaN compares false with everything, so a clamp written only as "below 0" and "above 1" would
    // let it through; it must count as no progress.
    EXPECT_EQ(evaluate(e, nan), 0.0f);
  }
}

// In-out curves are built from two halves, and a wrong offset in one would show as a jump at 0.5.
// The samples are 0.0002 apart, over which InOutExpo, with a slope near 6.9 there, moves about
// 0.0014, well inside the 0.01 limit.
TEST(Ease, InOutCurvesMeetAtTheMiddle) {
  for (Ease e : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutSine, Ease::InOutExpo,
                 Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce}) {
    EXPECT_NEAR(evaluate(e, 0.5f - 1e-4f), evaluate(e, 0.5f + 1e-4f), 1e-2f) << tween::easeName(e);
  }
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRejected) {
  for (int i = 0; i < tween::kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    EXPECT_EQ(tween::easeFromName(tween::easeName(e)), e);
  }
  // Fixed spellings are needed as well, because the round trip would still pass if both directions
  // shared a wrong name.
  EXPECT_STREQ(tween::easeName(Ease::OutQuad), "OutQuad");
  EXPECT_STREQ(tween::easeName(Ease::InOutBounce), "InOutBounce");
  // Matching is exact: case, a trailing space, a missing part or an added prefix each give nullopt
  // instead of a default curve.
  for (const char* bad : {"", "outquad", "OutQuad ", "Quad", "EaseOutQuad", "?"}) {
    EXPECT_EQ(tween::easeFromName(bad), std::nullopt) << '"' << bad << '"';
  }
}

}  // namespace
