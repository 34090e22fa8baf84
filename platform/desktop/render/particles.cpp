/*
 * Keeps one emitter per particle system, keyed by its address, and moves its particles forward by
 * explicit time steps. update() marks each emitter unseen, runs step() for the active systems,
 * then drops the emitters left unmarked. step() spawns through emit() first, then moves and ages
 * the particles, so new ones already travel during the step that made them. Drawing code reads the
 * result and derives size and fade from lookOf().
 */
#include "platform/desktop/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace desktop {

using engine::Vec3;

ParticleLook lookOf(const Particle& p) {
  // A lifetime of zero or less counts as fully aged, which avoids the division. At t = 0.75 the
  // alpha is halved and the size is 1.375 times the start size.
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  engine::Color c = p.color;
  // Full strength for the first half of its life, then gone by the end.
  c.a *= t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
  return {p.position, p.size * (1.0f + 0.5f * t), c};
}

float ParticleField::random01() {
  // xorshift64*: cheap and ours alone.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleField::emit(Emitter& em, const engine::ParticleSystem& ps, Vec3 position,
                         Vec3 forward) {
  if (em.particles.size() >= kMaxPerSystem) return;
  // A 25-degree cone round the emitter's forward axis.
  Vec3 f = forward.normalized();
  if (f.length() < 0.5f) f = {0, 1, 0};
  Vec3 side = std::fabs(f.y) < 0.9f ? cross(f, Vec3{0, 1, 0}).normalized() : Vec3{1, 0, 0};
  Vec3 up = cross(side, f);
  float a = random01() * 2 * engine::kPi;
  // The square root spreads directions evenly over the cone's disc; without it they would crowd
  // the axis.
  float spread = std::tan(25.0f * engine::kDeg2Rad) * std::sqrt(random01());
  Vec3 dir = (f + side * (std::cos(a) * spread) + up * (std::sin(a) * spread)).normalized();
  Particle p;
  p.position = position;
  p.velocity = dir * ps.startSpeed;
  p.lifetime = std::max(0.01f, ps.startLifetime);
  p.size = std::max(0.0f, ps.startSize);
  p.color = ps.startColor;
  em.particles.push_back(p);
}

void ParticleField::step(const engine::ParticleSystem& ps, Vec3 position, Vec3 forward, float dt) {
  Emitter& em = emitters_[&ps];
  em.seen = true;
  if (dt < 0 || !std::isfinite(dt)) dt = 0;
  double pt = ps.playTime();
  bool playing = ps.isPlaying();
  // Started again (shown again, or Play()): the burst goes off once per start.
  if (pt >= 0 && (em.lastPlayTime < 0 || pt < em.lastPlayTime)) {
    for (int i = 0; i < ps.burstCount; ++i) emit(em, ps, position, forward);
    em.carry = 0;
  }
  // Stored even when negative, so the next non-negative play time counts as a new start.
  em.lastPlayTime = pt;
  bool emitting = playing && (ps.looping || pt < ps.duration);
  if (emitting && ps.rateOverTime > 0 && std::isfinite(ps.rateOverTime)) {
    // At a rate of 30 and dt of 1/60 this adds 0.5, giving one particle every second step.
    em.carry += ps.rateOverTime * dt;
    // Never more than the cap can take: a runaway rate must not spin here either.
    float room = static_cast<float>(kMaxPerSystem - std::min(kMaxPerSystem, em.particles.size()));
    int n = static_cast<int>(std::min(em.carry, room));
    // With 5.5 owed and room for 2, the 3.5 left is cut to 1, so a full system builds up no
    // backlog to release later.
    em.carry = std::min(em.carry - static_cast<float>(n), 1.0f);
    for (int i = 0; i < n; ++i) emit(em, ps, position, forward);
  }
  float speed = std::isfinite(ps.speedMultiplier) ? ps.speedMultiplier : 1.0f;
  for (Particle& p : em.particles) {
    p.position += p.velocity * (speed * dt);
    p.age += dt;
  }
  std::erase_if(em.particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleField::update(engine::Engine& engine, float dt) {
  for (auto& [ps, em] : emitters_) em.seen = false;
  engine.forEachOfType<engine::ParticleSystem>([&](engine::ParticleSystem* ps) {
    if (!ps->isActiveAndEnabled()) return;
    const engine::Transform& t = ps->transform();
    step(*ps, t.position(), t.forward(), dt);
  });
  // Uses the key only as an address, so a destroyed system is never dereferenced.
  std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });
}

const std::vector<Particle>& ParticleField::particlesOf(const engine::ParticleSystem* ps) const {
  static const std::vector<Particle> kNone;
  auto it = emitters_.find(ps);
  return it == emitters_.end() ? kNone : it->second.particles;
}

std::size_t ParticleField::count() const {
  std::size_t n = 0;
  for (auto& [ps, em] : emitters_) n += em.particles.size();
  return n;
}

}  // namespace desktop
