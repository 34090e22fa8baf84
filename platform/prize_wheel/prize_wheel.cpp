/*
 * Draws a winning sector by weight, turns the wheel to it and pays its value once the turn ends.
 * FreeSpin() and SpinFromVideo() both lead to spin(), which fixes the result before the animation
 * starts; the tween then moves `angle` through place(), and its completion calls landed(). The
 * `spinning` flag holds off further turns in between, and Refresh() brings buttons and texts back
 * in line with the saved state. The game's hooks and the clock are static, so all wheels share
 * them.
 */
#include "platform/prize_wheel/prize_wheel.h"

#include <chrono>
#include <cmath>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"

namespace prize_wheel {

using engine::PreferenceStore;

int pickSector(const std::vector<float>& weights, float roll01) {
  double total = 0;
  for (float w : weights)
    if (w > 0) total += w;
  // Covers an empty list as well as one without a positive weight.
  if (!(total > 0)) return -1;
  // Written as a negation so that NaN also becomes 0; a roll of 1 or more is pulled down to the
  // largest float below 1.
  if (!(roll01 >= 0)) roll01 = 0;
  if (roll01 >= 1) roll01 = std::nextafter(1.0f, 0.0f);
  // With the default weights (total 100), a roll of 0.4 gives a target of 40; the running sums 20,
  // 35, 47 pass it at index 2.
  double target = roll01 * total, acc = 0;
  int last = -1;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (!(weights[i] > 0)) continue;
    acc += weights[i];
    last = static_cast<int>(i);
    if (target < acc) return last;
  }
  // Reached if rounding leaves the target at or above the final sum; the last sector with a
  // positive weight then wins.
  return last;
}

namespace {
std::function<double()>& clock() {
  static std::function<double()> c;
  return c;
}
constexpr const char* kLastFreeTurn = "WheelLastFreeTurn";
}  // namespace

void setClock(std::function<double()> c) {
  clock() = std::move(c);
}

double nowSeconds() {
  // Setting an empty function through setClock() brings the system clock back.
  if (clock()) return clock()();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::function<void(int)>& PrizeWheel::payCoins() {
  static std::function<void(int)> f;
  return f;
}
std::function<int()>& PrizeWheel::coinBalance() {
  static std::function<int()> f;
  return f;
}
std::function<void()>& PrizeWheel::requestSpinVideo() {
  static std::function<void()> f;
  return f;
}

PrizeWheel::PrizeWheel() {
  setHooks(0);
}

void PrizeWheel::Awake() {
  instance = this;
}

void PrizeWheel::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void PrizeWheel::OnEnable() {
  Refresh();
}

bool PrizeWheel::freeTurnOpen() const {
  // The stored value is in whole minutes, rounded down. With the default period, a turn stored at
  // minute 1000 opens the next at minute 2440.
  int last = PreferenceStore::GetInt(kLastFreeTurn, -1);
  if (last < 0) return true;
  double minutes = nowSeconds() / 60.0;
  // A clock set back before the last free turn does not open another one.
  return minutes - last >= freeTurnPeriodSeconds / 60.0;
}

void PrizeWheel::FreeSpin() {
  if (spinning) return;
  if (!freeTurnOpen()) {
    engine::log::info("prize wheel: no free turn open yet");
    // The button may have been left enabled from an earlier state, so it and the countdown are
    // brought up to date.
    Refresh();
    return;
  }
  spin(true);
}

void PrizeWheel::WatchVideoToSpin() {
  if (spinning) return;
  if (requestSpinVideo()) requestSpinVideo()();
}

void PrizeWheel::SpinFromVideo() {
  PreferenceStore::SetInt("firstSpin", 1);
  if (backButton) backButton->interactable = false;
  // The back button stays locked here because landed() unlocks it when the running spin ends.
  if (spinning) return;
  // An open free turn is used up first, even though a video was watched; a paid turn leaves the
  // free-turn time untouched.
  bool free = freeTurnOpen();
  if (free || paidTurnsEnabled) {
    spin(free);
  } else if (backButton) {
    backButton->interactable = true;
  }
}

void PrizeWheel::spin(bool free) {
  float roll = engine().random().value();
  int sector = pickSector(weights, roll);
  if (sector < 0 || values.empty()) {
    engine::log::warning("prize wheel: no sector can win (check the weights)");
    return;
  }
  // Saved before the animation, so the free turn counts as used from the start of the spin and not
  // from its landing.
  if (free) PreferenceStore::SetInt(kLastFreeTurn, static_cast<int>(nowSeconds() / 60.0));
  spinning = true;
  lastSector = sector;
  if (backButton) backButton->interactable = false;
  if (freeSpinButton) freeSpinButton->interactable = false;
  if (videoSpinButton) videoSpinButton->interactable = false;
  if (resultText) resultText->text = "";
  if (freeTurnText && free) freeTurnText->text = "";
  const int n = static_cast<int>(values.size());
  // The stop angle counts slices by `values`, while place() counts them by `sectorRects`; both
  // lists need the same length for the drawn sector to stop at the top.
  const float slice = 360.0f / static_cast<float>(n);
  // Sector i sits at i x slice clockwise from the pointer at the top; five whole turns first.
  float base = std::floor(angle / 360.0f) * 360.0f;
  // With 8 values, sector 3 and an angle of 90, the end is 0 + 1800 + 135 = 1935. The angle is not
  // wrapped afterwards; rounding it down to whole turns gives the next spin a base of 1800.
  float end = base + 5 * 360.0f + static_cast<float>(sector) * slice;
  std::weak_ptr<void> alive = lifeToken();
  engine::tw::value(
      *this, [this] { return angle; },
      [this](float a) {
        angle = a;
        place();
      },
      end, spinSeconds)
      .ease(tween::Ease::OutCubic)
      .onComplete([this, alive, sector] {
        // The token expires with the component, so a completion that arrives later does not call
        // into a destroyed wheel.
        if (!alive.expired()) landed(sector);
      });
}

void PrizeWheel::place() {
  const std::size_t n = sectorRects.size();
  if (n == 0) return;
  const float slice = 360.0f / static_cast<float>(n);
  for (std::size_t i = 0; i < n; ++i) {
    // An empty entry still takes up its slice, so the other sectors keep their places.
    if (!sectorRects[i]) continue;
    // Sector i starts i slices clockwise of the pointer (top); the wheel turns clockwise.
    float deg = 90.0f - static_cast<float>(i) * slice + angle;
    float rad = deg * 3.14159265f / 180.0f;
    // When the angle is i slices plus whole turns, deg is 90 plus whole turns and the sector sits
    // at {0, radius}: sector 3 of 8 at 1935 gives 90 - 135 + 1935 = 1890, five turns and 90.
    sectorRects[i]->anchoredPosition = {std::cos(rad) * radius, std::sin(rad) * radius};
  }
}

void PrizeWheel::landed(int sector) {
  // Cleared before Refresh(), which would otherwise keep both spin buttons disabled.
  spinning = false;
  // `weights` may be longer than `values`; a sector without a value wins 0.
  int amount = sector < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(sector)] : 0;
  lastWin = amount;
  // Paid before Refresh() so that the balance is read after the payment.
  if (payCoins()) payCoins()(amount);
  if (resultText) resultText->text = "+" + std::to_string(amount);
  if (backButton) backButton->interactable = true;
  Refresh();
}

void PrizeWheel::Refresh() {
  int balance = coinBalance() ? coinBalance()() : PreferenceStore::GetInt("Coins", 0);
  if (balanceText) balanceText->text = std::to_string(balance);
  bool open = freeTurnOpen();
  if (freeSpinButton) freeSpinButton->interactable = open && !spinning;
  if (videoSpinButton) videoSpinButton->interactable = !spinning;
  if (freeTurnText) {
    if (open) {
      freeTurnText->text = "FREE SPIN READY";
    } else {
      int last = PreferenceStore::GetInt(kLastFreeTurn, -1);
      double left = freeTurnPeriodSeconds - (nowSeconds() - last * 60.0);
      // The last minute shows as 1m, not 0m. Ten minutes after a turn with the default period,
      // 85800 seconds are left, shown as 23h 50m.
      if (left < 60) left = 60;
      int h = static_cast<int>(left / 3600), m = static_cast<int>(std::fmod(left, 3600) / 60);
      freeTurnText->text = "NEXT FREE SPIN IN " + std::to_string(h) + "h " + std::to_string(m) + "m";
    }
  }
  for (std::size_t i = 0; i < sectorTexts.size() && i < values.size(); ++i)
    if (sectorTexts[i]) sectorTexts[i]->text = std::to_string(values[i]);
  // Lays the sectors out at the current angle, so they are in place on enabling, before a first
  // spin.
  place();
}

void PrizeWheel::reflect(engine::TypeBuilder<PrizeWheel>& t) {
  using W = PrizeWheel;
  t.field("values", &W::values)
      .field("weights", &W::weights)
      .field("freeTurnPeriodSeconds", &W::freeTurnPeriodSeconds)
      .field("paidTurnsEnabled", &W::paidTurnsEnabled)
      .field("spinSeconds", &W::spinSeconds)
      .field("wheel", &W::wheel)
      .field("resultText", &W::resultText)
      .field("balanceText", &W::balanceText)
      .field("freeTurnText", &W::freeTurnText)
      .field("backButton", &W::backButton)
      .field("freeSpinButton", &W::freeSpinButton)
      .field("videoSpinButton", &W::videoSpinButton)
      .field("sectorTexts", &W::sectorTexts)
      .field("sectorRects", &W::sectorRects)
      .field("radius", &W::radius)
      .field("spinning", &W::spinning)
      .field("lastSector", &W::lastSector)
      .field("lastWin", &W::lastWin)
      .field("angle", &W::angle)
      .op("FreeSpin", &W::FreeSpin)
      .op("WatchVideoToSpin", &W::WatchVideoToSpin)
      .op("SpinFromVideo", &W::SpinFromVideo)
      .op("Refresh", &W::Refresh);
}

static engine::TypeRegistrar<PrizeWheel> regPrizeWheel("PrizeWheel", &PrizeWheel::reflect);

}  // namespace prize_wheel
