/*
 * Runs the fare bargaining and then boards the passengers. SetFareSlider sends the camera to the
 * ride's view and starts the sweep, FixedUpdate swings currentValue between the fare bounds, and
 * OfferPrice freezes it as PriceOffered. From there tweens and delayed calls set the pace:
 * passengers walk to their gates, become children of the vehicle and sit, and StartRide closes the
 * sequence. The callbacks read CurrentRide and the counter a when they fire, so neither may be
 * changed from outside while boarding runs.
 */
#include "game/rides/ride_manager.h"

#include <cmath>
#include <string>

#include "game/core/keys.h"
#include "game/core/modes.h"
#include "game/level/level_manager.h"
#include "game/menus/sound_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/ui/count_up_text.h"
#include "game/vehicle/car_manager.h"
#include "game/rides/vehicle_hooks.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/chase_camera.h"

namespace {

void show(engine::GameObject* obj, bool shown) {
  if (obj) obj->setActive(shown);
}

// Gives nullptr for an index past the end, so a list shorter than the passengers skips a pose
// instead of reading out of range.
engine::GameObject* at(const std::vector<engine::GameObject*>& list, std::size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

// The vehicle is looked up at each use and may be nullptr; the callers test for that before
// parenting passengers to it.
engine::GameObject* vehicleObject() {
  if (CarManager::instance && CarManager::instance->PlayerRigidBody)
    return &CarManager::instance->PlayerRigidBody->gameObject();
  return nullptr;
}

}  // namespace

RideManager::RideManager() {
  setHooks(kFixed);
}

void RideManager::Awake() {
  instance = this;
  vehicle_hooks::install();
}

void RideManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

// Start fills the seat list from the parent's children, so before Start the children are counted
// directly.
int RideManager::seatCount() const {
  if (!PassengerSittingPositions.empty()) return static_cast<int>(PassengerSittingPositions.size());
  return PassengerSittingPositionParent
             ? static_cast<int>(PassengerSittingPositionParent->childCount())
             : 0;
}

void RideManager::Start() {
  // FixedUpdate stays idle until SetFareSlider raises this flag.
  startSliderCaluclation = false;
  show(FareMiniGame, false);
  if (PassengerSittingPositionParent)
    for (const auto& seat : PassengerSittingPositionParent->children())
      PassengerSittingPositions.push_back(seat.get());
  if (LevelManager::instance) show(LevelManager::instance->FareDecided, false);
}

void RideManager::SetFareSlider() {
  if (LevelManager::instance) show(LevelManager::instance->FareDecided, false);
  // The chase camera is switched off before the tweens start, so that it does not steer the same
  // camera while they run. OfferPrice switches it on again.
  if (ChaseCam) ChaseCam->setEnabled(false);
  if (ChaseCamMain && CurrentRide && CurrentRide->RideCamera) {
    engine::GameObject& cam = ChaseCamMain->gameObject();
    engine::tw::move(cam, CurrentRide->RideCamera->transform().position(), 1);
    engine::tw::rotate(cam, CurrentRide->RideCamera->transform().rotation(), 1);
    // 20 degrees is the same angle as ride_camera_check::kFieldOfView; change both together, or
    // the validated shot is no longer the one shown.
    engine::tw::fieldOfView(*ChaseCamMain, 20, 1);
  }
  if (FareSlider) {
    FareSlider->setMinValue(minValue);
    FareSlider->setMaxValue(maxValue);
  }
  currentValue = minValue;
  // The sweep is measured from this moment, so it must be set before FixedUpdate next runs with
  // the flag up.
  animationStartTime = static_cast<float>(engine().time().time());
  startSliderCaluclation = true;
  show(FareMiniGame, true);
  show(OfferPriceButton, true);
  show(SliderBackground, true);
}

void RideManager::FixedUpdate() {
  if (!startSliderCaluclation) return;
  const float now = static_cast<float>(engine().time().time());
  // A sweep time of 0 or less jumps straight to the end of each sweep.
  float t = animationDuration > 0 ? engine::clamp01((now - animationStartTime) / animationDuration)
                                  : 1.0f;
  float e = engine::clamp01(animationCurve.evaluate(t));
  if (increasing) {
    // The curve shapes progress, not the fare itself. With bounds 40 and 100 and e = 0.25, the
    // rising sweep gives 55 and the falling one 85.
    currentValue = minValue + e * (maxValue - minValue);
  } else {
    currentValue = maxValue + e * (minValue - maxValue);
  }
  if (t >= 1) {
    // The end of a sweep turns the direction round and restarts the clock, so the swing goes on
    // until an offer is made.
    increasing = !increasing;
    animationStartTime = now;
  }
  if (!FareSlider) return;
  // The slider still holds the value of the previous step here. When that was the maximum, its
  // picture is mirrored for the way back, and the value is set one below currentValue so that the
  // test does not match again on the next step.
  if (FareSlider->value() == maxValue) {
    engine::Transform& tr = FareSlider->transform();
    engine::Vec3 s = tr.localScale();
    tr.setLocalScale({-s.x, s.y, s.z});
    FareSlider->setValue(currentValue - 1);
  } else {
    FareSlider->setValue(currentValue);
  }
  if (FareSliderText)
    FareSliderText->text = std::to_string(engine::truncToInt(FareSlider->value()));
}

void RideManager::OfferPrice() {
  if (!CurrentRide) {
    engine::log::warning("RideManager.OfferPrice: no ride is being bargained");
    return;
  }
  std::string why;
  // Tested before anything changes, so a ride that cannot board leaves the slider running and the
  // passengers where they are.
  if (!CurrentRide->canBoard(&why)) {
    engine::log::error("RideManager.OfferPrice: ride " + CurrentRide->gameObject().path() +
                       " cannot board: " + why);
    return;
  }
  const auto& passengers = CurrentRide->Characters;
  const int n = static_cast<int>(passengers.size());
  // Counts seated passengers and so names the next one to sit; it must be 0 before the first
  // arrival.
  a = 0;
  startSliderCaluclation = false;
  // Truncated, not rounded: a slider at 57.9 offers 57.
  PriceOffered = engine::truncToInt(currentValue);
  if (Reward_CountUpText) {
    Reward_CountUpText->endValue = static_cast<float>(PriceOffered);
    Reward_CountUpText->StartCount();
  }
  // The whole boarding takes n + 2 seconds. With two passengers, the walks end at 2 s and 3 s,
  // they sit at 2.25 s and 3.25 s, and StartRide follows at 4 s.
  const float back = static_cast<float>(n + 2);
  if (ChaseCam && ChaseCamMain && ChaseCam->camera == ChaseCamMain) {
    // The camera comes back to the chase view over the same n + 2 s, but in world space and
    // only once the boarding is over: it holds the bargaining view (which frames the tuk-tuk's
    // door side and the passengers) until the last passenger sits at n + 1.25 s, then swings
    // round the tuk-tuk to the chase view. Tweening its local pose under the re-enabled rig
    // instead swept it tens of metres out with the rig and back over the canopy.
    ChaseCam->beginReturn();
    ChaseCam->setEnabled(true);
    const float seated = static_cast<float>(n) + kLastSeatedAfterN;
    vehicle::ChaseCamera* chase = ChaseCam;
    returnClock_ = 0;
    engine::tw::value(
        *this, [this] { return returnClock_; },
        [this, chase, seated, back](float t) {
          returnClock_ = t;
          // Before the last passenger sits u is clamped to 0, so the view holds; the swing then
          // fills the remaining 0.75 s. The polynomial eases both ends: u = 0.25 gives a share of
          // about 0.16, u = 0.5 gives 0.5.
          const float u = engine::clamp01((t - seated) / (back - seated));
          chase->setReturnShare(u * u * (3 - 2 * u));
        },
        back, back)
        .ease(tween::Ease::Linear);
  } else {
    if (ChaseCamMain) {
      engine::tw::localMove(ChaseCamMain->gameObject(), {0, 0, 0}, back);
      engine::tw::localRotate(ChaseCamMain->gameObject(), engine::Quat{}, back);
    }
    if (ChaseCam) ChaseCam->setEnabled(true);
  }

  for (int i = 0; i < n; ++i) {
    Character* c = passengers[static_cast<std::size_t>(i)];
    engine::GameObject* gate = at(CurrentRide->PassengerGatePositions, static_cast<std::size_t>(i));
    engine::GameObject* seat = at(PassengerSittingPositions, static_cast<std::size_t>(i));
    c->CanCallTukTuk = false;
    c->setAnim("isWalking", true);
    if (!gate || !seat) continue;  // ruled out by canBoard above
    engine::GameObject& obj = c->gameObject();
    // Each passenger walks one second longer than the one before, which keeps the arrivals in list
    // order and apart from each other.
    const float walk = static_cast<float>(i + 2);
    // The passenger bows low for the step up as it reaches the door (the bow fades in over the
    // animator's cross-fade), so that its head passes under the canopy's edge.
    engine::tw::delayedCall(*c, walk - 0.3f, [c] { c->setAnim("isBoarding", true); });
    // Gate and seat poses are read now, not when each step begins, so the vehicle has to stand
    // still until the last passenger sits. RideStartPoint made it kinematic for that reason.
    engine::tw::sequence(obj)
        .append(engine::tw::move(obj, gate->transform().position(), walk))
        .join(engine::tw::rotate(obj, gate->transform().rotation(), walk).onComplete([this] {
          // The counter a equals i at this point: the passenger before sat down 0.25 s after its
          // own arrival, which is 0.75 s before this one arrives.
          MakeCharacterChildOfTukTuk(a);
        }))
        .append(engine::tw::move(obj, seat->transform().position(), 0.25f).onComplete([this] {
          MakeCharacterSit();
        }))
        .join(engine::tw::rotate(obj, seat->transform().rotation(), 0.25f));
  }
  engine::tw::delayedCall(*this, back, [this] { StartRide(); });

  show(OfferPriceButton, false);
  show(SliderBackground, false);
  if (LevelManager::instance && LevelManager::instance->FareDecided) {
    // Switched off and on again so that the object is activated afresh even if it was still
    // showing from an earlier fare.
    LevelManager::instance->FareDecided->setActive(false);
    LevelManager::instance->FareDecided->setActive(true);
  }
  if (SoundManager::instance) SoundManager::instance->PlayAudio(6);
}

void RideManager::MakeCharacterChildOfTukTuk(int index) {
  // Runs from a tween, seconds after the offer, so the ride and the index are tested again here.
  if (!CurrentRide || index < 0 ||
      static_cast<std::size_t>(index) >= CurrentRide->Characters.size())
    return;
  engine::GameObject* vehicle = vehicleObject();
  if (!vehicle) return;
  CurrentRide->Characters[static_cast<std::size_t>(index)]->gameObject().setParent(vehicle, true);
}

void RideManager::MakeCharacterSit() {
  if (!CurrentRide || a < 0 || static_cast<std::size_t>(a) >= CurrentRide->Characters.size())
    return;
  Character* c = CurrentRide->Characters[static_cast<std::size_t>(a)];
  c->setAnim("isSitting", true);
  c->setAnim("isWalking", false);
  c->setAnim("isBoarding", false);
  // Moves on to the next passenger only after this one's animation is set; the next arrival
  // callback reads the new value.
  a += 1;
}

void RideManager::StartRide() {
  // The vehicle is released before the ride is tested, so the player gets it back even when no
  // ride is set.
  if (CarManager::instance && CarManager::instance->PlayerRigidBody)
    CarManager::instance->PlayerRigidBody->isKinematic = false;
  if (!CurrentRide) return;
  show(CurrentRide->RideCamera, false);
  engine::GameObject* vehicle = vehicleObject();
  const auto& passengers = CurrentRide->Characters;
  // StartRide is also registered as an op and can be called without the boarding sequence. It
  // therefore seats and parents every passenger itself, which after a normal boarding only repeats
  // the state they already have.
  for (std::size_t i = 0; i < passengers.size(); ++i) {
    Character* c = passengers[i];
    c->setAnim("isSitting", true);
    c->setAnim("isBoarding", false);
    if (vehicle) c->gameObject().setParent(vehicle, true);
    if (engine::GameObject* seat = at(PassengerSittingPositions, i)) {
      engine::tw::move(c->gameObject(), seat->transform().position(), 0.5f);
      engine::tw::rotate(c->gameObject(), seat->transform().rotation(), 0.5f);
    }
  }
  show(FareMiniGame, false);
  if (LevelManager::instance) show(LevelManager::instance->ControllerButtons, true);
  // The ride's timer starts only in time mode, and only now, so bargaining and boarding cost the
  // player no ride time.
  if (engine::PreferenceStore::GetInt(keys::kMode, keys::defaults::kMode) == modes::kTime)
    CurrentRide->StartTimer();
}

void RideManager::reflect(engine::TypeBuilder<RideManager>& t) {
  using R = RideManager;
  // Each string repeats its member's spelling, startSliderCaluclation included. The private
  // currentValue, animationStartTime and a are registered too, while returnClock_ is not.
  t.field("FareSliderText", &R::FareSliderText)
      .field("PassengerCount", &R::PassengerCount)
      .field("DistanceCount", &R::DistanceCount)
      .field("Timer", &R::Timer)
      .field("StopWatch", &R::StopWatch)
      .field("OfferPriceButton", &R::OfferPriceButton)
      .field("SliderBackground", &R::SliderBackground)
      .field("FareMiniGame", &R::FareMiniGame)
      .field("Reward_CountUpText", &R::Reward_CountUpText)
      .field("ChaseCam", &R::ChaseCam)
      .field("ChaseCamMain", &R::ChaseCamMain)
      .field("FareSlider", &R::FareSlider)
      .field("StopWatchFillBar", &R::StopWatchFillBar)
      .field("DestinationImage", &R::DestinationImage)
      .field("animationCurve", &R::animationCurve)
      .field("minValue", &R::minValue)
      .field("maxValue", &R::maxValue)
      .field("animationDuration", &R::animationDuration)
      .field("currentValue", &R::currentValue)
      .field("animationStartTime", &R::animationStartTime)
      .field("PassengerSittingPositionParent", &R::PassengerSittingPositionParent)
      .field("PassengerSittingPositions", &R::PassengerSittingPositions)
      .field("DestinationSprites", &R::DestinationSprites)
      .field("CurrentRide", &R::CurrentRide)
      .field("PriceOffered", &R::PriceOffered)
      .field("startSliderCaluclation", &R::startSliderCaluclation)
      .field("increasing", &R::increasing)
      .field("a", &R::a)
      .op("SetFareSlider", &R::SetFareSlider)
      .op("OfferPrice", &R::OfferPrice)
      .op("StartRide", &R::StartRide);
}

static engine::TypeRegistrar<RideManager> regRideManager("RideManager", &RideManager::reflect);
