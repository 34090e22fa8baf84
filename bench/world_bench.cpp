// The town's moving parts on their own: one frame of game logic plus physics with N traffic
// cars (each on a closed loop of its own, with a box collider and an obstacle query every
// physics step) and 20 farm animals walking loops, on the ground plane. The counter
// "of_16.7ms" gives the frame as a fraction of a 60 fps frame budget; the argument is the
// number of cars (10, 50, 200) to show how the frame grows.
//   build/release/bench/tt_bench --benchmark_filter=WorldFrame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/farm_world.h"
#include "game/world/traffic.h"
#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"

namespace {

using engine::Vec3;

constexpr int kTrafficLayer = 10, kPlayerLayer = 8, kAnimalLayer = 11;
constexpr int kMask = (1 << kTrafficLayer) | (1 << kPlayerLayer) | (1 << kAnimalLayer);

// A rectangular loop of `n` waypoints round a block of w x d metres centred on `c`, started at
// point `first`.
engine::GameObject* loop(engine::Engine& e, const std::string& name, Vec3 c, float w, float d,
                         int n, int first) {
  engine::GameObject* root = e.createObject(name);
  root->setActive(false);
  std::vector<Vec3> pts;
  const float per = 2 * (w + d);
  for (int i = 0; i < n; ++i) {
    float s = per * static_cast<float>(i) / static_cast<float>(n);
    Vec3 p;
    if (s < w) p = {c.x - w / 2 + s, 0, c.z - d / 2};
    else if (s < w + d) p = {c.x + w / 2, 0, c.z - d / 2 + (s - w)};
    else if (s < 2 * w + d) p = {c.x + w / 2 - (s - w - d), 0, c.z + d / 2};
    else p = {c.x - w / 2, 0, c.z + d / 2 - (s - 2 * w - d)};
    pts.push_back(p);
  }
  for (int i = 0; i < n; ++i) {
    auto* wp = root->createChild("Waypoint_" + std::to_string(i));
    wp->transform().setPosition(pts[static_cast<std::size_t>((i + first) % n)]);
    wp->addComponent<Waypoint>();
  }
  root->addComponent<WaypointGroup>();
  root->setActive(true);
  return root;
}

void BM_WorldFrame(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  engine::log::setStderrEnabled(false);
  engine::Device::setHeadless(true);
  {
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    engine.createObject("Ground")->addComponent<engine::GroundCollider>();
    // Cars in blocks of ten, each block round its own square of road 200 m a side, the ten
    // spread round it.
    std::vector<TrafficCar*> traffic;
    std::vector<WaypointGroup*> routes;
    for (int i = 0; i < cars; ++i) {
      int block = i / 10, k = i % 10;
      Vec3 c{static_cast<float>(block % 5) * 260.0f, 0, static_cast<float>(block / 5) * 260.0f};
      engine::GameObject* r = loop(engine, "Route_" + std::to_string(i), c, 200, 200, 80, k * 8);
      routes.push_back(r->getComponent<WaypointGroup>());
      engine::GameObject* o = engine.createObject("Car_" + std::to_string(i));
      o->setActive(false);
      engine::GameObject* body = o->createChild("Body");
      body->setLayer(kTrafficLayer);
      auto* box = body->addComponent<engine::BoxCollider>();
      box->size = {1.8f, 1.4f, 4.2f};
      box->center = {0, 0.7f, -2.1f};
      auto* car = o->addComponent<TrafficCar>();
      car->WarpointGroup = r;
      car->layermask = kMask;
      car->minDistance = 3;
      car->detectionRadius = 1.4f;
      car->turnRadius = 0.5f;
      o->setActive(true);
      traffic.push_back(car);
    }
    engine::GameObject* m = engine.createObject("Traffic");
    m->setActive(false);
    auto* tm = m->addComponent<TrafficManager>();
    tm->TrafficCars = traffic;
    tm->waypoints = {routes.front()};
    m->setActive(true);
    // 20 animals on five loops in a field beside the roads.
    for (int i = 0; i < 20; ++i) {
      int herd = i / 4;
      Vec3 c{-120.0f, 0, static_cast<float>(herd) * 40.0f};
      engine::GameObject* path = engine.createObject("Path_" + std::to_string(i));
      auto* a = engine.createObject("Animal_" + std::to_string(i));
      a->setLayer(kAnimalLayer);
      auto* fa = a->addComponent<FarmAnimal>();
      fa->speed = 1.2f;
      for (int p = 0; p < 6; ++p) {
        float ang = 6.2831853f * static_cast<float>((p + i) % 6) / 6.0f;
        auto* pt = path->createChild("P" + std::to_string(p));
        pt->transform().setPosition({c.x + 12 * std::sin(ang), 0, c.z + 12 * std::cos(ang)});
        fa->pathPoints.push_back(pt);
      }
      a->transform().setPosition(fa->pathPoints[0]->transform().position());
      a->addComponent<MovingObjectCollider>()->soundIndex = 8;
      auto* col = a->addComponent<engine::BoxCollider>();
      col->size = {1, 1.4f, 2};
      col->center = {0, 0.7f, 0};
    }
    // Settle: every car under way.
    for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);
    const double dt = 1.0 / 60;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) engine.frame(dt);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    double perFrame =
        spent.count() / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["of_16.7ms"] = perFrame / 0.0167;
    state.counters["cars"] = cars;
    state.counters["animals"] = 20;
  }
}
BENCHMARK(BM_WorldFrame)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
