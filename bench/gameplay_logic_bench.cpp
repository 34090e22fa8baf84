// One frame of game logic plus physics for the shipped gameplay scene, headless: every
// component's per-frame and per-step work, the tweens and delays, and the physics steps, while
// the player drives down the road. The counter "of_16.7ms" gives the frame as a fraction of a
// 60 fps frame budget.
//   build/release/bench/tt_bench --benchmark_filter=GameplayLogic
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

void BM_GameplayLogicFrame(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  engine::Device::setHeadless(true);
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    std::string err;
    if (!engine.loadSceneNow(scenes::kGameplay, &err)) {
      state.SkipWithError(err.c_str());
    } else {
      // Past the loading cover and the tutorial, then hold the throttle.
      for (int i = 0; i < 150; ++i) engine.frame(1.0 / 60);
      auto* car = engine.findObjectOfType<vehicle::VehicleController>();
      const double dt = 1.0 / 60;
      auto start = std::chrono::steady_clock::now();
      for (auto _ : state) {
        if (car) car->setInputs(0.6f, 0.1f, 0);
        engine.frame(dt);
      }
      std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      double perFrame =
          spent.count() / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
      state.counters["of_16.7ms"] = perFrame / 0.0167;
    }
  }
  engine::PreferenceStore::use(nullptr);
}
BENCHMARK(BM_GameplayLogicFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

namespace {

// What the scripted `drive` hook does before every frame: find the shown vehicle tagged
// "Player" (else the first shown one) in the shipped gameplay scene.
void BM_PlayerVehicleLookup(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  engine::Device::setHeadless(true);
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    std::string err;
    if (!engine.loadSceneNow(scenes::kGameplay, &err)) {
      state.SkipWithError(err.c_str());
    } else {
      for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
      for (auto _ : state) {
        vehicle::VehicleController* first = nullptr;
        vehicle::VehicleController* player = nullptr;
        engine.forEachOfType<vehicle::VehicleController>([&](vehicle::VehicleController* v) {
          if (v->gameObject().compareTag("Player")) {
            player = v;
            return false;
          }
          if (!first) first = v;
          return true;
        });
        benchmark::DoNotOptimize(player ? player : first);
      }
      state.counters["components"] =
          static_cast<double>(engine.findObjectsOfType<engine::Component>(true).size());
    }
  }
  engine::PreferenceStore::use(nullptr);
}
BENCHMARK(BM_PlayerVehicleLookup)->Unit(benchmark::kNanosecond);

}  // namespace
