// The fare-bargaining mini-game and the boarding of passengers. One per gameplay scene, reached
// through RideManager::instance.
//
// A ride's SetRide fills in the ride's fare bounds and curve and calls SetFareSlider: the
// driving camera leaves the chase camera for the ride's bargaining view and the fare slider
// swings between the bounds. OfferPrice fixes the fare at the slider's value (truncated); the
// passengers walk to the door (passenger i in i + 2 s), step onto their seats (0.25 s), and
// n + 2 s after the offer StartRide hands the vehicle back to the player.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/curve.h"
#include "platform/engine/registry.h"

namespace engine {
class Camera;
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace engine
namespace vehicle {
class ChaseCamera;
}
class CountUpText;
class Ride;

class RideManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RideManager";

  static inline RideManager* instance = nullptr;

  engine::Text* FareSliderText = nullptr;
  engine::Text* PassengerCount = nullptr;
  engine::Text* DistanceCount = nullptr;
  engine::Text* Timer = nullptr;
  engine::GameObject* StopWatch = nullptr;
  engine::GameObject* OfferPriceButton = nullptr;
  engine::GameObject* SliderBackground = nullptr;
  engine::GameObject* FareMiniGame = nullptr;
  CountUpText* Reward_CountUpText = nullptr;
  vehicle::ChaseCamera* ChaseCam = nullptr;
  engine::Camera* ChaseCamMain = nullptr;
  engine::Slider* FareSlider = nullptr;
  engine::Image* StopWatchFillBar = nullptr;
  engine::Image* DestinationImage = nullptr;
  engine::AnimationCurve animationCurve = engine::AnimationCurve::linear();
  float minValue = 0;
  float maxValue = 100;
  float animationDuration = 2;
  engine::GameObject* PassengerSittingPositionParent = nullptr;
  // Filled at start-up from PassengerSittingPositionParent's children.
  std::vector<engine::GameObject*> PassengerSittingPositions;
  // Sprite per Destinations value.
  std::vector<std::string> DestinationSprites;
  Ride* CurrentRide = nullptr;
  int PriceOffered = 0;
  bool startSliderCaluclation = false;
  bool increasing = true;

  RideManager();
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void SetFareSlider();
  void OfferPrice();
  void StartRide();

  float fareUnderSlider() const { return currentValue; }
  int nextSeat() const { return a; }
  // Number of seats on the vehicle (before start-up too: counts the parent's children).
  int seatCount() const;

  static void reflect(engine::TypeBuilder<RideManager>& t);

 private:
  void MakeCharacterChildOfTukTuk(int index);
  void MakeCharacterSit();

  // Passenger n - 1 (the last) sits n + 1.25 s after the offer.
  static constexpr float kLastSeatedAfterN = 1.25f;

  float currentValue = 0;
  float animationStartTime = 0;
  int a = 0;
  float returnClock_ = 0;  // seconds since the offer, while the camera is handed back
};
