// A move-only callable with an inline buffer. Tween records are pooled and reused, and
// the getters, setters and callbacks the game hands us are nearly always small lambdas
// (a pointer or two); keeping those inline means starting a tween costs no heap
// allocation. Larger callables still work, they just go to the heap.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tween {

template <class Sig>
class Function;

template <class R, class... A>
class Function<R(A...)> {
 public:
  // Big enough for a std::function, or a lambda holding a weak_ptr and two pointers.
  static constexpr std::size_t kInlineSize = 32;

  Function() = default;
  Function(std::nullptr_t) {}

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Function> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, A...>) Function(F&& f) {
    assign(std::forward<F>(f));
  }

  Function(Function&& o) noexcept { moveFrom(o); }
  Function& operator=(Function&& o) noexcept {
    if (this != &o) {
      reset();
      moveFrom(o);
    }
    return *this;
  }
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  ~Function() { reset(); }

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Function> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, A...>) Function&
  operator=(F&& f) {
    reset();
    assign(std::forward<F>(f));
    return *this;
  }

  explicit operator bool() const { return ops_ != nullptr; }

  R operator()(A... args) { return ops_->invoke(buf_, std::forward<A>(args)...); }

  void reset() {
    if (ops_) {
      ops_->destroy(buf_);
      ops_ = nullptr;
    }
  }

  // True when the callable lives in the inline buffer (or there is none).
  bool isInline() const { return ops_ == nullptr || ops_->isInline; }

  // Whether a callable of type F would be kept inline.
  template <class F>
  static constexpr bool fitsInline() {
    return sizeof(F) <= kInlineSize && alignof(F) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<F>;
  }

 private:
  struct Ops {
    R (*invoke)(void*, A&&...);
    void (*move)(void* dst, void* src) noexcept;
    void (*destroy)(void*) noexcept;
    bool isInline;
  };

  template <class F>
  static const Ops* inlineOps() {
    static constexpr Ops ops{
        [](void* p, A&&... a) -> R {
          return std::invoke(*static_cast<F*>(p), std::forward<A>(a)...);
        },
        [](void* dst, void* src) noexcept {
          ::new (dst) F(std::move(*static_cast<F*>(src)));
          static_cast<F*>(src)->~F();
        },
        [](void* p) noexcept { static_cast<F*>(p)->~F(); },
        true,
    };
    return &ops;
  }

  template <class F>
  static const Ops* heapOps() {
    static constexpr Ops ops{
        [](void* p, A&&... a) -> R {
          return std::invoke(**static_cast<F**>(p), std::forward<A>(a)...);
        },
        [](void* dst, void* src) noexcept { *static_cast<F**>(dst) = *static_cast<F**>(src); },
        [](void* p) noexcept { delete *static_cast<F**>(p); },
        false,
    };
    return &ops;
  }

  template <class F>
  void assign(F&& f) {
    using D = std::decay_t<F>;
    // An empty std::function or a null function pointer means "no callable".
    if constexpr (requires(const D& d) { d == nullptr; }) {
      if (f == nullptr) return;
    }
    if constexpr (fitsInline<D>()) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      ops_ = inlineOps<D>();
    } else {
      *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
      ops_ = heapOps<D>();
    }
  }

  void moveFrom(Function& o) noexcept {
    if (o.ops_) {
      o.ops_->move(buf_, o.buf_);
      ops_ = o.ops_;
      o.ops_ = nullptr;
    }
  }

  alignas(std::max_align_t) unsigned char buf_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace tween
