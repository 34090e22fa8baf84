#include "game/core/coins.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/core/keys.h"
#include "platform/base/log.h"
#include "platform/engine/prefs.h"

namespace coins {

int saturatingAdd(int balance, int amount) {
  const std::int64_t sum = static_cast<std::int64_t>(balance) + amount;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

int grant(const std::string& key, int amount, const char* who) {
  const int balance = engine::PreferenceStore::GetInt(key, keys::defaults::kCoins);
  const int stored = saturatingAdd(balance, amount);
  // A wrapped balance would turn a rich player's coins negative; holding at the limit loses
  // only what does not fit.
  if (static_cast<std::int64_t>(stored) != static_cast<std::int64_t>(balance) + amount)
    engine::log::warning(std::string(who) + ": coin balance held at " + std::to_string(stored) +
                         " instead of " +
                         std::to_string(static_cast<std::int64_t>(balance) + amount));
  engine::PreferenceStore::SetInt(key, stored);
  return stored;
}

}  // namespace coins
