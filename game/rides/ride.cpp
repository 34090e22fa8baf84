/*
 * Takes one ride from start-up checks to the booked fare. Start collects the passengers and their
 * poses and drops a ride that lacks any. SetRide hands the ride's fare range, texts and picture to
 * RideManager, and StartTimer switches on the countdown that Update runs. EndRide begins a chain
 * in which each step schedules the next with a tween callback or delayed call, ending in
 * DelayCall. The flags HasPlayOnce and HasEndOnce make a second SetRide or EndRide do nothing.
 */
#include "game/rides/ride.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/level/level_manager.h"
#include "game/menus/sound_manager.h"
#include "game/rides/character.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_guide.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "game/rides/ride_validation.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// Accepts null, so a scene reference that is not set skips its step instead of crashing.
void show(engine::GameObject* obj, bool shown) {
  if (obj) obj->setActive(shown);
}

// DelayCall is the only user: on to hold the vehicle once the level's target is met, off to give
// it back to the player.
void setKinematic(bool on) {
  if (CarManager::instance && CarManager::instance->PlayerRigidBody)
    CarManager::instance->PlayerRigidBody->isKinematic = on;
}

// Gives null both for an index past the end and for an empty entry, so callers need a single test.
engine::GameObject* at(const std::vector<engine::GameObject*>& list, std::size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

}  // namespace

Ride::Ride() {
  setHooks(kUpdate);
}

// Before Start has filled Characters, the children of CharactersParent are counted instead. That
// count includes children without a Character component.
int Ride::passengerCount() const {
  if (!Characters.empty()) return static_cast<int>(Characters.size());
  return CharactersParent ? static_cast<int>(CharactersParent->childCount()) : 0;
}

// Compares list sizes only, so a null entry still counts as a pose. With 3 passengers, 2 start
// poses, 3 end poses, 1 gate pose and 4 seats, `whyNot` becomes "3 passengers but only start poses
// 2, gate poses 1". It is left untouched on success, and seats are not checked while there is no
// RideManager.
bool Ride::canBoard(std::string* whyNot) const {
  const std::size_t n = static_cast<std::size_t>(passengerCount());
  // The gate list is empty until Start fills it, so the parent's children stand in for it before
  // then.
  const std::size_t gates = !PassengerGatePositions.empty() ? PassengerGatePositions.size()
                            : PassengerGatePositionParent
                                ? PassengerGatePositionParent->childCount()
                                : 0;
  std::string missing;
  auto need = [&](const char* what, std::size_t have) {
    if (have >= n) return;
    if (!missing.empty()) missing += ", ";
    missing += std::string(what) + " " + std::to_string(have);
  };
  need("start poses", RideStartCharacterPositions.size());
  need("end poses", RideEndCharacterPositions.size());
  need("gate poses", gates);
  if (RideManager::instance)
    need("seats", static_cast<std::size_t>(RideManager::instance->seatCount()));
  if (missing.empty()) return true;
  if (whyNot) *whyNot = std::to_string(n) + " passengers but only " + missing;
  return false;
}

void Ride::Start() {
  if (RideManager::instance) show(RideManager::instance->StopWatch, false);
  hasCalledfailed = false;
  HasPlayOnce = false;
  HasEndOnce = false;
  show(RideCamera, false);
  show(RideDirections, false);
  if (PassengerEndPoint) show(&PassengerEndPoint->gameObject(), false);

  // Both lists are rebuilt from the hierarchy, and cleared first so that entries they already hold
  // are not counted twice. This has to come before canBoard, which reads them.
  Characters.clear();
  if (CharactersParent) {
    for (const auto& child : CharactersParent->children())
      if (auto* c = child->getComponent<Character>()) Characters.push_back(c);
  }
  PassengerGatePositions.clear();
  if (PassengerGatePositionParent)
    for (const auto& child : PassengerGatePositionParent->children())
      PassengerGatePositions.push_back(child.get());
  PassengersAmount = CharactersParent ? static_cast<int>(CharactersParent->childCount()) : 0;

  std::string why;
  if (!canBoard(&why)) {
    // Boarding would index past the poses or seats; the rest of the level stays playable.
    unboardable_ = true;
    engine::log::error("Ride " + gameObject().path() + " cannot board and is left out: " + why);
    if (PassengerCollider) show(&PassengerCollider->gameObject(), false);
    gameObject().setActive(false);
    return;
  }

  for (std::size_t i = 0; i < Characters.size(); ++i) {
    Character* c = Characters[i];
    // Only the first passenger may call the vehicle over.
    c->CanCallTukTuk = i == 0;
    // A null pose passes canBoard, and its passenger then stays where the scene placed it.
    if (engine::GameObject* pose = at(RideStartCharacterPositions, i)) {
      c->transform().setPosition(pose->transform().position());
      c->transform().setRotation(pose->transform().rotation());
    }
  }
}

void Ride::playClip(engine::AudioClip* clip) {
  if (RideAudioSource && clip) RideAudioSource->PlayOneShot(clip);
}

engine::GameObject* Ride::vehicleObject() const {
  LevelManager* lm = LevelManager::instance;
  if (lm && lm->PlayerController) return &lm->PlayerController->gameObject();
  return nullptr;
}

// CurrentLevel counts from 1: level 3 reads entry 2, while level 0 or a level past the end of the
// list gives null.
engine::GameObject* Ride::currentRidesParent() const {
  LevelManager* lm = LevelManager::instance;
  if (!lm) return nullptr;
  int level = lm->CurrentLevel;
  if (level < 1 || static_cast<std::size_t>(level) > lm->LevelsRidesParent.size()) return nullptr;
  return lm->LevelsRidesParent[static_cast<std::size_t>(level - 1)];
}

void Ride::SetRide() {
  if (HasPlayOnce || unboardable_) return;
  // Set before any work, so a repeated call cannot detach the ride or restart the bargaining. Only
  // Start clears it.
  HasPlayOnce = true;
  ride_guide::clear(currentRidesParent());
  // Straight-line distance between the two points with the fraction dropped: 152.9 becomes 152 and
  // is shown as "152m".
  if (PassengerCollider && PassengerEndPoint)
    distance = std::trunc(engine::distance(PassengerCollider->transform().position(),
                                           PassengerEndPoint->transform().position()));

  if (RideManager* rm = RideManager::instance) {
    rm->CurrentRide = this;
    if (rm->PassengerCount) rm->PassengerCount->text = std::to_string(PassengersAmount);
    if (rm->DistanceCount)
      rm->DistanceCount->text = std::to_string(static_cast<int>(distance)) + "m";
    // The range, curve and sweep time must be in place before SetFareSlider runs, or it would find
    // the previous ride's values.
    rm->minValue = MinFare;
    rm->maxValue = MaxFare;
    rm->animationCurve = animationCurve;
    rm->animationDuration = FareSliderSpeed;
    rm->SetFareSlider();
  }
  show(currentRidesParent(), false);
  if (RideManager* rm = RideManager::instance; rm && rm->DestinationImage) {
    // A negative value turns into a huge index here, so the bounds check below catches it as well
    // as one that is too large. The picture then stays as it was.
    auto index = static_cast<std::size_t>(destination);
    if (index < rm->DestinationSprites.size()) {
      rm->DestinationImage->sprite = rm->DestinationSprites[index];
    } else {
      engine::log::warning("Ride " + gameObject().path() + ": no destination picture for " +
                           std::to_string(static_cast<int>(destination)));
    }
  }
  if (PassengerEndPoint) show(&PassengerEndPoint->gameObject(), true);
  // Hiding the level's rides must not hide this one.
  gameObject().setParent(nullptr, true);
  if (engine::GameObject* v = vehicleObject(); v && TukTukStartPosition) {
    engine::tw::move(*v, TukTukStartPosition->transform().position(), 0.5f);
    engine::tw::rotate(*v, TukTukStartPosition->transform().rotation(), 0.5f);
  }
  show(RideDirections, true);
  playClip(BargainingDialouge);
}

void Ride::StartTimer() {
  // Update does nothing until this is set; EndRide clears it again.
  decreaseTimer = true;
  timeLeft = TimeForRide;
  if (RideManager* rm = RideManager::instance) {
    show(rm->StopWatch, true);
    // The watch appears with the full time rather than whatever it showed last.
    if (rm->Timer) rm->Timer->text = formatCountdown(timeLeft);
    if (rm->StopWatchFillBar) rm->StopWatchFillBar->setFillAmount(1);
  }
}

// Rounds to milliseconds first, then drops the fraction of a second: 299.9996 gives 300000 ms and
// "00:05:00", while 299.4 gives "00:04:59". Hours wrap at 24, so 90000 seconds reads "01:00:00".
std::string Ride::formatCountdown(float seconds) {
  // NaN and infinity have no meaningful integer value, so they are answered before the rounding.
  if (!std::isfinite(seconds)) return "00:00:00";
  long long ms = std::llabs(std::llround(static_cast<double>(seconds) * 1000.0));
  long long totalSeconds = ms / 1000;
  int s = static_cast<int>(totalSeconds % 60);
  int m = static_cast<int>(totalSeconds / 60 % 60);
  int h = static_cast<int>(totalSeconds / 3600 % 24);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

void Ride::Update() {
  if (!decreaseTimer) return;
  timeLeft -= engine().time().deltaTime();
  RideManager* rm = RideManager::instance;
  if (rm && rm->Timer) rm->Timer->text = formatCountdown(timeLeft);
  // The countdown keeps running below zero, so without the flag LevelFailed would be called again
  // on each later update.
  if (timeLeft <= 0 && !hasCalledfailed) {
    hasCalledfailed = true;
    if (LevelManager::instance) LevelManager::instance->LevelFailed();
  }
  // With 75 of 300 seconds left the bar is a quarter full. A TimeForRide of zero or less empties
  // it rather than dividing by it.
  if (rm && rm->StopWatchFillBar)
    rm->StopWatchFillBar->setFillAmount(TimeForRide > 0 ? timeLeft / TimeForRide : 0);
}

void Ride::EndRide() {
  if (HasEndOnce) return;
  // The passengers get off only when the half-second glide to the parking pose has finished.
  // Without a vehicle or a pose there is nothing to wait for and they get off at once.
  if (engine::GameObject* v = vehicleObject(); v && TukTukEndPosition) {
    engine::tw::move(*v, TukTukEndPosition->transform().position(), 0.5f);
    engine::tw::rotate(*v, TukTukEndPosition->transform().rotation(), 0.5f).onComplete([this] {
      RemovePassengers();
    });
  } else {
    RemovePassengers();
  }
  if (RideManager::instance) show(RideManager::instance->StopWatch, false);
  show(RideDirections, false);
  // Stops the countdown on arrival, so the time spent alighting and paying cannot fail the level.
  decreaseTimer = false;
  HasEndOnce = true;
  playClip(EndRideDialouge);
}

void Ride::RemovePassengers() {
  for (std::size_t i = 0; i < Characters.size(); ++i) {
    Character* c = Characters[i];
    // Passenger 0 pays for the group; the others just stand up.
    if (i == 0) {
      c->setAnim("isPaying", true);
      c->setAnim("isSitting", false);
    } else {
      c->setAnim("isSitting", false);
      c->setAnim("isPaying", false);
    }
    // Bowed low for the first steps off the bench, so that the head leaves under the canopy.
    c->setAnim("isBoarding", true);
    engine::tw::delayedCall(*c, 0.35f, [c] { c->setAnim("isBoarding", false); });
    // Lets the passenger hide itself once no camera sees it.
    c->hasReached = true;
    if (engine::GameObject* pose = at(RideEndCharacterPositions, i)) {
      // These one-second moves match the one-second delay before ReceivePayment below, so payment
      // starts as the passengers reach their poses. Change the two together.
      engine::tw::move(c->gameObject(), pose->transform().position(), 1);
      engine::tw::rotate(c->gameObject(), pose->transform().rotation(), 1);
    }
  }
  engine::tw::delayedCall(*this, 1, [this] { ReceivePayment(); });
  // Brings back the rides hidden by SetRide. This ride was moved out of that parent, so it is not
  // among them, and DelayCall searches the same parent for the next fare.
  show(currentRidesParent(), true);
}

void Ride::ReceivePayment() {
  // Passengers are detached from whatever holds them, so they stay put when that object moves or
  // is hidden.
  for (Character* c : Characters) c->gameObject().setParent(nullptr, true);
  if (LevelManager* lm = LevelManager::instance; lm && lm->FareRecieved) {
    lm->FareRecieved->transform().setLocalScale({1, 1, 1});
    // The pop-up says how much was paid: its "Amount" text, when it has one, shows the fare.
    if (engine::GameObject* amount = lm->FareRecieved->findChild("Amount"))
      if (auto* t = amount->getComponent<engine::Text>(); t && RideManager::instance)
        t->text = "+" + std::to_string(RideManager::instance->PriceOffered);
    lm->FareRecieved->setActive(true);
  }
  if (CarManager::instance) {
    for (engine::GameObject* p : CarManager::instance->PlayerMoneyParticles) {
      if (!p) continue;
      // An object that is already active ignores being activated, so it is switched off first to
      // start afresh for each fare.
      p->setActive(false);
      p->setActive(true);
    }
  }
  engine::tw::delayedCall(*this, 1.25f, [this] { DelayCall(); });
  if (SoundManager::instance) SoundManager::instance->PlayAudio(0);
}

// Books the agreed price, or 0 without a RideManager. The result picks the branch: target met
// leads to the level's end, otherwise the driving controls return for another ride.
void Ride::DelayCall() {
  LevelManager* lm = LevelManager::instance;
  if (!lm) return;
  int fare = RideManager::instance ? RideManager::instance->PriceOffered : 0;
  if (lm->RecivePaymentAndCheckTarget(fare)) {
    setKinematic(true);
    show(lm->GameplayPanel, true);
    // The instance is looked up again when the delay ends, as the level manager may be gone by
    // then.
    engine::tw::delayedCall(*this, 2, [] {
      if (LevelManager::instance) LevelManager::instance->LevelClear();
    });
  } else {
    setKinematic(false);
    show(lm->DrivingCanvas, true);
    show(lm->GameplayPanel, true);
    // Point the way to the next fare.
    if (engine::GameObject* v = vehicleObject())
      ride_guide::markNearest(currentRidesParent(), v->transform().position());
  }
}

// Computes nothing: it plays effect 0, and the fare itself is read from RideManager's
// PriceOffered.
void Ride::CalculateFare() {
  if (SoundManager::instance) SoundManager::instance->PlayAudio(0);
}

// The registered names are plain strings, so renaming a member does not rename its entry. Run-time
// state such as timeLeft and the one-shot flags is registered too, but Start overwrites the flags,
// Characters, PassengerGatePositions and PassengersAmount whatever values they were given.
void Ride::reflect(engine::TypeBuilder<Ride>& t) {
  t.field("RideAudioSource", &Ride::RideAudioSource)
      .field("CallForRakshawDialouge", &Ride::CallForRakshawDialouge)
      .field("BargainingDialouge", &Ride::BargainingDialouge)
      .field("WarnForCollidingDialouge", &Ride::WarnForCollidingDialouge)
      .field("EndRideDialouge", &Ride::EndRideDialouge)
      .field("animationCurve", &Ride::animationCurve)
      .field("destination", &Ride::destination)
      .field("TimeForRide", &Ride::TimeForRide)
      .field("PassengersAmount", &Ride::PassengersAmount)
      .field("FareSliderSpeed", &Ride::FareSliderSpeed)
      .field("timeLeft", &Ride::timeLeft)
      .field("RideStartCharacterPositions", &Ride::RideStartCharacterPositions)
      .field("RideEndCharacterPositions", &Ride::RideEndCharacterPositions)
      .field("Characters", &Ride::Characters)
      .field("PassengerGatePositions", &Ride::PassengerGatePositions)
      .field("CharactersParent", &Ride::CharactersParent)
      .field("RideCamera", &Ride::RideCamera)
      .field("RideDirections", &Ride::RideDirections)
      .field("TukTukStartPosition", &Ride::TukTukStartPosition)
      .field("TukTukEndPosition", &Ride::TukTukEndPosition)
      .field("PassengerGatePositionParent", &Ride::PassengerGatePositionParent)
      .field("PassengerCollider", &Ride::PassengerCollider)
      .field("PassengerEndPoint", &Ride::PassengerEndPoint)
      .field("hasCalledfailed", &Ride::hasCalledfailed)
      .field("HasPlayOnce", &Ride::HasPlayOnce)
      .field("HasEndOnce", &Ride::HasEndOnce)
      .field("MinFare", &Ride::MinFare)
      .field("MaxFare", &Ride::MaxFare)
      .field("decreaseTimer", &Ride::decreaseTimer)
      .field("distance", &Ride::distance)
      .check(&ride_rules::fareProblem)
      .op("SetRide", &Ride::SetRide)
      .op("StartTimer", &Ride::StartTimer)
      .op("EndRide", &Ride::EndRide)
      .op("RemovePassengers", &Ride::RemovePassengers)
      .op("ReceivePayment", &Ride::ReceivePayment)
      .op("DelayCall", &Ride::DelayCall)
      .op("CalculateFare", &Ride::CalculateFare);
}

// Built during static initialisation, which registers the type without a call from elsewhere.
static engine::TypeRegistrar<Ride> regRide("Ride", &Ride::reflect);
