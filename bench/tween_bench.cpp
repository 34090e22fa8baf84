// 10,000 float tweens stepped once per frame: our TweenManager beside tweeny doing the same
// work. Two shapes: long tweens that never finish during the run (the pure per-frame cost),
// and churn, where tweens of 0.5 to 1.5 s finish all the time and each is replaced by a new
// one from its completion callback (what the game does: a steady trickle of new tweens).
// Heap allocations per created tween are counted by bench/alloc (tt_alloc_probe), which alone
// replaces the global operator new.
#include <vector>

#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include "platform/tween/tween.h"

namespace {

constexpr int kTweens = 10000;
constexpr int kFrameMs = 16;
constexpr double kFrame = kFrameMs / 1000.0;
constexpr int kWarmupFrames = 200;

// A fixed run, so that the long tweens (60 s; tweeny keeps durations in 16-bit milliseconds)
// outlast it: 200 + 3000 frames of 16 ms is 51 s.
constexpr int kFrames = 3000;

// Duration of tween i in milliseconds, varied so that completions spread over the frames.
int durationMs(int i, bool churn) {
  return churn ? 500 + (i * 37) % 1000 : 60000;
}
float target(int i) {
  return static_cast<float>(i % 17);
}

void report(benchmark::State& state, long long created) {
  state.SetItemsProcessed(state.iterations() * kTweens);
  state.counters["tweens_created"] = static_cast<double>(created);
}

struct OurWorld {
  explicit OurWorld(bool churn_) : churn(churn_), values(kTweens, 0.0f) {}
  void start(int i) {
    float* v = &values[i];
    tweens
        .to([v] { return *v; }, [v](float x) { *v = x; }, target(i),
            static_cast<float>(durationMs(i, churn) / 1000.0))
        .ease(tween::Ease::OutQuad)
        .onComplete([this, i] {
          ++created;
          start(i);
        });
  }
  void frame() {
    now += kFrame;
    tweens.setTime(now, now);
    tweens.update();
  }
  bool churn;
  std::vector<float> values;
  tween::TweenManager tweens;
  double now = 0;
  long long created = 0;
};

void BM_TweenManager_10kFloatTweens(benchmark::State& state) {
  OurWorld world(state.range(0) != 0);
  for (int i = 0; i < kTweens; ++i) world.start(i);
  for (int f = 0; f < kWarmupFrames; ++f) world.frame();
  long long createdBefore = world.created;
  for (auto _ : state) {
    world.frame();
    benchmark::DoNotOptimize(world.values.data());
  }
  report(state, world.created - createdBefore);
  state.counters["pool_records"] = static_cast<double>(world.tweens.poolCapacity());
}
BENCHMARK(BM_TweenManager_10kFloatTweens)->ArgName("churn")->Arg(0)->Arg(1)->Iterations(kFrames);

// The peer: one tweeny::tween per value, stepped by hand, replaced when it finishes.
void BM_Tweeny_10kFloatTweens(benchmark::State& state) {
  bool churn = state.range(0) != 0;
  std::vector<float> values(kTweens, 0.0f);
  auto make = [&](int i) {
    return tweeny::from(values[i])
        .to(target(i))
        .during(durationMs(i, churn))
        .via(tweeny::easing::quadraticOut);
  };
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) tweens.push_back(make(i));
  long long created = 0;
  auto frame = [&] {
    for (int i = 0; i < kTweens; ++i) {
      values[i] = tweens[i].step(kFrameMs);
      if (tweens[i].progress() >= 1.0f) {
        tweens[i] = make(i);
        ++created;
      }
    }
  };
  for (int f = 0; f < kWarmupFrames; ++f) frame();
  long long createdBefore = created;
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(values.data());
  }
  report(state, created - createdBefore);
}
BENCHMARK(BM_Tweeny_10kFloatTweens)->ArgName("churn")->Arg(0)->Arg(1)->Iterations(kFrames);

}  // namespace
