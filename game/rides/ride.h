// One ride: a group of waiting passengers, the start point beside them and the end point at
// their destination. Its sequence runs at most once per scene load:
//
//   waiting -> SetRide (bargaining, RideManager) -> driving (countdown in the time mode)
//           -> EndRide (arrived) -> RemovePassengers (1 s) -> ReceivePayment (1.25 s)
//           -> DelayCall (fare booked; the level may clear 2 s later)
//
// Passenger i uses entry i of RideStartCharacterPositions, RideEndCharacterPositions and
// PassengerGatePositions, and seat i of RideManager. A ride that has fewer of any of them than
// passengers cannot board: it logs an error at start-up and stays out of play.
#pragma once

#include <string>
#include <vector>

#include "game/rides/destinations.h"
#include "platform/engine/component.h"
#include "platform/engine/curve.h"
#include "platform/engine/registry.h"

namespace engine {
class AudioSource;
class GameObject;
struct AudioClip;
}  // namespace engine
class Character;
class RideEndPoint;
class RideStartPoint;

class Ride : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Ride";

  engine::AudioSource* RideAudioSource = nullptr;
  engine::AudioClip* CallForRakshawDialouge = nullptr;
  engine::AudioClip* BargainingDialouge = nullptr;
  engine::AudioClip* WarnForCollidingDialouge = nullptr;
  engine::AudioClip* EndRideDialouge = nullptr;
  // Shape of one sweep of the fare slider (0..1 onto 0..1).
  engine::AnimationCurve animationCurve = engine::AnimationCurve::linear();
  Destinations destination = Destinations::BigBazaar;
  // Countdown length in the time mode, seconds (10..500).
  float TimeForRide = 300;
  // Computed at start-up from CharactersParent.
  int PassengersAmount = 0;
  // Seconds per sweep of the fare slider.
  float FareSliderSpeed = 2;
  std::vector<engine::GameObject*> RideStartCharacterPositions;
  std::vector<engine::GameObject*> RideEndCharacterPositions;
  // Filled at start-up from CharactersParent and PassengerGatePositionParent.
  std::vector<Character*> Characters;
  std::vector<engine::GameObject*> PassengerGatePositions;
  engine::GameObject* CharactersParent = nullptr;
  engine::GameObject* RideCamera = nullptr;
  engine::GameObject* RideDirections = nullptr;
  engine::GameObject* TukTukStartPosition = nullptr;
  engine::GameObject* TukTukEndPosition = nullptr;
  engine::GameObject* PassengerGatePositionParent = nullptr;
  RideStartPoint* PassengerCollider = nullptr;
  RideEndPoint* PassengerEndPoint = nullptr;
  float MinFare = 0;
  float MaxFare = 100;
  bool decreaseTimer = false;

  Ride();
  void Start() override;
  void Update() override;

  void SetRide();
  void StartTimer();
  void EndRide();
  void RemovePassengers();
  void ReceivePayment();
  void DelayCall();
  void CalculateFare();

  // False when the ride lacks a pose or a seat for one of its passengers (see `whyNot`).
  // Passengers are counted from CharactersParent, so this also works before start-up.
  bool canBoard(std::string* whyNot = nullptr) const;
  int passengerCount() const;
  float timeLeftSeconds() const { return timeLeft; }
  int distanceMetres() const { return static_cast<int>(distance); }
  bool hasStarted() const { return HasPlayOnce; }
  bool hasEnded() const { return HasEndOnce; }

  // "hh:mm:ss" of a countdown value rounded to the millisecond (the sign is not shown).
  static std::string formatCountdown(float seconds);

  static void reflect(engine::TypeBuilder<Ride>& t);

 private:
  void playClip(engine::AudioClip* clip);
  engine::GameObject* vehicleObject() const;
  engine::GameObject* currentRidesParent() const;

  float timeLeft = 0;
  bool hasCalledfailed = false;
  bool HasPlayOnce = false;
  bool HasEndOnce = false;
  float distance = 0;
  // Set at start-up when a pose or seat is missing: the ride never starts.
  bool unboardable_ = false;
};
