// Tweens, sequences and delayed calls, driven by one TweenManager that the engine owns.
//
// Clock: the engine calls setTime() at the start of every frame with its absolute game and
// real clocks, and update() once per frame after the components' per-frame work. Game time
// stands still while the time scale is 0, so ordinary tweens freeze in pause; a tween set to
// ignore the time scale, and every delayed call by default, runs on real time instead.
//
// A tween made at game time T with delay d and duration D reads its start value through the
// getter in the first update at or after T + d, and finishes in the first update at or after
// T + d + D (with 1e-6 s of slack for clock rounding): the exact end value, which was fixed
// when the tween was made, is written and then its completion callback runs.
//
// Handles (Tween, Sequence) are small ids. They stay safe to keep and call after the tween
// has ended, when every call does nothing; they must not outlive the manager.
//
// Order: update() visits tweens and sequences in creation order; a sequence drives its own
// tweens at its place in that order, in the order they were added, and a tween's completion
// runs before that of the sequence containing it. Callbacks may create and kill tweens
// freely; tweens created during update() first move in the next update().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/function.h"

namespace tween {

class TweenManager;

// Handle to one tween or delayed call. Setters chain and return a copy of the handle.
class Tween {
 public:
  Tween() = default;

  Tween ease(Ease e) const;
  // Seconds before the tween starts. Ignored (with a warning) once it has started.
  Tween delay(float seconds) const;
  // Run on real time rather than game time. Ignored once started, and inside a sequence
  // (the sequence's clock drives its tweens).
  Tween ignoreTimeScale(bool on = true) const;
  // Runs after the end value has been written. Replaces an earlier callback; for a delayed
  // call this replaces the call itself.
  Tween onComplete(Function<void()> fn) const;
  // Ties the tween to an object: once `alive` has expired the tween ends quietly, without
  // touching its setter or running its callback. `owner` lets TweenManager::killOwner()
  // find every tween of that object.
  Tween link(std::weak_ptr<void> alive, std::uint64_t owner) const;
  // Ends the tween now. With `complete` the end value is written and the callback runs.
  void kill(bool complete = false) const;
  bool isActive() const;

  bool operator==(const Tween&) const = default;

 private:
  friend class TweenManager;
  friend class Sequence;
  Tween(TweenManager* m, std::uint32_t slot, std::uint32_t gen)
      : manager_(m), slot_(slot), gen_(gen) {}
  TweenManager* manager_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t gen_ = 0;
};

// Handle to a timeline of tweens, intervals and callbacks. Items can be added until the
// sequence starts (its first update); after that additions are refused with a warning.
class Sequence {
 public:
  Sequence() = default;

  // Places the tween after everything added so far. The tween must not have started yet;
  // from now on the sequence drives it: its delay counts from its slot, and its start value
  // is read when its slot begins.
  Sequence append(Tween t) const;
  // Places the tween beside the last item added (same start time).
  Sequence join(Tween t) const;
  Sequence appendInterval(float seconds) const;
  Sequence appendCallback(Function<void()> fn) const;
  Sequence onComplete(Function<void()> fn) const;
  Sequence link(std::weak_ptr<void> alive, std::uint64_t owner) const;
  Sequence ignoreTimeScale(bool on = true) const;
  // Ends the sequence and its tweens. With `complete`, every item not yet finished is
  // finished in order (end values written, callbacks run), then the sequence's own callback.
  void kill(bool complete = false) const;
  bool isActive() const;

  bool operator==(const Sequence&) const = default;

 private:
  friend class TweenManager;
  Sequence(TweenManager* m, std::uint32_t slot, std::uint32_t gen)
      : manager_(m), slot_(slot), gen_(gen) {}
  TweenManager* manager_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t gen_ = 0;
};

// The kinds of value a tween can move.
template <class V>
concept TweenValue = std::is_arithmetic_v<V> || std::is_same_v<V, engine::Vec3> ||
    std::is_same_v<V, engine::Color> || std::is_same_v<V, engine::Quat>;

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Absolute clocks, in seconds, at the start of the frame.
  void setTime(double gameTime, double realTime);
  double gameTime() const { return game_; }
  double realTime() const { return real_; }

  // Moves every live tween to the current times and runs the completions.
  void update();

  // Tweens a value from whatever `get` returns when the tween starts to `end` over
  // `duration` seconds, writing each step through `set`. Floats, Vec3 and Color move
  // component by component; Quat turns by slerp the shortest way round.
  template <class G, class S, TweenValue V>
  Tween to(G&& get, S&& set, V end, float duration);

  // Calls `fn` after `seconds`. The game makes these on real time, hence the default.
  Tween delayedCall(float seconds, Function<void()> fn, bool ignoreTimeScale = true);

  Sequence sequence();

  // Ends quietly every tween and sequence linked with this owner. Returns how many.
  int killOwner(std::uint64_t owner);
  // Ends everything quietly.
  void killAll();
  // Live tweens, delayed calls and sequences (a tween inside a sequence counts too).
  int activeCount() const { return live_; }
  // Tween records allocated so far, in use or free. The pool only grows to the most tweens
  // alive at once; it is here for diagnostics and the benchmark.
  std::size_t poolCapacity() const { return capacity_; }

 private:
  friend class Tween;
  friend class Sequence;

  enum class Kind : std::uint8_t { Float, Vec3, Color, Quat, Call, Interval, Sequence };
  enum class State : std::uint8_t { Free, Live, Dead };
  enum class Place : std::uint8_t { None, Append, Join };
  struct Record;
  using Getter = Function<void(float*)>;
  using Setter = Function<void(const float*)>;

  static constexpr std::uint32_t kNone = 0xffffffffu;
  static constexpr std::uint32_t kBlockBits = 8;
  static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;

  Tween addValue(Kind kind, Getter get, Setter set, const float* end, int components,
                 float duration);
  template <class F>
  static bool isNull(const F& f) {
    if constexpr (requires { f == nullptr; }) {
      return f == nullptr;
    } else {
      return false;
    }
  }
  static void warnNullCallable();

  Record& rec(std::uint32_t i);
  Record* find(std::uint32_t slot, std::uint32_t gen);
  std::uint32_t allocate(Kind kind, bool topLevel, bool counted);
  void pushTop(std::uint32_t i);
  void unlinkTop(std::uint32_t i);
  void release(std::uint32_t i);
  void finish(Record& r);
  void endQuietly(std::uint32_t i);
  void complete(std::uint32_t i);
  void killRecord(std::uint32_t i, bool complete);
  void sweepIfIdle(std::uint32_t i);
  void sweepDeadIfIdle();
  void replaceCallback(Record& r, Function<void()> fn);
  bool linkExpired(const Record& r) const;
  bool sequenceLocked(const Record& r) const;
  void layout(Record& seq);
  void advanceTop(std::uint32_t i);
  void advanceTween(std::uint32_t i, double elapsed);
  void advanceSequence(std::uint32_t i, double elapsed);
  void apply(Record& r, float eased);
  void addToSequence(std::uint32_t seq, std::uint32_t gen, Tween t, Place place);
  std::uint32_t addSequenceItem(std::uint32_t seq, std::uint32_t gen, Kind kind, float seconds);

  // Records live in fixed blocks so that references stay valid while callbacks create
  // tweens; freed records are reused through a free list.
  std::vector<std::unique_ptr<Record[]>> blocks_;
  std::uint32_t capacity_ = 0;
  std::uint32_t freeHead_ = kNone;
  std::uint32_t head_ = kNone, tail_ = kNone;  // top-level records in creation order
  std::uint64_t nextSerial_ = 0;
  std::uint64_t updateLimit_ = 0;  // records with a serial at or past this are new this update
  bool inUpdate_ = false;
  int busy_ = 0;  // > 0 while update() or a user callable runs: no record may be freed
  int live_ = 0;
  double game_ = 0, real_ = 0;
};

template <class G, class S, TweenValue V>
Tween TweenManager::to(G&& get, S&& set, V end, float duration) {
  using GD = std::decay_t<G>;
  using SD = std::decay_t<S>;
  if (isNull(get) || isNull(set)) {
    warnNullCallable();
    return {};
  }
  if constexpr (std::is_arithmetic_v<V>) {
    static_assert(std::is_invocable_r_v<float, GD&>, "a float tween needs a float() getter");
    static_assert(std::is_invocable_v<SD&, float>, "a float tween needs a void(float) setter");
    const float e[4] = {static_cast<float>(end), 0, 0, 0};
    return addValue(
        Kind::Float,
        [g = std::forward<G>(get)](float* out) mutable { out[0] = static_cast<float>(g()); },
        [s = std::forward<S>(set)](const float* v) mutable { s(v[0]); }, e, 1, duration);
  } else if constexpr (std::is_same_v<V, engine::Vec3>) {
    static_assert(std::is_invocable_r_v<engine::Vec3, GD&>, "a Vec3 tween needs a Vec3() getter");
    static_assert(std::is_invocable_v<SD&, engine::Vec3>, "a Vec3 tween needs a void(Vec3) setter");
    const float e[4] = {end.x, end.y, end.z, 0};
    return addValue(
        Kind::Vec3,
        [g = std::forward<G>(get)](float* out) mutable {
          engine::Vec3 v = g();
          out[0] = v.x, out[1] = v.y, out[2] = v.z;
        },
        [s = std::forward<S>(set)](const float* v) mutable {
          s(engine::Vec3{v[0], v[1], v[2]});
        },
        e, 3, duration);
  } else if constexpr (std::is_same_v<V, engine::Color>) {
    static_assert(std::is_invocable_r_v<engine::Color, GD&>,
                  "a Color tween needs a Color() getter");
    static_assert(std::is_invocable_v<SD&, engine::Color>,
                  "a Color tween needs a void(Color) setter");
    const float e[4] = {end.r, end.g, end.b, end.a};
    return addValue(
        Kind::Color,
        [g = std::forward<G>(get)](float* out) mutable {
          engine::Color c = g();
          out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        },
        [s = std::forward<S>(set)](const float* v) mutable {
          s(engine::Color{v[0], v[1], v[2], v[3]});
        },
        e, 4, duration);
  } else {
    static_assert(std::is_invocable_r_v<engine::Quat, GD&>, "a Quat tween needs a Quat() getter");
    static_assert(std::is_invocable_v<SD&, engine::Quat>, "a Quat tween needs a void(Quat) setter");
    const float e[4] = {end.x, end.y, end.z, end.w};
    return addValue(
        Kind::Quat,
        [g = std::forward<G>(get)](float* out) mutable {
          engine::Quat q = g();
          out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        },
        [s = std::forward<S>(set)](const float* v) mutable {
          s(engine::Quat{v[0], v[1], v[2], v[3]});
        },
        e, 4, duration);
  }
}

}  // namespace tween
