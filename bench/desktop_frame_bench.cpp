// Frame time of the gameplay scene drawn at 1280x720 by the desktop front end (world, shadows,
// particles, minimap, UI), under whatever OpenGL the display offers; here that is Mesa's
// software renderer under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/tt_bench --benchmark_filter=Desktop
// Each frame is presented (swapped to the window), and "draw_calls" counts every OpenGL draw of
// the frame through a counting wrapper (world, shadows, particles, minimap, UI alike); "scene_draws"
// is the scene renderer's own count; one run per graphics level (graphics:0 low ... 2 high).
// Skipped when there is no display.
#ifdef TT_HAVE_DESKTOP

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "bench/gl_draw_counter.h"
#include "platform/desktop/window/front_end.h"
#include "platform/desktop/render/gl_util.h"
#include "platform/desktop/window/window.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"

namespace {

void BM_DesktopGameplayFrame(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  if (!desktop::displayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  const int w = 1280, h = 720;
  desktop::Window window;
  desktop::WindowOptions wo;
  wo.hidden = true;
  wo.vsync = false;
  wo.width = w;
  wo.height = h;
  std::string err;
  if (!window.open(wo, &err)) {
    state.SkipWithError(("no OpenGL window: " + err).c_str());
    return;
  }
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    desktop::FrontEndOptions fo;
    fo.audio = false;
    desktop::FrontEnd front(engine, window, fo);
    if (!front.init(&err) || !engine.loadSceneNow(scenes::kGameplay, &err)) {
      state.SkipWithError(err.c_str());
    } else {
      // The settings screen's graphics level: 0 low, 1 medium, 2 high.
      engine::applyGraphicsLevel(engine.quality(), static_cast<int>(state.range(0)));
      // Past the loading cover, onto the road.
      for (int i = 0; i < 180; ++i) engine.frame(1.0 / 60);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      bench::installDrawCounter();
      std::uint64_t drawsBefore = bench::drawCalls();
      std::vector<double> frameMs;
      for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engine.frame(1.0 / 60);
        front.scene().updateParticles(engine, engine.time().deltaTime());
        front.render(w, h);
        window.swap();
        glFinish();
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
      }
      if (!frameMs.empty()) {
        std::sort(frameMs.begin(), frameMs.end());
        state.counters["p99_ms"] = frameMs[(frameMs.size() - 1) * 99 / 100];
      }
      const desktop::FrameStats& s = front.scene().stats();
      state.counters["meshes"] = s.instances;
      state.counters["draw_calls"] =
          static_cast<double>(bench::drawCalls() - drawsBefore) /
          static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
      state.counters["scene_draws"] = s.drawCalls;
      state.counters["shadow_casters"] = s.shadowCasters;
    }
  }
  engine::PreferenceStore::use(nullptr);
  engine::log::setStderrEnabled(true);
}
BENCHMARK(BM_DesktopGameplayFrame)
    ->ArgName("graphics")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

#endif  // TT_HAVE_DESKTOP
