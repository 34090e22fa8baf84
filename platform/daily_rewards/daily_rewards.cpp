/*
 * Runs a seven-slot reward calendar and the panel that shows it. Calendar holds the date rules,
 * load() and save() carry its State through the preference store, and the component ties both to
 * the widgets. The component keeps no copy of the state: claiming and advancing each load it,
 * change it through Calendar, save it and redraw with Refresh(). Day numbers come from
 * deviceDay(), which a replacement clock can override.
 */
#include "platform/daily_rewards/daily_rewards.h"

#include <ctime>

#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"

namespace daily_rewards {

using engine::PreferenceStore;

// With device day 100, offset 1 and latestDay 103, the sum 101 lies in the past, so the calendar
// stays at 103.
int Calendar::today(const State& s, int deviceDay) {
  int t = deviceDay + s.dayOffset;
  return t < s.latestDay ? s.latestDay : t;
}

// Strictly later, so a day pays once; the initial lastClaimDay of -1 leaves day 0 and later open.
bool Calendar::canClaim(const State& s, int deviceDay) {
  return today(s, deviceDay) > s.lastClaimDay;
}

int Calendar::claim(State& s, int deviceDay, const std::array<int, 7>& amounts) {
  if (!canClaim(s, deviceDay)) return 0;
  int t = today(s, deviceDay);
  // The double modulo brings a stored value outside 0..6 into range, negatives included: -1
  // becomes 6.
  int slot = ((s.next % 7) + 7) % 7;
  int amount = amounts[static_cast<std::size_t>(slot)];
  s.lastClaimDay = t;
  // today() never returns less than latestDay, so this can only hold or raise it.
  s.latestDay = t;
  s.next = (slot + 1) % 7;
  return amount;
}

void Calendar::advance(State& s, int deviceDay) {
  // Any gap left by a clock set back goes into the offset. With device day 98, offset 0 and
  // latestDay 100, t is 100, the offset becomes 3, and today() then gives 101.
  int t = today(s, deviceDay);
  // Moves the calendar's date to the day after the one it shows now.
  s.dayOffset += t + 1 - (deviceDay + s.dayOffset);
  s.latestDay = t + 1;
}

State load() {
  State s;
  // The fallbacks match State's own defaults, so an empty store behaves like a new calendar.
  s.lastClaimDay = PreferenceStore::GetInt("DailyRewardLastClaimDay", -1);
  s.next = PreferenceStore::GetInt("DailyRewardNext", 0);
  s.dayOffset = PreferenceStore::GetInt("DailyRewardDayOffset", 0);
  s.latestDay = PreferenceStore::GetInt("DailyRewardLatestDay", -1);
  return s;
}

void save(const State& s) {
  PreferenceStore::SetInt("DailyRewardLastClaimDay", s.lastClaimDay);
  PreferenceStore::SetInt("DailyRewardNext", s.next);
  PreferenceStore::SetInt("DailyRewardDayOffset", s.dayOffset);
  PreferenceStore::SetInt("DailyRewardLatestDay", s.latestDay);
}

namespace {
std::function<int()>& clock() {
  static std::function<int()> c;
  return c;
}
}  // namespace

void setClock(std::function<int()> c) {
  clock() = std::move(c);
}

int deviceDay() {
  // Setting an empty function brings the system clock back.
  if (clock()) return clock()();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Days since the epoch of the local calendar date (timegm of the local fields).
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  // timegm reads the local fields as if they were UTC, so the day changes at local midnight: 2
  // January 1970 at noon is 129600 seconds, day 1.
  return static_cast<int>(timegm(&local) / 86400);
}

std::function<void(int)>& DailyRewards::payCoins() {
  static std::function<void(int)> f;
  return f;
}
std::function<void()>& DailyRewards::requestAdvanceVideo() {
  static std::function<void()> f;
  return f;
}

DailyRewards::DailyRewards() {
  setHooks(0);
}

void DailyRewards::Awake() {
  instance = this;
}

void DailyRewards::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void DailyRewards::OnEnable() {
  Refresh();
}

std::array<int, 7> DailyRewards::table() const {
  std::array<int, 7> t = kDefaultAmounts;
  // Slots missing from `amounts` keep their defaults, negatives pay 0 and extras are ignored: {50,
  // -5} gives 50, 0, 300, 500 and so on.
  for (std::size_t i = 0; i < 7 && i < amounts.size(); ++i) t[i] = amounts[i] < 0 ? 0 : amounts[i];
  return t;
}

bool DailyRewards::claimOpen() const {
  return Calendar::canClaim(load(), deviceDay());
}

void DailyRewards::Claim() {
  State s = load();
  int amount = Calendar::claim(s, deviceDay(), table());
  // An amount of 0 can also come from a slot set to 0. Checking the stored state again tells the
  // two apart, so a zero slot still counts as claimed and the calendar moves on.
  if (amount <= 0 && !Calendar::canClaim(load(), deviceDay())) {
    engine::log::info("daily rewards: today's reward was already claimed");
    Refresh();
    return;
  }
  // Saved before paying, so a callback that reads the calendar or claims again finds the day
  // already taken.
  save(s);
  if (payCoins()) payCoins()(amount);
  Refresh();
}

void DailyRewards::RequestAdvanceDay() {
  // Only asks; the date stays put until AdvanceDay() is called.
  if (requestAdvanceVideo()) requestAdvanceVideo()();
}

void DailyRewards::AdvanceDay() {
  State s = load();
  Calendar::advance(s, deviceDay());
  save(s);
  Refresh();
}

void DailyRewards::Refresh() {
  State s = load();
  std::array<int, 7> t = table();
  bool open = Calendar::canClaim(s, deviceDay());
  int due = ((s.next % 7) + 7) % 7;
  for (std::size_t i = 0; i < 7; ++i) {
    int idx = static_cast<int>(i);
    if (i < dayTexts.size() && dayTexts[i])
      dayTexts[i]->text = "DAY " + std::to_string(i + 1) + "\n" + std::to_string(t[i]);
    // Claimed this round: the slots before the due one.
    if (i < dayClaimed.size() && dayClaimed[i]) dayClaimed[i]->setActive(idx < due);
    // With next at 2, slots 0 and 1 show as claimed and slot 2 is marked while a claim is open.
    // Claiming the last slot wraps next to 0, which clears all the ticks.
    if (i < dayToday.size() && dayToday[i]) dayToday[i]->setActive(idx == due && open);
  }
  if (claimButton) claimButton->interactable = open;
  if (statusText) {
    // After a claim, `due` already points at the following slot, so the waiting text names the
    // next reward.
    statusText->text = open ? "DAY " + std::to_string(due + 1) + ": CLAIM " +
                                  std::to_string(t[static_cast<std::size_t>(due)]) + " COINS"
                            : "COME BACK TOMORROW FOR DAY " + std::to_string(due + 1);
  }
}

void DailyRewards::reflect(engine::TypeBuilder<DailyRewards>& t) {
  t.field("amounts", &DailyRewards::amounts)
      .field("dayTexts", &DailyRewards::dayTexts)
      .field("dayClaimed", &DailyRewards::dayClaimed)
      .field("dayToday", &DailyRewards::dayToday)
      .field("statusText", &DailyRewards::statusText)
      .field("claimButton", &DailyRewards::claimButton)
      .op("Claim", &DailyRewards::Claim)
      .op("RequestAdvanceDay", &DailyRewards::RequestAdvanceDay)
      .op("AdvanceDay", &DailyRewards::AdvanceDay)
      .op("Refresh", &DailyRewards::Refresh);
}

static engine::TypeRegistrar<DailyRewards> regDailyRewards("DailyRewards", &DailyRewards::reflect);

}  // namespace daily_rewards
