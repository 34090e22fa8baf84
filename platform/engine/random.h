// Seedable pseudo-random numbers: the engine's shared generator and separate ones.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x7475'6b74'756bULL) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  // Uniform in [lo, hi], both ends included.
  float range(float lo, float hi);
  // Uniform whole number in [lo, hi) (hi excluded); lo when hi <= lo.
  int rangeInt(int lo, int hi);
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
