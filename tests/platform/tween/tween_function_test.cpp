// The small-buffer callable that keeps tween callbacks off the heap.
#include "platform/tween/function.h"

#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using tween::Function;

// Callables up to a certain size live inside the Function object; larger ones still work but are
// stored elsewhere. The captures here mark both sides of that limit.
TEST(TweenFunction, SmallCallablesStayInlineLargeOnesStillWork) {
  int hits = 0;
  int* p = &hits;
  Function<void()> small = [p] { ++*p; };
  auto anchor = std::make_shared<int>(0);
  // The usual shape of a game callback: an object pointer, a liveness token, one more pointer.
  Function<void()> typical = [p, alive = std::weak_ptr<int>(anchor), self = &hits] {
    if (!alive.expired() && self == p) ++*p;
  };
  std::function<void()> stdFn = [p] { ++*p; };
  Function<void()> wrapped = stdFn;
  // 64 ints, 256 bytes where int has four, are meant to be too big for the inline buffer. If the
  // buffer ever grows past that, enlarge this array.
  std::array<int, 64> big{};
  big[63] = 5;
  Function<int()> large = [big] { return big[63]; };
  EXPECT_TRUE(small.isInline());
  EXPECT_TRUE(typical.isInline());
  EXPECT_TRUE(wrapped.isInline()) << "a std::function handed in must not cost a second allocation";
  EXPECT_FALSE(large.isInline());
  small();
  typical();
  wrapped();
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(large(), 5);
}

// The unique_ptr capture makes the lambda move-only, so this compiles only while Function does not
// require copyable callables. The sums are 41 + 1 + x.
TEST(TweenFunction, MovesCarryTheCallableAndItsStateAcross) {
  auto token = std::make_shared<int>(41);
  std::weak_ptr<int> watch = token;
  Function<int(int)> f = [t = std::move(token), u = std::make_unique<int>(1)](int x) {
    return *t + *u + x;
  };
  Function<int(int)> g = std::move(f);
  // A moved-from Function must test as empty, not keep a half-moved callable.
  EXPECT_FALSE(f);
  ASSERT_TRUE(g);
  EXPECT_EQ(g(0), 42);
  Function<int(int)> h;
  h = std::move(g);
  EXPECT_EQ(h(1), 43);
  h.reset();
  EXPECT_TRUE(watch.expired()) << "reset releases what the callable captured";
}

// Emptiness has to be seen at construction. Wrapping an empty std::function as if it were callable
// would test true and then throw when called.
TEST(TweenFunction, EmptyStdFunctionOrNullPointerGivesAnEmptyFunction) {
  std::function<void()> empty;
  void (*null)() = nullptr;
  EXPECT_FALSE(Function<void()>(empty));
  EXPECT_FALSE(Function<void()>(null));
  EXPECT_FALSE(Function<void()>(nullptr));
  EXPECT_TRUE(Function<void()>([] {}));
}

}  // namespace
