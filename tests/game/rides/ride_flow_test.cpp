// One ride from the waiting passengers to the payment: the start point's speed check, the
// boarding timeline, the countdown of the time mode, the arrival timeline and the complaint.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/rides/vehicle_hooks.h"
#include "platform/engine/prefs.h"
#include "tests/game/rides/ride_fixture.h"

namespace {

using engine::PreferenceStore;

class RideFlowTest : public game_testing::RideTest {
 protected:
  // Vehicle parked inside the start point; the ride fires on the first frames.
  void startAtPickup(game_testing::RideShape shape = {}, std::vector<int> targets = {100}) {
    buildScene(shape, std::move(targets));
    player->transform().setPosition({0, 0.6f, kPickupZ - 3});
    lm->LevelsSpawnPoints[0]->transform().setPosition({0, 0.6f, kPickupZ - 3});
    ASSERT_TRUE(runUntil([&] { return fired(); }, 1.0));
  }

  // Offers, then runs until the drive has started.
  void board() {
    rm->OfferPrice();
    runFor(5.1);
  }

  bool played(const std::string& clip) const {
    auto h = effectsPlayed();
    return std::find(h.begin(), h.end(), clip) != h.end();
  }
};

TEST_F(RideFlowTest, RideStartUpPlacesPassengersAndOnlyTheFirstCalls) {
  buildScene();
  runFrames(1);
  ASSERT_EQ(ride->Characters.size(), 3u);
  EXPECT_EQ(ride->PassengersAmount, 3);
  EXPECT_EQ(ride->PassengerGatePositions.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ride->Characters[i]->CanCallTukTuk, i == 0);
    EXPECT_NEAR(passenger(i).transform().position().z, kPickupZ + i, 1e-4);
  }
  EXPECT_FALSE(ride->PassengerEndPoint->gameObject().activeSelf());
  EXPECT_FALSE(ride->RideCamera->activeSelf());
  EXPECT_FALSE(rm->StopWatch->activeSelf());
}

// At 50 km/h or more the start point only watches; the ride starts once the vehicle slows
// below 50 while still inside.
TEST_F(RideFlowTest, FastVehicleStartsTheRideOnlyOnceItSlowsInside) {
  buildScene();
  // A long start zone so the vehicle can be fast inside it and then brake.
  auto* box = ride->PassengerCollider->gameObject().getComponent<engine::BoxCollider>();
  box->size = {9, 4, 60};
  ride->PassengerCollider->gameObject().transform().setPosition({0, 0, 60});
  player->transform().setPosition({0, 0.6f, -120});
  lm->LevelsSpawnPoints[0]->transform().setPosition({0, 0.6f, -120});
  runFor(2.5);  // SetCamera-style tweens are not here; give the vehicle a high top speed
  controller->topSpeed = 90;
  controller->setInputs(1, 0, 0);
  ASSERT_TRUE(runUntil([&] { return ride->PassengerCollider->CheckForSpeed; }, 20));
  EXPECT_GE(controller->speedKmh(), 50);
  runFor(0.2, engine::Time::kFixedDeltaTime);
  EXPECT_FALSE(fired());
  controller->setInputs(0, 0, 1);
  ASSERT_TRUE(runUntil([&] { return fired(); }, 5));
  EXPECT_LT(controller->speedKmh(), 50);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(ride->PassengerCollider->gameObject().activeSelf());
  EXPECT_FALSE(lm->ControllerButtons->activeSelf());
  EXPECT_TRUE(ride->RideCamera->activeSelf());
  EXPECT_EQ(rm->CurrentRide, ride);
  // The level's other rides go; this one stays, now a root of its own.
  EXPECT_FALSE(lm->LevelsRidesParent[0]->activeSelf());
  EXPECT_TRUE(ride->gameObject().activeInHierarchy());
  EXPECT_EQ(ride->gameObject().parent(), nullptr);
  EXPECT_FALSE(other->gameObject().activeInHierarchy());
  runFor(0.6);
  EXPECT_NEAR(player->transform().position().x, 2, 1e-3);
  EXPECT_NEAR(player->transform().position().z, kPickupZ, 1e-3);
}

TEST_F(RideFlowTest, LeavingTheStartPointFastCancelsTheCheck) {
  buildScene();
  player->transform().setPosition({0, 0.6f, -120});
  lm->LevelsSpawnPoints[0]->transform().setPosition({0, 0.6f, -120});
  runFrames(1);
  controller->topSpeed = 90;
  controller->setInputs(1, 0, 0);
  ASSERT_TRUE(runUntil([&] { return player->transform().position().z > kPickupZ + 20; }, 30));
  EXPECT_FALSE(ride->PassengerCollider->CheckForSpeed);
  controller->setInputs(0, 0, 1);
  runFor(4);
  EXPECT_FALSE(fired());
  EXPECT_TRUE(ride->PassengerCollider->gameObject().activeSelf());
}

TEST_F(RideFlowTest, SetUpFillsTheBargainingDisplay) {
  startAtPickup();
  EXPECT_EQ(rm->PassengerCount->text, "3");
  EXPECT_EQ(rm->DistanceCount->text, "103m");  // start point at 27, end point at 130
  EXPECT_FLOAT_EQ(rm->minValue, 20);
  EXPECT_FLOAT_EQ(rm->maxValue, 80);
  EXPECT_TRUE(rm->startSliderCaluclation);
  EXPECT_TRUE(rm->FareMiniGame->activeSelf());
  EXPECT_EQ(rm->DestinationImage->sprite, "hospital");
  EXPECT_TRUE(ride->PassengerEndPoint->gameObject().activeInHierarchy());
  EXPECT_TRUE(ride->PassengerEndPoint->minimap_Item->gameObject().activeInHierarchy());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ride->Characters[i]->SphereCollider->enabled());
  runFor(1.05);
  EXPECT_NEAR(camera->fieldOfView, 20, 1e-3);
  EXPECT_NEAR(camera->transform().position().z, kPickupZ + 7, 1e-3);
}

// Three passengers reach the door at 2, 3 and 4 s, sit at 2.25, 3.25 and 4.25 s; the drive
// starts at 5 s with the camera back on the chase view.
TEST_F(RideFlowTest, BoardingFollowsItsTimeline) {
  startAtPickup();
  engine::GameObject* vehicleObj = &body->gameObject();
  rm->OfferPrice();
  EXPECT_FALSE(rm->OfferPriceButton->activeSelf());
  EXPECT_TRUE(lm->FareDecided->activeSelf());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(anim(i).GetBool("isWalking"));
  double t = 0;
  auto until = [&](double at) {
    runFor(at - t, 0.005);
    t = at;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    until(i + 1.98);
    EXPECT_NE(passenger(i).parent(), vehicleObj);
    until(i + 2.03);
    EXPECT_EQ(passenger(i).parent(), vehicleObj);
    EXPECT_FALSE(anim(i).GetBool("isSitting"));
    until(i + 2.28);
    EXPECT_TRUE(anim(i).GetBool("isSitting"));
    EXPECT_FALSE(anim(i).GetBool("isWalking"));
  }
  EXPECT_EQ(rm->nextSeat(), 3);
  until(4.97);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(rm->FareMiniGame->activeSelf());
  until(5.05);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(rm->FareMiniGame->activeSelf());
  EXPECT_TRUE(lm->ControllerButtons->activeSelf());
  EXPECT_FALSE(ride->RideCamera->activeSelf());
  EXPECT_TRUE(chase->enabled());
  engine::Vec3 local = camera->transform().localPosition();
  EXPECT_NEAR(local.length(), 0, 1e-3);
  // Classic mode: no countdown.
  EXPECT_FALSE(ride->decreaseTimer);
  EXPECT_FALSE(rm->StopWatch->activeSelf());
}

TEST_F(RideFlowTest, OfferFixesTheTruncatedFare) {
  startAtPickup(game_testing::RideShape{1, -1, -1, -1, 57.9f, 57.9f});
  runFor(0.1);
  EXPECT_FLOAT_EQ(rm->fareUnderSlider(), 57.9f);
  rm->OfferPrice();
  EXPECT_EQ(rm->PriceOffered, 57);
  EXPECT_FALSE(rm->startSliderCaluclation);
  EXPECT_FLOAT_EQ(rm->Reward_CountUpText->endValue, 57);
}

// Fares at and past the int range: the offer and the slider's text are held at the range's
// ends, never wrapped round to a negative payment (nor undefined behaviour).
struct ExtremeFare {
  const char* name;
  float fare;
  int offered;
};
void PrintTo(const ExtremeFare& c, std::ostream* os) {
  *os << c.name;
}
class ExtremeFareTest : public RideFlowTest, public ::testing::WithParamInterface<ExtremeFare> {};

TEST_P(ExtremeFareTest, OfferIsHeldInsideTheIntRange) {
  const ExtremeFare& c = GetParam();
  startAtPickup(game_testing::RideShape{1, -1, -1, -1, c.fare, c.fare});
  runFor(0.1);
  rm->OfferPrice();
  EXPECT_EQ(rm->PriceOffered, c.offered);
  EXPECT_EQ(rm->FareSliderText->text, std::to_string(c.offered));
}

INSTANTIATE_TEST_SUITE_P(
    Fares, ExtremeFareTest,
    ::testing::Values(ExtremeFare{"IntMax", 2147483647.0f, 2147483647},
                      ExtremeFare{"Float1e30", 1e30f, 2147483647},
                      ExtremeFare{"NegativeFloat1e30", -1e30f, -2147483647 - 1},
                      ExtremeFare{"LargestExactFloat", 16777216.0f, 16777216}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RideFlowTest, TimeModeCountdownStartsAfterBoardingAndFailsOnce) {
  PreferenceStore::SetInt("Mode", 2);
  startAtPickup();
  ride->TimeForRide = 300;
  rm->OfferPrice();
  ASSERT_TRUE(runUntil([&] { return ride->decreaseTimer; }, 6, 1.0 / 60));
  EXPECT_TRUE(rm->StopWatch->activeSelf());
  EXPECT_EQ(rm->Timer->text, "00:05:00");
  EXPECT_NEAR(rm->StopWatchFillBar->fillAmount(), 1, 1e-4);
  runFrames(1);
  EXPECT_EQ(rm->Timer->text, "00:04:59");
  runFor(149.5);
  EXPECT_EQ(rm->Timer->text, "00:02:30");
  EXPECT_NEAR(rm->StopWatchFillBar->fillAmount(), 0.5, 0.01);
  EXPECT_FALSE(lm->LevelFailPanel->activeSelf());
  runFor(150.6);
  EXPECT_TRUE(lm->LevelFailPanel->activeSelf());
  EXPECT_FALSE(lm->canClear);
  // It keeps counting below zero behind the fail panel; failing happens once.
  lm->LevelFailPanel->setActive(false);
  runFor(2);
  EXPECT_LT(ride->timeLeftSeconds(), -1);
  EXPECT_FALSE(lm->LevelFailPanel->activeSelf());
  EXPECT_EQ(rm->Timer->text, "00:00:02");
}

TEST_F(RideFlowTest, CountdownReadsHoursMinutesAndSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (Case c : {Case{300, "00:05:00"}, Case{299.4f, "00:04:59"}, Case{59.9996f, "00:01:00"},
                 Case{0.2f, "00:00:00"}, Case{3725, "01:02:05"}, Case{-3.2f, "00:00:03"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Ride::formatCountdown(c.seconds), c.text);
  }
}

// From entering the end point: vehicle placed by 0.5 s, passengers off, payment at 1.5 s,
// fare booked at 2.75 s, level clear at 4.75 s when the target is met.
TEST_F(RideFlowTest, ArrivalFollowsItsTimelineAndClearsTheLevel) {
  startAtPickup(game_testing::RideShape{3, -1, -1, -1, 120, 120});
  board();
  soundManager();
  engine::clearAudioHistory();
  body->teleport({0, 0.6f, kDropZ}, engine::Quat{});
  ASSERT_TRUE(runUntil([&] { return ride->hasEnded(); }, 1.0));
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(lm->DrivingCanvas->activeSelf());
  EXPECT_FALSE(ride->PassengerEndPoint->gameObject().activeSelf());
  EXPECT_FALSE(ride->PassengerEndPoint->minimap_Item->gameObject().activeInHierarchy());
  EXPECT_TRUE(played("thanks"));
  double t = 0;
  auto until = [&](double at) {
    runFor(at - t, 0.005);
    t = at;
  };
  until(0.53);
  EXPECT_NEAR(player->transform().position().z, kDropZ, 1e-3);
  EXPECT_TRUE(anim(0).GetBool("isPaying"));
  EXPECT_FALSE(anim(1).GetBool("isPaying"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(anim(i).GetBool("isSitting"));
  EXPECT_TRUE(lm->LevelsRidesParent[0]->activeSelf());
  until(1.47);
  EXPECT_FALSE(lm->FareRecieved->activeSelf());
  until(1.55);
  EXPECT_TRUE(lm->FareRecieved->activeSelf());
  EXPECT_TRUE(played("effect0"));
  EXPECT_EQ(passenger(0).parent(), nullptr);
  EXPECT_NEAR(passenger(0).transform().position().x, 7, 1e-3);
  until(2.72);
  EXPECT_EQ(lm->TodaysPayments, 0);
  until(2.8);
  EXPECT_EQ(lm->TodaysPayments, 120);
  EXPECT_EQ(lm->LevelTargetText->text, "TARGET: 120/100");
  EXPECT_TRUE(body->isKinematic);  // the target is met: the vehicle stays put
  until(4.7);
  EXPECT_FALSE(lm->CongratulationsPanel->activeSelf());
  until(4.8);
  EXPECT_TRUE(lm->CongratulationsPanel->activeSelf());
  EXPECT_EQ(PreferenceStore::GetInt("Coins"), 120);
}

TEST_F(RideFlowTest, PaymentBelowTheTargetHandsTheVehicleBack) {
  startAtPickup(game_testing::RideShape{1, -1, -1, -1, 40, 40});
  board();
  body->teleport({0, 0.6f, kDropZ}, engine::Quat{});
  runFor(3.0);
  EXPECT_EQ(lm->TodaysPayments, 40);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(lm->DrivingCanvas->activeSelf());
  runFor(3);
  EXPECT_FALSE(lm->CongratulationsPanel->activeSelf());
  // The start point is gone: the ride cannot be taken again.
  EXPECT_FALSE(ride->PassengerCollider->gameObject().activeSelf());
}

TEST_F(RideFlowTest, HandledCollisionsComplainFromTheFirstBargainingOn) {
  buildScene();
  runFrames(1);
  vehicle_hooks::install();
  engine::Collision hit;
  vehicle_hooks::complainAboutCollision(*controller, hit);
  EXPECT_FALSE(played("complain"));
  rm->CurrentRide = nullptr;
  placeVehicle(kPickupZ - 3);
  ASSERT_TRUE(runUntil([&] { return fired(); }, 1.0));
  vehicle_hooks::complainAboutCollision(*controller, hit);
  EXPECT_TRUE(played("complain"));
}

TEST_F(RideFlowTest, VehicleAudioRootLandsInTheLevelManager) {
  buildScene();
  lm->VehicleAudioRoot = nullptr;
  runFrames(2);
  ASSERT_NE(controller->audioRoot(), nullptr);
  EXPECT_EQ(lm->VehicleAudioRoot, controller->audioRoot());
}

}  // namespace
