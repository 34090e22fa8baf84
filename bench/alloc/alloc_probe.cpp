// Heap allocations per steady frame, counted by a global operator new that only this program
// replaces (so the timed benchmarks in tt_bench pay nothing for it):
//   headless  the shipped gameplay scene, logic and physics, with the autopilot driving the
//             first level's route (its own planning is not counted);
//   window    the same frame drawn and presented by the desktop front end (needs a display:
//             run under xvfb-run; reported as skipped otherwise);
//   window_render  of those, the ones made while drawing and presenting (the window's own);
//   tweens    10,000 tweens that finish and are replaced all the time, per created tween.
// Prints one "name value" line per figure.
//   build/release/bench/tt_alloc_probe
#include <execinfo.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/autopilot/autopilot.h"
#include "game/core/scenes.h"
#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/tween/tween.h"
#include "platform/vehicle/vehicle_controller.h"
#ifdef TT_HAVE_DESKTOP
#include "platform/desktop/window/front_end.h"
#include "platform/desktop/window/window.h"
#endif

namespace {
std::atomic<long long> gAllocations{0};
// TT_ALLOC_TRACE=1: the call stack of the first allocation in each counted frame that
// allocates is printed at the end (addresses: resolve with addr2line -f -C -e tt_alloc_probe).
bool gTrace = false;
bool gCatch = false;  // the next allocation's stack is wanted
constexpr int kTraceDepth = 14;
std::vector<std::vector<void*>>* gStacks = nullptr;
void* gStack[kTraceDepth];
int gStackDepth = 0;
}  // namespace

// Kept out of line: inlined into a new/delete pair, GCC would flag free() on memory from
// operator new, not knowing that operator new here is malloc.
[[gnu::noinline]] void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gCatch) {
    gCatch = false;
    gStackDepth = backtrace(gStack, kTraceDepth);
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return ::operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int kWarmFrames = 300;
// TT_ALLOC_FRAMES=N counts more frames (for a heap profiler, so that the per-frame callers
// stand out from the scene load).
const int kCountedFrames = [] {
  const char* n = std::getenv("TT_ALLOC_FRAMES");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 600;
}();

void setUp() {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  engine::Device::setHeadless(true);
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
}

void drive(engine::Engine& e) {
  if (auto* car = e.findObjectOfType<vehicle::VehicleController>()) car->setInputs(0.6f, 0.1f, 0);
}

double headless() {
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  double perFrame = -1;
  {
    engine::Engine e;
    engine::PhysicsWorld physics(e);
    scenes::install(e);
    std::string err;
    if (e.loadSceneNow(scenes::kGameplay, &err)) {
      // The autopilot drives the first level's route, as in the gameplay bench.
      autopilot::Autopilot pilot(e);
      for (int i = 0; i < kWarmFrames; ++i) {
        pilot.step(1.0 / 60);
        e.frame(1.0 / 60);
      }
      long long inFrames = 0;
      int framesThatAllocated = 0;
      for (int i = 0; i < kCountedFrames; ++i) {
        pilot.step(1.0 / 60);
        long long at = gAllocations.load();
        gCatch = gTrace;
        gStackDepth = 0;
        e.frame(1.0 / 60);
        gCatch = false;
        long long made = gAllocations.load() - at;
        if (gTrace && gStackDepth > 0) gStacks->emplace_back(gStack, gStack + gStackDepth);
        inFrames += made;
        if (made > 0) ++framesThatAllocated;
      }
      perFrame = static_cast<double>(inFrames) / kCountedFrames;
      // Events (a ride starting, a sound played, a list's first growth) allocate now and then;
      // a per-frame allocation shows as every frame here.
      std::printf("headless_frames_that_allocated %d\nheadless_frames_counted %d\n",
                  framesThatAllocated, kCountedFrames);
    } else {
      std::fprintf(stderr, "headless: %s\n", err.c_str());
    }
  }
  engine::PreferenceStore::use(nullptr);
  return perFrame;
}

// Per frame: the whole window frame, and the drawing and presenting part of it.
struct WindowAllocs {
  double frame = -1, render = -1;
};

WindowAllocs window() {
  WindowAllocs out;
#ifdef TT_HAVE_DESKTOP
  if (!desktop::displayAvailable()) return out;
  desktop::Window win;
  desktop::WindowOptions wo;
  wo.hidden = true;
  wo.vsync = false;
  wo.width = 1280;
  wo.height = 720;
  std::string err;
  if (!win.open(wo, &err)) return out;
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine e;
    engine::PhysicsWorld physics(e);
    scenes::install(e);
    desktop::FrontEndOptions fo;
    fo.audio = false;
    desktop::FrontEnd front(e, win, fo);
    if (front.init(&err) && e.loadSceneNow(scenes::kGameplay, &err)) {
      long long drawing = 0;
      auto one = [&] {
        drive(e);
        e.frame(1.0 / 60);
        long long b = gAllocations.load();
        front.scene().updateParticles(e, e.time().deltaTime());
        front.render(1280, 720);
        win.swap();
        drawing += gAllocations.load() - b;
      };
      for (int i = 0; i < kWarmFrames; ++i) one();
      long long before = gAllocations.load();
      drawing = 0;
      for (int i = 0; i < kCountedFrames / 2; ++i) one();
      out.frame = static_cast<double>(gAllocations.load() - before) / (kCountedFrames / 2);
      out.render = static_cast<double>(drawing) / (kCountedFrames / 2);
    } else {
      std::fprintf(stderr, "window: %s\n", err.c_str());
    }
  }
  engine::PreferenceStore::use(nullptr);
#endif
  return out;
}

double tweens() {
  constexpr int kTweens = 10000;
  struct World {
    std::vector<float> values = std::vector<float>(kTweens, 0.0f);
    tween::TweenManager manager;
    double now = 0;
    long long created = 0;
    void start(int i) {
      float* v = &values[static_cast<std::size_t>(i)];
      manager
          .to([v] { return *v; }, [v](float x) { *v = x; }, static_cast<float>(i % 17),
              static_cast<float>((500 + (i * 37) % 1000) / 1000.0))
          .ease(tween::Ease::OutQuad)
          .onComplete([this, i] {
            ++created;
            start(i);
          });
    }
    void frame() {
      now += 0.016;
      manager.setTime(now, now);
      manager.update();
    }
  } w;
  for (int i = 0; i < kTweens; ++i) w.start(i);
  for (int f = 0; f < 200; ++f) w.frame();
  long long before = gAllocations.load();
  long long createdBefore = w.created;
  for (int f = 0; f < 1000; ++f) w.frame();
  long long made = w.created - createdBefore;
  return made > 0 ? static_cast<double>(gAllocations.load() - before) / static_cast<double>(made)
                  : 0.0;
}

}  // namespace

int main() {
  setUp();
  if (const char* t = std::getenv("TT_ALLOC_TRACE"); t && *t == '1') {
    gTrace = true;
    gStacks = new std::vector<std::vector<void*>>();
    gStacks->reserve(100000);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside a counted frame
  }
  std::printf("headless_allocs_per_frame %.2f\n", headless());
  WindowAllocs w = window();
  if (w.frame < 0) {
    std::printf("window_allocs_per_frame skipped\n");
    std::printf("window_render_allocs_per_frame skipped\n");
  } else {
    std::printf("window_allocs_per_frame %.2f\n", w.frame);
    std::printf("window_render_allocs_per_frame %.2f\n", w.render);
  }
  std::printf("tween_allocs_per_created %.3f\n", tweens());
  if (gTrace) {
    for (const auto& st : *gStacks) {
      std::fprintf(stderr, "--- a frame's first allocation\n");
      backtrace_symbols_fd(st.data(), static_cast<int>(st.size()), 2);
    }
  }
  return 0;
}
