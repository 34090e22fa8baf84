// Timed routines: C++20 coroutines owned by a component.
//
//   engine::Routine LevelManager::loadScene(int index) {
//     ...; co_await engine::WaitRealtime(3); ...
//   }
//   StartCoroutine(loadScene(1));
//
// A routine runs synchronously up to its first co_await. It can wait for seconds of game time
// (standing still at time scale 0), seconds of real time, or the next frame. It ends when its
// owner is destroyed or its owner's object is hidden; its frame (and the locals in it) is then
// destroyed. Resumption happens after the components' Update of a frame.
#pragma once

#include <coroutine>
#include <cstdint>
#include <utility>

namespace engine {

class Component;

enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, NextFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitUntil = 0;
    std::uint64_t waitFrame = 0;
    Routine get_return_object() {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// Identifies a started routine; stays safe to use after the routine ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const { return id_; }
  bool valid() const { return id_ != 0; }

 private:
  std::uint64_t id_ = 0;
};

namespace detail {
// A wait of NaN or a negative length is a wait of 0 (resumes on the next pass).
inline double waitLength(double s) {
  return s > 0 ? s : 0.0;
}
double gameTimeNow();
double realTimeNow();
std::uint64_t frameNow();
}  // namespace detail

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = WaitKind::GameSeconds;
    h.promise().waitUntil = detail::gameTimeNow() + detail::waitLength(seconds);
  }
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = WaitKind::RealSeconds;
    h.promise().waitUntil = detail::realTimeNow() + detail::waitLength(seconds);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = WaitKind::NextFrame;
    h.promise().waitFrame = detail::frameNow() + 1;
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
