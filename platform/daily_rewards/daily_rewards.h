// Daily rewards: a seven-day calendar of coin amounts, claimed once per calendar day of the
// device clock, and a grant that moves the calendar's date one day on (for a rewarded video).
//
// The calendar state is kept in the preference store:
//   "DailyRewardLastClaimDay"  the calendar day of the last claim (days since 1970-01-01, local)
//   "DailyRewardNext"          the calendar slot the next claim pays (0..6)
//   "DailyRewardDayOffset"     days added by advance-day grants
//   "DailyRewardLatestDay"     the latest calendar day seen, so a clock set backwards never
//                              opens a second claim on a day that was already claimed
//
// The panel component pays through `payCoins` and asks for the advance-day video through
// `requestAdvanceVideo`, which the game sets (this package knows nothing of the game).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace daily_rewards {

inline constexpr std::array<int, 7> kDefaultAmounts = {100, 200, 300, 500, 800, 1200, 2000};

struct State {
  int lastClaimDay = -1;  // none yet
  int next = 0;
  int dayOffset = 0;
  int latestDay = -1;
};

// The calendar's rules, without storage or clock.
class Calendar {
 public:
  // The calendar's date for a device day: the device day plus the advance grants, but never
  // before the latest day already seen.
  static int today(const State& s, int deviceDay);
  static bool canClaim(const State& s, int deviceDay);
  // Pays the due slot: returns the amount (0 when no claim is open) and moves the state on.
  static int claim(State& s, int deviceDay, const std::array<int, 7>& amounts);
  // One day on.
  static void advance(State& s, int deviceDay);
};

State load();
void save(const State& s);

// The device's calendar day in local time (days since 1970-01-01). Tests replace the clock.
int deviceDay();
void setClock(std::function<int()> clock);

class DailyRewards : public engine::Component {
 public:
  static constexpr const char* kTypeName = "DailyRewards";
  static inline DailyRewards* instance = nullptr;

  // Set by the game: pay coins, and ask for the advance-day video.
  static std::function<void(int)>& payCoins();
  static std::function<void()>& requestAdvanceVideo();

  std::vector<int> amounts{kDefaultAmounts.begin(), kDefaultAmounts.end()};
  // Day i's box: its amount text ("DAY 3\n300") and its tick when claimed.
  std::vector<engine::Text*> dayTexts;
  std::vector<engine::GameObject*> dayClaimed;
  std::vector<engine::GameObject*> dayToday;
  engine::Text* statusText = nullptr;
  engine::Button* claimButton = nullptr;

  DailyRewards();
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  // Claims today's reward, if it is open.
  void Claim();
  // Asks for a video whose reward moves the calendar one day on.
  void RequestAdvanceDay();
  // The grant of that video.
  void AdvanceDay();
  void Refresh();
  bool claimOpen() const;

  static void reflect(engine::TypeBuilder<DailyRewards>& t);

 private:
  std::array<int, 7> table() const;
};

}  // namespace daily_rewards
