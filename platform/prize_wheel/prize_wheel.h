// The prize wheel: sectors with coin values and weights, one free turn per configurable period,
// and a spin animated with the tween library that stops on the drawn sector and pays it.
//
// Saved state in the preference store: "WheelLastFreeTurn" (minutes since the epoch of the last
// free turn; absent: a free turn is open). The game's "firstSpin" key is written by the video
// grant below.
//
// The game sets `payCoins` (pays the amount), `coinBalance` (the balance to show) and
// `requestSpinVideo` (asks for the watch-a-video-to-spin video); this package knows nothing of
// the game.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

namespace prize_wheel {

// The sector a roll in [0, 1) lands on, by weight; weights of 0 or less (or NaN) never win.
// -1 when no sector can win.
int pickSector(const std::vector<float>& weights, float roll01);

// Seconds since the epoch (tests replace the clock).
double nowSeconds();
void setClock(std::function<double()> clock);

class PrizeWheel : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PrizeWheel";
  static inline PrizeWheel* instance = nullptr;

  static std::function<void(int)>& payCoins();
  static std::function<int()>& coinBalance();
  static std::function<void()>& requestSpinVideo();

  std::vector<int> values{100, 250, 500, 1000, 200, 2000, 50, 5000};
  std::vector<float> weights{20, 15, 12, 6, 20, 3, 22, 2};
  float freeTurnPeriodSeconds = 86400;
  // A video pays for a turn when no free turn is open.
  bool paidTurnsEnabled = true;
  float spinSeconds = 4;
  engine::GameObject* wheel = nullptr;  // the wheel's disc
  engine::Text* resultText = nullptr;   // "+{0}"
  engine::Text* balanceText = nullptr;
  engine::Text* freeTurnText = nullptr;
  engine::Button* backButton = nullptr;
  engine::Button* freeSpinButton = nullptr;
  engine::Button* videoSpinButton = nullptr;
  // Sector labels, drawn round the wheel.
  std::vector<engine::Text*> sectorTexts;
  // The sectors' boxes: laid round the wheel's centre at `radius`, turning with the spin (the
  // UI draws rectangles upright, so the wheel turns by moving its sectors).
  std::vector<engine::RectTransform*> sectorRects;
  float radius = 190;

  bool spinning = false;
  int lastSector = -1;
  int lastWin = 0;
  float angle = 0;

  PrizeWheel();
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  bool freeTurnOpen() const;
  // The free turn, when one is open.
  void FreeSpin();
  // Asks for the video whose reward spins the wheel.
  void WatchVideoToSpin();
  // The video's grant: stores "firstSpin" = 1, locks the back button, and spins (a free turn
  // when one is open, else a paid one when paid turns are enabled).
  void SpinFromVideo();
  void Refresh();

  static void reflect(engine::TypeBuilder<PrizeWheel>& t);

 private:
  void spin(bool free);
  void landed(int sector);
  void place();
};

}  // namespace prize_wheel
