// One frame of game logic plus physics for the shipped gameplay scene, headless: every
// component's per-frame and per-step work, the tweens and delays, and the physics steps, while
// the autopilot plays the first level: it drives the planned route on the road graph to the
// rides' start and end points, as a player would. Only the frame is timed (the autopilot's own
// planning is not); the counter "metres" is how far the vehicle went, "of_16.7ms" the frame as a
// fraction of a 60 fps frame budget.
//   build/release/bench/tt_bench --benchmark_filter=GameplayLogic
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "game/autopilot/autopilot.h"
#include "game/core/scenes.h"
#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// 60 s of play after the loading cover and the tutorial: the route to the first rides.
constexpr int kFrames = 3600;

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
      const double dt = 1.0 / 60;
      autopilot::Autopilot pilot(engine);
      // Past the loading cover and the tutorial, with the autopilot at the wheel.
      for (int i = 0; i < 150; ++i) {
        pilot.step(dt);
        engine.frame(dt);
      }
      double metresBefore = pilot.report().distance;
      double spent = 0;
      for (auto _ : state) {
        pilot.step(dt);
        auto start = std::chrono::steady_clock::now();
        engine.frame(dt);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        spent += took.count();
      }
      double perFrame = spent / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
      state.counters["of_16.7ms"] = perFrame / 0.0167;
      state.counters["metres"] = pilot.report().distance - metresBefore;
    }
  }
  engine::PreferenceStore::use(nullptr);
}
BENCHMARK(BM_GameplayLogicFrame)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kFrames);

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
