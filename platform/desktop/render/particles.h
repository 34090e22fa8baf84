// What the particle systems of the scene look like: each ParticleSystem's emission (rate over
// time, bursts, lifetime, start speed and size, the speed multiplier) simulated on the CPU in
// world space, for the renderer to draw as camera-facing quads.
//
// The simulation draws its own random numbers, never the engine's, so that a windowed session
// makes the same game as a headless one. It runs on game time: a paused game freezes its smoke.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"

namespace engine {
class Engine;
class ParticleSystem;
}  // namespace engine

namespace desktop {

struct Particle {
  engine::Vec3 position;
  engine::Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 0.2f;
  engine::Color color;
};

// What one particle looks like now: it grows by half over its life and fades out.
struct ParticleLook {
  engine::Vec3 position;
  float size;
  engine::Color color;
};
ParticleLook lookOf(const Particle& p);

class ParticleField {
 public:
  // At most this many live particles per system (a runaway rate must not eat the frame).
  static constexpr std::size_t kMaxPerSystem = 2000;

  // Advances every shown system of `engine` by `dt` seconds of game time; systems that are gone
  // or hidden lose their particles.
  void update(engine::Engine& engine, float dt);
  // One system on its own (tests): the emitter sits at `position` facing `forward`.
  void step(const engine::ParticleSystem& ps, engine::Vec3 position, engine::Vec3 forward,
            float dt);

  const std::vector<Particle>& particlesOf(const engine::ParticleSystem* ps) const;
  // Every live particle, for drawing.
  template <class F>
  void forEach(F&& f) const {
    for (auto& [ps, em] : emitters_)
      for (const Particle& p : em.particles) f(p);
  }
  std::size_t count() const;
  void clear() { emitters_.clear(); }

 private:
  struct Emitter {
    std::vector<Particle> particles;
    double lastPlayTime = -1;
    float carry = 0;  // fractional particles owed by the rate
    bool seen = false;
  };
  void emit(Emitter& em, const engine::ParticleSystem& ps, engine::Vec3 position,
            engine::Vec3 forward);
  float random01();

  std::unordered_map<const engine::ParticleSystem*, Emitter> emitters_;
  std::uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace desktop
