// Frame time of the gameplay scene drawn at 1280x720 by the desktop front end (world, shadows,
// particles, minimap, UI), under whatever OpenGL the display offers; here that is Mesa's
// software renderer under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/tt_bench --benchmark_filter=Desktop
// A regression figure, not a goal. Skipped when there is no display.
#ifdef TT_HAVE_DESKTOP

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "game/core/scenes.h"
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
    desktop::Framebuffer fb;
    if (!front.init(&err) || !fb.create(w, h, &err) ||
        !engine.loadSceneNow(scenes::kGameplay, &err)) {
      state.SkipWithError(err.c_str());
    } else {
      // Past the loading cover, onto the road.
      for (int i = 0; i < 180; ++i) engine.frame(1.0 / 60);
      fb.bind();
      for (auto _ : state) {
        engine.frame(1.0 / 60);
        front.scene().updateParticles(engine, engine.time().deltaTime());
        front.render(w, h);
        glFinish();
      }
      const desktop::FrameStats& s = front.scene().stats();
      state.counters["meshes"] = s.instances;
      state.counters["draw_calls"] = s.drawCalls;
      state.counters["shadow_casters"] = s.shadowCasters;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  }
  engine::PreferenceStore::use(nullptr);
  engine::log::setStderrEnabled(true);
}
BENCHMARK(BM_DesktopGameplayFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

#endif  // TT_HAVE_DESKTOP
