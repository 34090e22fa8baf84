/*
 * Turns draws from one seeded generator into ranged floats and ints, so results depend on the seed
 * and the order of calls.
 */
#include "platform/engine/random.h"

namespace engine {

float Random::range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // 24 random bits over [0, 2^24] inclusive gives both ends.
  std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
  float t = static_cast<float>(d(gen_)) / static_cast<float>(1u << 24);
  return lo + (hi - lo) * t;
}

int Random::rangeInt(int lo, int hi) {
  if (hi <= lo) return lo;
  // The distribution includes both ends, hence hi - 1: (0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(gen_);
}

}  // namespace engine
