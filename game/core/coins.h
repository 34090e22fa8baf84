// Coin grants. "Coins" is a 32-bit int in the store: every grant adds through here, so a balance
// near the limit is held at it instead of wrapping round to a large negative number.
#pragma once

#include <string>

namespace coins {

// balance + amount, held within the 32-bit range.
int saturatingAdd(int balance, int amount);

// Reads `key` (default 0), adds `amount` held within the 32-bit range, writes the sum and returns
// it. A sum that had to be held is logged, naming `who`.
int grant(const std::string& key, int amount, const char* who);

}  // namespace coins
