// Heap allocations and the worst frames of whole levels, counted by malloc, calloc, realloc and
// the aligned allocators that only this program replaces (every allocation of the process is
// one of those calls, the C++ operator new's included; the timed benchmarks in tt_bench pay
// nothing for it):
//   levels    every shipped level of both modes played by the autopilot from the scene load to
//             the level's end (rides, payments and the clear included): per level, the frames,
//             the allocations per frame after the load, and the slowest frame after the first
//             second of play, in wall time and in the main thread's own CPU time (a frame the
//             machine took the CPU away from shows in the first only). The autopilot's own
//             planning is timed apart from the game's frame;
//   window    the gameplay frame drawn and presented by the desktop front end (needs a display:
//             run under xvfb-run; reported as skipped otherwise), every thread's calls (Mesa's
//             rasteriser included), and of those the C++ operator new calls (the game's and the
//             standard library's) and the ones made while drawing and presenting;
//   tweens    10,000 tweens that finish and are replaced all the time, per created tween.
// Prints one "name value" line per figure, and one "level MODE N ..." line per level.
//   build/release/bench/tt_alloc_probe [--mode classic|time] [--level N] [--levels-only]
//   build/release/bench/tt_alloc_probe --window-only
#include <execinfo.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/autopilot/autopilot.h"
#include "game/core/scenes.h"
#include "game/level/level_manager.h"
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

// --- The counting allocator --------------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> gAllocations{0};
std::atomic<long long> gNews{0};
// TT_ALLOC_TRACE=1: the call stack of the first allocation in each counted frame that
// allocates is printed at the end (addresses: resolve with addr2line -f -C -e tt_alloc_probe).
bool gTrace = false;
bool gCatch = false;  // the next allocation's stack is wanted
thread_local bool tInside = false;
constexpr int kTraceDepth = 16;
std::vector<std::vector<void*>>* gStacks = nullptr;
void* gStack[kTraceDepth];
int gStackDepth = 0;

inline void counted() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gCatch && !tInside) {
    tInside = true;  // backtrace may allocate
    gCatch = false;
    gStackDepth = backtrace(gStack, kTraceDepth);
    tInside = false;
  }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  counted();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t k) {
  counted();
  return __libc_calloc(n, k);
}
void* realloc(void* p, size_t n) {
  counted();
  return __libc_realloc(p, n);
}
void free(void* p) {
  __libc_free(p);
}
void* memalign(size_t align, size_t n) {
  counted();
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  counted();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  counted();
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) {
  counted();
  return __libc_memalign(4096, n);
}
}

// operator new is counted apart as well (it is one of the malloc calls above).
[[gnu::noinline]] void* operator new(std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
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

double threadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void setUp() {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  engine::Device::setHeadless(true);
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
}

int shippedLevels(const std::string& mode) {
  int n = 0;
  while (std::filesystem::exists(engine::contentRoot() + "/levels/" + mode + "_" +
                                 std::to_string(n + 1) + ".json"))
    ++n;
  return n;
}

struct LevelRun {
  bool ok = false;
  std::string result;
  long long frames = 0;
  long long allocations = 0;   // in every frame after the scene load, the autopilot's included
  long long mostInAFrame = 0;  // the frame that allocated most
  double worstWallMs = 0;      // the slowest game frame after the first second, wall time
  double worstCpuMs = 0;       // the same by the main thread's CPU time
  double worstPilotMs = 0;     // the slowest autopilot step (planning a route), CPU time
  double gameSeconds = 0;
};

// One level as `tuktuk --headless --autopilot` plays it: a fresh engine and store, the level
// chosen in the store, the gameplay scene loaded, then the autopilot until the level ends.
LevelRun playLevel(int mode, int level) {
  LevelRun run;
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine e;
    engine::PhysicsWorld physics(e);
    scenes::install(e);
    e.random().seed(1 * 1000003ULL + static_cast<std::uint64_t>(level) * 7 +
                    static_cast<std::uint64_t>(mode));
    engine::PreferenceStore::SetInt("Mode", mode);
    engine::PreferenceStore::SetInt(mode == 1 ? "CurrentLevel" : "CurrentTimeLevel", level);
    engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
    std::string err;
    if (!e.loadSceneNow(scenes::kGameplay, &err)) {
      std::fprintf(stderr, "level %d %d: %s\n", mode, level, err.c_str());
      engine::PreferenceStore::use(nullptr);
      return run;
    }
    const void* scene = LevelManager::instance;
    autopilot::Autopilot pilot(e);
    const double until = e.time().gameTime() + 900;
    while (!pilot.finished() && e.time().gameTime() < until && LevelManager::instance == scene) {
      const double dt = e.capDelta();
      const long long a0 = gAllocations.load(std::memory_order_relaxed);
      gCatch = gTrace;
      gStackDepth = 0;
      const double c0 = threadSeconds();
      pilot.step(dt);
      const double c1 = threadSeconds(), w1 = wallSeconds();
      e.frame(dt);
      const double w2 = wallSeconds(), c2 = threadSeconds();
      gCatch = false;
      const long long made = gAllocations.load(std::memory_order_relaxed) - a0;
      if (gTrace && gStackDepth > 0) gStacks->emplace_back(gStack, gStack + gStackDepth);
      run.allocations += made;
      run.mostInAFrame = std::max(run.mostInAFrame, made);
      ++run.frames;
      run.worstPilotMs = std::max(run.worstPilotMs, (c1 - c0) * 1e3);
      if (e.time().gameTime() > 1.0) {
        run.worstWallMs = std::max(run.worstWallMs, (w2 - w1) * 1e3);
        run.worstCpuMs = std::max(run.worstCpuMs, (c2 - c1) * 1e3);
      }
    }
    pilot.refreshReport();
    run.result = pilot.finished() ? "ended" : "timed_out";
    run.gameSeconds = e.time().gameTime();
    run.ok = true;
  }
  engine::PreferenceStore::use(nullptr);
  return run;
}

void levels(const std::string& onlyMode, int onlyLevel) {
  long long frames = 0, allocations = 0, most = 0;
  double worstWall = 0, worstCpu = 0, worstPilot = 0;
  int played = 0;
  std::string worstAt, mostAt;
  for (int mode : {1, 2}) {
    const std::string name = mode == 1 ? "classic" : "time";
    if (!onlyMode.empty() && onlyMode != name) continue;
    const int count = shippedLevels(name);
    for (int level = 1; level <= count; ++level) {
      if (onlyLevel > 0 && level != onlyLevel) continue;
      LevelRun r = playLevel(mode, level);
      if (!r.ok) continue;
      ++played;
      std::printf(
          "level %s %d frames %lld allocs_per_frame %.3f most_in_a_frame %lld worst_wall_ms %.3f "
          "worst_cpu_ms %.3f worst_autopilot_ms %.3f game_s %.1f %s\n",
          name.c_str(), level, r.frames,
          r.frames ? static_cast<double>(r.allocations) / static_cast<double>(r.frames) : 0.0,
          r.mostInAFrame, r.worstWallMs, r.worstCpuMs, r.worstPilotMs, r.gameSeconds,
          r.result.c_str());
      std::fflush(stdout);
      frames += r.frames;
      allocations += r.allocations;
      const std::string at = name + " " + std::to_string(level);
      if (r.mostInAFrame > most) most = r.mostInAFrame, mostAt = at;
      if (r.worstCpuMs > worstCpu) worstCpu = r.worstCpuMs, worstAt = at;
      worstWall = std::max(worstWall, r.worstWallMs);
      worstPilot = std::max(worstPilot, r.worstPilotMs);
    }
  }
  std::printf("levels_played %d\nlevels_frames %lld\n", played, frames);
  std::printf("levels_allocs_per_frame %.3f\n",
              frames ? static_cast<double>(allocations) / static_cast<double>(frames) : -1.0);
  std::printf("levels_most_allocs_in_a_frame %lld\nlevels_most_allocs_at %s\n", most,
              mostAt.empty() ? "-" : mostAt.c_str());
  std::printf("levels_worst_frame_cpu_ms %.3f\nlevels_worst_frame_at %s\n", worstCpu,
              worstAt.empty() ? "-" : worstAt.c_str());
  std::printf("levels_worst_frame_wall_ms %.3f\nlevels_worst_autopilot_ms %.3f\n", worstWall,
              worstPilot);
}

// Per frame: the whole window frame (every thread), its operator new calls, and the drawing
// and presenting part of it.
struct WindowAllocs {
  double frame = -1, news = -1, render = -1;
};

WindowAllocs window() {
  WindowAllocs out;
#ifdef TT_HAVE_DESKTOP
  constexpr int kWarmFrames = 300, kCounted = 300;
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
        if (auto* car = e.findObjectOfType<vehicle::VehicleController>())
          car->setInputs(0.6f, 0.1f, 0);
        e.frame(1.0 / 60);
        long long b = gAllocations.load();
        front.scene().updateParticles(e, e.time().deltaTime());
        front.render(1280, 720);
        win.swap();
        drawing += gAllocations.load() - b;
      };
      for (int i = 0; i < kWarmFrames; ++i) one();
      long long before = gAllocations.load(), newsBefore = gNews.load();
      drawing = 0;
      for (int i = 0; i < kCounted; ++i) one();
      out.frame = static_cast<double>(gAllocations.load() - before) / kCounted;
      out.news = static_cast<double>(gNews.load() - newsBefore) / kCounted;
      out.render = static_cast<double>(drawing) / kCounted;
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

int main(int argc, char** argv) {
  std::string onlyMode;
  int onlyLevel = 0;
  bool window_ = true, levels_ = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mode" && i + 1 < argc) {
      onlyMode = argv[++i];
      window_ = false;
    } else if (a == "--level" && i + 1 < argc) {
      onlyLevel = std::atoi(argv[++i]);
      window_ = false;
    } else if (a == "--levels-only") {
      window_ = false;
    } else if (a == "--window-only") {
      levels_ = false;
    } else {
      std::fprintf(stderr, "usage: tt_alloc_probe [--mode classic|time] [--level N] [--levels-only | --window-only]\n");
      return 2;
    }
  }
  setUp();
  if (const char* t = std::getenv("TT_ALLOC_TRACE"); t && *t == '1') {
    gTrace = true;
    gStacks = new std::vector<std::vector<void*>>();
    gStacks->reserve(100000);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside a counted frame
  }
  if (levels_) levels(onlyMode, onlyLevel);
  if (window_) {
    WindowAllocs w = window();
    if (w.frame < 0) {
      std::printf("window_allocs_per_frame skipped\nwindow_news_per_frame skipped\n"
                  "window_render_allocs_per_frame skipped\n");
    } else {
      std::printf("window_allocs_per_frame %.2f\nwindow_news_per_frame %.2f\n"
                  "window_render_allocs_per_frame %.2f\n",
                  w.frame, w.news, w.render);
    }
    std::printf("tween_allocs_per_created %.3f\n", tweens());
  }
  if (gTrace) {
    for (const auto& st : *gStacks) {
      std::fprintf(stderr, "--- a frame's first allocation\n");
      backtrace_symbols_fd(st.data(), static_cast<int>(st.size()), 2);
    }
  }
  return 0;
}
