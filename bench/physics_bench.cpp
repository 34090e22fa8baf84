// One physics step of a town: the player's tuk-tuk driving a circle, 50 traffic cars moved
// kinematically around loops, each asking for the colliders within 2 m of it (50 sphere
// queries a step, as traffic does), 300 static buildings and 20 trigger volumes. Measured
// through the engine (a frame of exactly one step: FixedUpdate, our sync, Bullet, triggers,
// collisions, notifications) beside bare Bullet stepping the same world in the same run: the
// same shapes, the same raycast vehicle, the same kinematic moves and the same sphere queries
// answered the same way (broadphase candidates, then exact sphere tests: see sphereMeets), with
// the triggers left to Bullet's own pair cache, and the engine's world settings. Arg 0 runs both
// sides without the queries.
#include <cmath>
#include <memory>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

using engine::Vec3;

// Builds the same town twice, once from engine components and once from Bullet objects, and times
// single steps of each. Both sides take their positions from the layout functions below, so a
// change there moves both towns alike. In the engine town the cars move and query from their own
// FixedUpdate; in the bare town step() does this by hand before calling Bullet. Each constructor
// runs the warm-up steps, so they fall outside the timing. Sizes, masses and offsets are written
// separately on each side and must be changed together.
constexpr int kCars = 50;
constexpr int kBuildings = 300;
constexpr int kTriggers = 20;
constexpr float kDt = 0.02f;
constexpr float kCarSpeed = 8;  // m/s
constexpr int kWarmupSteps = 100;

// Traffic loop i: a circle around the middle of town.
Vec3 loopCentre(int i) {
  // Ten loops to a row, 30 m apart: loop 23 is centred at x = 3 * 30 - 135 = -45, z = 2 * 30 - 60
  // = 0. The height is half that of a 1.5 m car, which puts its underside on the ground.
  return {static_cast<float>((i % 10) * 30 - 135), 0.75f, static_cast<float>((i / 10) * 30 - 60)};
}
// Radii run from 8 to 12 m, so neighbouring cars turn at different rates.
float loopRadius(int i) {
  return 8.0f + static_cast<float>(i % 5);
}
// Angle 0 lies on the +z side of the centre and growing angles head towards +x: loop 23, radius
// 11, starts at (-45, 0.75, 11).
Vec3 onLoop(int i, float angle) {
  Vec3 c = loopCentre(i);
  float r = loopRadius(i);
  return {c.x + r * std::sin(angle), c.y, c.z + r * std::cos(angle)};
}
Vec3 buildingAt(int i) {
  // Twenty to a row, 15 m apart: building 45 stands at x = 5 * 15 - 150 + 7 = -68, z = 2 * 15 -
  // 110 + 7 = -73.
  return {static_cast<float>((i % 20) * 15 - 150) + 7, 3,
          static_cast<float>((i / 20) * 15 - 110) + 7};
}
Vec3 triggerAt(int i) {
  return {static_cast<float>((i % 5) * 40 - 80), 2, static_cast<float>((i / 5) * 40 - 60)};
}

// Moves one car along its loop each physics step and adds the number of colliders found near it to
// a running count. The position is computed afresh from the angle, so rounding cannot push the car
// off its circle.
class TrafficLoop : public engine::Component {
 public:
  int index = 0;
  float angle = 0;
  std::size_t seen = 0;
  // Shared by all cars, and read during the warm-up already, so it has to be set before the town
  // is built.
  static inline bool query = true;
  void FixedUpdate() override {
    // Speed over radius gives radians per second: on an 8 m loop, 8 / 8 * 0.02 = 0.02 rad a step.
    angle += kCarSpeed / loopRadius(index) * kDt;
    transform().setPosition(onLoop(index, angle));
    // At angle 0 the car moves towards +x, so a quarter turn more than the angle lays its long z
    // side along the path.
    transform().setRotation(engine::Quat::euler(0, angle * engine::kRad2Deg + 90, 0));
    if (!query) return;
    auto* world = engine::PhysicsWorld::of(engine());
    seen += world->overlapSphere(transform().position(), 2, engine::kAllLayers, true).size();
  }
};

// The physics world is built on the engine, so it is declared after it and destroyed before it.
struct EngineTown {
  engine::Engine engine;
  engine::PhysicsWorld physics{engine};

  EngineTown() {
    engine::GameObject* g = engine.createObject("Ground");
    g->addComponent<engine::GroundCollider>();

    engine::GameObject* v = engine.createObject("TukTuk");
    v->setTag("Player");
    v->transform().setPosition({0, 0.6f, 0});
    auto* rb = v->addComponent<engine::Rigidbody>();
    rb->mass = 400;
    rb->centerOfMass = {0, 0.25f, 0};
    engine::GameObject* hull = v->createChild("Hull");
    // The hull sits 0.95 - 0.25 = 0.7 m above the centre of mass, the same offset BareTown gives
    // its hull shape.
    hull->transform().setLocalPosition({0, 0.95f, 0});
    hull->addComponent<engine::BoxCollider>()->size = {1.3f, 1.3f, 2.6f};
    auto* vc = v->addComponent<vehicle::VehicleController>();
    vc->topSpeed = 30;
    // Set once, before the warm-up; the benchmark loop does not touch the inputs again.
    vc->setInputs(1, 0.3f, 0);

    for (int i = 0; i < kCars; ++i) {
      engine::GameObject* c = engine.createObject("Car");
      // Matches the component's starting angle of 0, so the first step moves the car 0.16 m along
      // the arc instead of making it jump.
      c->transform().setPosition(onLoop(i, 0));
      c->addComponent<engine::Rigidbody>()->isKinematic = true;
      c->addComponent<engine::BoxCollider>()->size = {1.8f, 1.5f, 4};
      c->addComponent<TrafficLoop>()->index = i;
    }
    for (int i = 0; i < kBuildings; ++i) {
      engine::GameObject* b = engine.createObject("Building");
      b->transform().setPosition(buildingAt(i));
      // No Rigidbody is added, which leaves the building static. Sizes here are full edges, where
      // Bullet's box shapes take halves: 4, 6, 4 against 2, 3, 2.
      b->addComponent<engine::BoxCollider>()->size = {4, 6, 4};
    }
    for (int i = 0; i < kTriggers; ++i) {
      engine::GameObject* t = engine.createObject("Zone");
      t->transform().setPosition(triggerAt(i));
      auto* box = t->addComponent<engine::BoxCollider>();
      box->size = {9, 4, 14};
      box->isTrigger = true;
    }
    // 100 steps of 0.02 s: two simulated seconds for the vehicle to settle and pick up speed.
    for (int i = 0; i < kWarmupSteps; ++i) engine.frame(kDt);
  }
};

// Argument: 1 with the 50 sphere queries, 0 without (the stepping alone).
void BM_EngineStep(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  TrafficLoop::query = state.range(0) != 0;
  EngineTown town;
  for (auto _ : state) town.engine.frame(kDt);  // exactly one physics step a frame
  state.counters["bodies"] = static_cast<double>(town.physics.bodyCount());
  state.counters["colliders"] = static_cast<double>(town.physics.colliderCount());
}
BENCHMARK(BM_EngineStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// --- The same world in bare Bullet ------------------------------------------------------------

// The sphere query as the engine answers it, written against Bullet alone: the broadphase's
// candidates in the sphere's box, then the exact sphere test against each shape (boxes,
// spheres and the ground solved directly, compounds by their children, other convex shapes by
// GJK distance), without Bullet's contact generation.
struct Candidates : public btBroadphaseAabbCallback {
  // Reused from query to query: step() clears it first, which keeps the vector's capacity.
  std::vector<btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// Tells whether a sphere at c touches or overlaps a shape placed at `at`; exact contact counts as
// meeting.
bool sphereMeets(const btVector3& c, btScalar r, const btCollisionShape& shape,
                 const btTransform& at) {
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar rr = r + static_cast<const btSphereShape&>(shape).getRadius();
      return (c - at.getOrigin()).length2() <= rr * rr;
    }
    case BOX_SHAPE_PROXYTYPE: {
      // In the box's own frame, clamping the centre to the half extents gives the nearest point of
      // the box. For a car (half width 0.9) and r = 2, a centre 2.8 m to the side is 1.9 m away
      // and meets; at 3 m it is 2.1 m away and does not.
      btVector3 local = at.invXform(c);
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      btVector3 clamped(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()),
                        btClamped(local.z(), -h.z(), h.z()));
      return (local - clamped).length2() <= r * r;
    }
    case STATIC_PLANE_PROXYTYPE: {
      const auto& p = static_cast<const btStaticPlaneShape&>(shape);
      btVector3 n = at.getBasis() * p.getPlaneNormal();
      btVector3 onPlane = at * (p.getPlaneNormal() * p.getPlaneConstant());
      // Tests the sphere's deepest point along the normal, so a sphere wholly below the plane
      // meets it too. With c at 0.75 m and r = 2 over the ground, that point is at -1.25 m.
      return n.dot(c - n * r - onPlane) <= 0;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto& comp = static_cast<const btCompoundShape&>(shape);
      // A child's transform is relative to the compound, so it is combined with the compound's
      // own; the first child that meets settles the answer.
      for (int i = 0; i < comp.getNumChildShapes(); ++i)
        if (sphereMeets(c, r, *comp.getChildShape(i), at * comp.getChildTransform(i))) return true;
      return false;
    }
    default:
      if (!shape.isConvex()) return false;
      btSphereShape sphere(r);
      btTransform ts(btQuaternion::getIdentity(), c);
      btGjkEpaSolver2::sResults res;
      const auto& convex = static_cast<const btConvexShape&>(shape);
      // Distance also returns false when it finds no separation to measure, and only the
      // Penetrating status then means an overlap.
      if (!btGjkEpaSolver2::Distance(&sphere, ts, &convex, at, at.getOrigin() - c, res))
        return res.status == btGjkEpaSolver2::sResults::Penetrating;
      // Distance measures the shapes without their margins. Bullet treats a sphere as a point
      // whose margin is its radius, so the radius enters only here.
      return res.distance <= sphere.getMargin() + convex.getMargin();
  }
}

struct BareTown {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
  btBoxShape hullShape{btVector3(0.65f, 0.65f, 1.3f)};
  btCompoundShape chassisShape;
  btBoxShape carShape{btVector3(0.9f, 0.75f, 2)};
  btBoxShape buildingShape{btVector3(2, 3, 2)};
  btBoxShape zoneShape{btVector3(4.5f, 2, 7)};
  btSphereShape probeShape{2};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> cars;
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  Candidates candidates;
  // Holds the metres travelled along a loop, the same for every car; step() divides it by each
  // radius to get radians.
  float angle = 0;
  long long seen = 0;
  bool query = true;

  btRigidBody* addBody(float mass, btCollisionShape* shape, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    // Mass 0 makes a Bullet body static, and its inertia then stays zero.
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    // Without a motion state the body starts from the transform in this info, so the position is
    // written there before the body is made.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    auto body = std::make_unique<btRigidBody>(info);
    btRigidBody* raw = body.get();
    world.addRigidBody(raw);
    objects.push_back(std::move(body));
    return raw;
  }

  explicit BareTown(bool withQueries) : query(withQueries) {
    // The engine's own world settings (platform/engine/physics/world.cpp, sync.cpp), so both
    // sides do the same work: multipoint contacts, boxes refreshed only for what is awake,
    // the broadphase's motion prediction, and static scenery asleep.
    config.setPlaneConvexMultipointIterations();
    config.setConvexConvexMultipointIterations();
    world.setForceUpdateAllAabbs(false);
    broadphase.m_prediction = 0.5f;
    addBody(0, &groundShape, {0, 0, 0})->forceActivationState(ISLAND_SLEEPING);
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.7f, 0)),
                               &hullShape);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(400, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(400, nullptr, &chassisShape, inertia);
    info.m_startWorldTransform.setOrigin({0, 0.85f, 0});
    chassis = std::make_unique<btRigidBody>(info);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_maxSuspensionTravelCm = 20;
    tuning.m_suspensionStiffness = 40;
    tuning.m_frictionSlip = 1.6f;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    vehicle->addWheel({0, 0.05f, 1}, down, axle, 0.25f, 0.25f, tuning, true);
    vehicle->addWheel({-0.6f, 0.05f, -0.8f}, down, axle, 0.25f, 0.25f, tuning, false);
    vehicle->addWheel({0.6f, 0.05f, -0.8f}, down, axle, 0.25f, 0.25f, tuning, false);
    world.addAction(vehicle.get());

    for (int i = 0; i < kCars; ++i) {
      Vec3 p = onLoop(i, 0);
      btRigidBody* car = addBody(0, &carShape, {p.x, p.y, p.z});
      car->setCollisionFlags(car->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      car->setActivationState(DISABLE_DEACTIVATION);
      cars.push_back(car);
    }
    for (int i = 0; i < kBuildings; ++i) {
      Vec3 p = buildingAt(i);
      addBody(0, &buildingShape, {p.x, p.y, p.z})->forceActivationState(ISLAND_SLEEPING);
    }
    for (int i = 0; i < kTriggers; ++i) {
      auto zone = std::make_unique<btCollisionObject>();
      Vec3 p = triggerAt(i);
      zone->setCollisionShape(&zoneShape);
      zone->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      zone->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      zone->forceActivationState(ISLAND_SLEEPING);
      world.addCollisionObject(zone.get());
      objects.push_back(std::move(zone));
    }
    for (int i = 0; i < kWarmupSteps; ++i) step();
  }

  void step() {
    // 8 * 0.02 = 0.16 m a step; on the 8 m loop that is 0.02 rad, the same as TrafficLoop.
    angle += kCarSpeed * kDt;
    for (int i = 0; i < kCars; ++i) {
      float a = angle / loopRadius(i);
      Vec3 p = onLoop(i, a);
      btTransform t(btQuaternion(btVector3(0, 1, 0), a + SIMD_HALF_PI), btVector3(p.x, p.y, p.z));
      // Cars are moved before the world steps, and each query follows its own car's move, so it
      // runs around the new position.
      cars[static_cast<std::size_t>(i)]->setWorldTransform(t);
      if (!query) continue;
      const btVector3& c = t.getOrigin();
      const btScalar r = probeShape.getRadius();
      candidates.found.clear();
      broadphase.aabbTest(c - btVector3(r, r, r), c + btVector3(r, r, r), candidates);
      // The count includes the car's own box, whose centre is the query's centre, and the ground
      // 0.75 m below, so each query adds at least 2.
      for (btCollisionObject* o : candidates.found)
        if (sphereMeets(c, r, *o->getCollisionShape(), o->getWorldTransform())) ++seen;
    }
    // The two rear wheels share the drive: 1,400 in all on a mass of 400.
    vehicle->applyEngineForce(700, 1);
    vehicle->applyEngineForce(700, 2);
    vehicle->setSteeringValue(0.15f, 0);
    // With 0 substeps Bullet advances once by exactly the time given, with no leftover carried
    // over and no interpolation.
    world.stepSimulation(kDt, 0, kDt);
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareTown town(state.range(0) != 0);
  for (auto _ : state) town.step();
  // Should read 372: the ground, the chassis, 50 cars, 300 buildings and 20 zones.
  state.counters["objects"] = static_cast<double>(town.world.getNumCollisionObjects());
}
BENCHMARK(BM_BareBulletStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
