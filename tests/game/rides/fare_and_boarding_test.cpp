// The swinging fare slider, and rides that cannot board.
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "tests/game/rides/ride_fixture.h"

namespace {

class FareSliderTest : public game_testing::RideTest {
 protected:
  // Bargaining on `ride` with the given bounds and a linear curve, starting now.
  void swing(float minFare, float maxFare, float sweep = 2) {
    rm->CurrentRide = ride;
    rm->minValue = minFare;
    rm->maxValue = maxFare;
    rm->animationDuration = sweep;
    rm->animationCurve = engine::AnimationCurve::linear();
    rm->SetFareSlider();
  }
  void steps(int n) { runFrames(n, engine::Time::kFixedDeltaTime); }
};

// 20 to 80 in 2 s along a linear curve, back in the next 2 s.
TEST_F(FareSliderTest, SweepsBetweenTheBoundsAlongTheCurve) {
  buildScene();
  runFrames(1);
  swing(20, 80);
  steps(50);
  EXPECT_NEAR(rm->fareUnderSlider(), 50, 1.5);
  EXPECT_TRUE(rm->increasing);
  steps(51);  // the sweep began between two steps
  EXPECT_NEAR(rm->fareUnderSlider(), 80, 1e-3);
  EXPECT_FALSE(rm->increasing);
  steps(50);
  EXPECT_NEAR(rm->fareUnderSlider(), 50, 1.5);
  steps(50);
  EXPECT_NEAR(rm->fareUnderSlider(), 20, 1e-3);
  EXPECT_TRUE(rm->increasing);
  EXPECT_EQ(rm->FareSliderText->text, std::to_string(static_cast<int>(rm->FareSlider->value())));
  EXPECT_FLOAT_EQ(rm->FareSlider->minValue(), 20);
  EXPECT_FLOAT_EQ(rm->FareSlider->maxValue(), 80);
}

// The step after the slider has arrived exactly at the maximum mirrors it and shows one less;
// the next arrival mirrors it back.
TEST_F(FareSliderTest, MirrorsOnceEachTimeItArrivesAtTheMaximum) {
  buildScene();
  runFrames(1);
  swing(20, 80);
  engine::Transform& tr = rm->FareSlider->transform();
  ASSERT_TRUE(runUntil([&] { return rm->FareSlider->value() == 80.0f; }, 3));
  EXPECT_GT(tr.localScale().x, 0);
  steps(1);
  EXPECT_LT(tr.localScale().x, 0);
  EXPECT_NEAR(rm->FareSlider->value(), rm->fareUnderSlider() - 1, 1e-4);
  steps(1);
  EXPECT_LT(tr.localScale().x, 0);  // once per arrival
  ASSERT_TRUE(runUntil([&] { return rm->FareSlider->value() == 80.0f; }, 5));
  steps(1);
  EXPECT_GT(tr.localScale().x, 0);
}

// The direction carries over: a bargaining after one that ended on a downward sweep starts
// at the maximum and moves down.
TEST_F(FareSliderTest, DirectionCarriesOverToTheNextBargaining) {
  buildScene();
  runFrames(1);
  rm->increasing = false;
  swing(20, 80);
  steps(1);
  EXPECT_NEAR(rm->fareUnderSlider(), 80, 1);
  steps(25);
  EXPECT_LT(rm->fareUnderSlider(), 80 - 10);
}

TEST_F(FareSliderTest, ZeroSweepTimeJumpsBetweenTheBoundsWithoutDividingByZero) {
  buildScene();
  runFrames(1);
  swing(20, 80, 0);
  steps(1);
  float v = rm->fareUnderSlider();
  EXPECT_TRUE(v == 20 || v == 80) << v;
  steps(1);
  EXPECT_NE(rm->fareUnderSlider(), v);
}

// A ride with fewer poses or seats than passengers would index past them when boarding; it is
// reported at start-up and left out, and the rest of the level plays on.
class UnboardableRideTest : public game_testing::RideTest {};

struct MissingCase {
  game_testing::RideShape shape;
  const char* missing;
};
// "start poses 2" -> "StartPoses2".
std::string caseName(const MissingCase& c) {
  std::string out;
  bool up = true;
  for (const char* p = c.missing; *p; ++p) {
    if (*p == ' ') {
      up = true;
      continue;
    }
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    up = false;
  }
  return out;
}
void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.missing;
}

class MissingPoseTest : public game_testing::RideTest,
                        public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPoseTest, RideIsReportedAndNeverStarts) {
  buildScene(GetParam().shape);
  player->transform().setPosition({0, 0.6f, kPickupZ - 3});
  lm->LevelsSpawnPoints[0]->transform().setPosition({0, 0.6f, kPickupZ - 3});
  runFor(2);
  EXPECT_TRUE(log_.contains("cannot board", engine::LogLevel::Error));
  EXPECT_TRUE(log_.contains(GetParam().missing, engine::LogLevel::Error));
  EXPECT_TRUE(log_.contains("/Ride_1", engine::LogLevel::Error));
  EXPECT_FALSE(fired());
  EXPECT_FALSE(ride->gameObject().activeSelf());
  EXPECT_FALSE(body->isKinematic);
  EXPECT_EQ(rm->CurrentRide, nullptr);
  // The other ride of the level is untouched and can still be taken.
  EXPECT_TRUE(other->gameObject().activeInHierarchy());
  EXPECT_TRUE(other->canBoard());
}

INSTANTIATE_TEST_SUITE_P(EachPoseAndSeat, MissingPoseTest,
                         ::testing::Values(MissingCase{{3, 2, -1, -1}, "start poses 2"},
                                           MissingCase{{3, -1, 1, -1}, "end poses 1"},
                                           MissingCase{{3, -1, -1, 2}, "gate poses 2"},
                                           MissingCase{{4, -1, -1, -1}, "seats 3"}),
                         [](const auto& info) { return caseName(info.param); });

TEST_F(UnboardableRideTest, OfferOnARideThatCannotBoardChangesNothing) {
  buildScene(game_testing::RideShape{3, -1, -1, 2});
  runFrames(1);
  rm->CurrentRide = ride;  // as if something had set it up anyway
  rm->OfferPrice();
  EXPECT_TRUE(log_.contains("cannot board", engine::LogLevel::Error));
  runFor(6);
  EXPECT_EQ(rm->PriceOffered, 0);
  for (Character* c : ride->Characters) EXPECT_EQ(c->gameObject().parent(), ride->CharactersParent);
}

TEST_F(UnboardableRideTest, OfferWithoutARideIsIgnored) {
  buildScene();
  runFrames(1);
  rm->OfferPrice();
  EXPECT_TRUE(log_.contains("no ride", engine::LogLevel::Warning));
  EXPECT_EQ(rm->PriceOffered, 0);
}

}  // namespace
