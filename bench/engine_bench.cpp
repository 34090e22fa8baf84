// Per-frame cost of the component loop: N components on N objects, each with a trivial
// Update and FixedUpdate. Frames of 0.02 s run exactly one physics step each, so one frame is
// N Update + N FixedUpdate + N LateUpdate calls plus the engine's own bookkeeping; frames of
// 1/60 s are what the game runs (a physics step on five frames out of six). A third shape hides
// nine objects in ten, to show what hidden objects still cost.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/base/log.h"

namespace {

class Trivial : public engine::Component {
 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  std::uint64_t fixed = 0;
  std::uint64_t updates = 0;
};

std::unique_ptr<engine::Engine> makeScene(int n, int hiddenEvery) {
  engine::log::setStderrEnabled(false);
  auto e = std::make_unique<engine::Engine>();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* o = e->createObject(std::to_string(i));
    o->addComponent<Trivial>();
    if (hiddenEvery > 0 && i % hiddenEvery != 0) o->setActive(false);
  }
  e->frame(0.02);  // Start runs here, outside the timing
  return e;
}

void runFrames(benchmark::State& state, double dt, int hiddenEvery) {
  const int n = static_cast<int>(state.range(0));
  auto e = makeScene(n, hiddenEvery);
  for (auto _ : state) {
    e->frame(dt);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameOneStep(benchmark::State& state) {
  runFrames(state, 0.02, 0);
}
void BM_Frame60fps(benchmark::State& state) {
  runFrames(state, 1.0 / 60, 0);
}
void BM_FrameNineInTenHidden(benchmark::State& state) {
  runFrames(state, 0.02, 10);
}

BENCHMARK(BM_FrameOneStep)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Frame60fps)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameNineInTenHidden)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
