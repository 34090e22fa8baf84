// How physics costs grow with the number of things in the world, through the engine and, where
// it has one, beside bare Bullet doing the same in the same run:
//  - RemoveBodies/N: destroying N resting boxes (one round of removals at the end of a frame),
//    against bare Bullet removing the same N bodies from its world;
//  - StaticColliders/N: one physics step with N static box colliders that never move (and one
//    falling ball); the slope between two N is the cost of an unchanged static collider;
//  - GameplayMovers/N: one frame of the shipped gameplay scene with N extra kinematic movers.
//   build/release/bench/tt_bench --benchmark_filter='RemoveBodies|StaticColliders|GameplayMovers'
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"

namespace {

using engine::Vec3;

// Box i of a grid of resting boxes, 1.5 m apart.
Vec3 gridAt(int i) {
  return {static_cast<float>(i % 90) * 1.5f - 67, 0.5f, static_cast<float>(i / 90) * 1.5f - 67};
}

void BM_EngineRemoveBodies(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>();
    auto physics = std::make_unique<engine::PhysicsWorld>(*e);
    e->createObject("Ground")->addComponent<engine::GroundCollider>();
    std::vector<engine::GameObject*> boxes;
    for (int i = 0; i < n; ++i) {
      engine::GameObject* o = e->createObject("Box");
      o->transform().setPosition(gridAt(i));
      o->addComponent<engine::BoxCollider>();
      o->addComponent<engine::Rigidbody>();
      boxes.push_back(o);
    }
    for (int f = 0; f < 3; ++f) e->frame(0.02);  // in the world and touching the ground
    state.ResumeTiming();
    for (engine::GameObject* o : boxes) e->destroy(o);
    e->frame(0);  // the round of removals at the end of the frame
    state.PauseTiming();
    physics.reset();
    e.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_EngineRemoveBodies)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_BareBulletRemoveBodies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    btStaticPlaneShape groundShape({0, 1, 0}, 0);
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    world.addCollisionObject(&ground);
    btBoxShape box({0.5f, 0.5f, 0.5f});
    btVector3 inertia;
    box.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < n; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &box, inertia);
      auto b = std::make_unique<btRigidBody>(info);
      Vec3 p = gridAt(i);
      b->setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
      world.addRigidBody(b.get());
      bodies.push_back(std::move(b));
    }
    for (int f = 0; f < 3; ++f) world.stepSimulation(0.02f, 0, 0.02f);
    state.ResumeTiming();
    for (auto& b : bodies) world.removeRigidBody(b.get());
    bodies.clear();
    state.PauseTiming();
    world.removeCollisionObject(&ground);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_BareBulletRemoveBodies)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_StaticColliders(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  const int n = static_cast<int>(state.range(0));
  engine::Engine e;
  engine::PhysicsWorld physics(e);
  e.createObject("Ground")->addComponent<engine::GroundCollider>();
  // Scenery as the town has it: boxes two levels down a parent.
  engine::GameObject* town = e.createObject("Town");
  for (int i = 0; i < n; ++i) {
    engine::GameObject* block = town->createChild("Block");
    block->transform().setLocalPosition(gridAt(i) + Vec3{0, 0, 200});
    block->createChild("Wall")->addComponent<engine::BoxCollider>();
  }
  engine::GameObject* ball = e.createObject("Ball");
  ball->transform().setPosition({0, 5, 0});
  ball->addComponent<engine::SphereCollider>();
  ball->addComponent<engine::Rigidbody>();
  for (int f = 0; f < 10; ++f) e.frame(0.02);
  for (auto _ : state) e.frame(0.02);
  state.counters["colliders"] = n;
}
BENCHMARK(BM_StaticColliders)->Arg(0)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Bare Bullet stepping the same world: a plane, N static boxes, one falling ball.
void BM_BareBulletStaticColliders(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity({0, -9.81f, 0});
  // The engine's world settings.
  config.setPlaneConvexMultipointIterations();
  config.setConvexConvexMultipointIterations();
  world.setForceUpdateAllAabbs(false);
  broadphase.m_prediction = 0.5f;
  btStaticPlaneShape groundShape({0, 1, 0}, 0);
  btBoxShape boxShape({0.5f, 0.5f, 0.5f});
  btSphereShape ballShape(0.5f);
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  auto addStatic = [&](btCollisionShape* shape, Vec3 p) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o->forceActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), 2, 1);
    statics.push_back(std::move(o));
  };
  addStatic(&groundShape, {0, 0, 0});
  for (int i = 0; i < n; ++i) addStatic(&boxShape, gridAt(i) + Vec3{0, 0, 200});
  btVector3 inertia;
  ballShape.calculateLocalInertia(1, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ballShape, inertia);
  btRigidBody ball(info);
  ball.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 5, 0}));
  world.addRigidBody(&ball, 1, 3);
  for (int f = 0; f < 10; ++f) world.stepSimulation(0.02f, 0, 0.02f);
  for (auto _ : state) world.stepSimulation(0.02f, 0, 0.02f);
  world.removeRigidBody(&ball);
  for (auto& o : statics) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BareBulletStaticColliders)->Arg(0)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A kinematic box driven round a circle by its own FixedUpdate.
class Mover : public engine::Component {
 public:
  Vec3 centre{};
  float angle = 0;
  void FixedUpdate() override {
    angle += 0.02f;
    transform().setPosition(centre + Vec3{6 * std::sin(angle), 0, 6 * std::cos(angle)});
  }
};

void BM_GameplayMovers(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  engine::Device::setHeadless(true);
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
  auto prefs = engine::PrefsDatabase::openInMemory();
  engine::PreferenceStore::use(prefs.get());
  {
    engine::Engine e;
    engine::PhysicsWorld physics(e);
    scenes::install(e);
    std::string err;
    if (!e.loadSceneNow(scenes::kGameplay, &err)) {
      state.SkipWithError(err.c_str());
    } else {
      const int n = static_cast<int>(state.range(0));
      for (int i = 0; i < n; ++i) {
        engine::GameObject* o = e.createObject("Mover");
        auto* m = o->addComponent<Mover>();
        m->centre = Vec3{static_cast<float>(i % 30) * 20 - 300, 30,
                         static_cast<float>(i / 30) * 20 - 300};
        m->angle = static_cast<float>(i);
        o->addComponent<engine::BoxCollider>();
        o->addComponent<engine::Rigidbody>()->isKinematic = true;
      }
      for (int i = 0; i < 150; ++i) e.frame(1.0 / 60);
      for (auto _ : state) e.frame(1.0 / 60);
    }
  }
  engine::PreferenceStore::use(nullptr);
}
BENCHMARK(BM_GameplayMovers)
    ->Arg(0)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
