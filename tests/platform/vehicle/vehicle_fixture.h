// A headless engine with physics, flat ground and a tuk-tuk built the way the game's prefab is:
// a Rigidbody with a low centre of mass, the body box on a child object, and the controller.
#pragma once

#include <cmath>

#include "platform/engine/audio.h"
#include "platform/engine/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/engine_fixture.h"

namespace vehicle::testing {

class VehicleTest : public testing_support::EngineTest {
 protected:
  engine::PhysicsWorld world_{*engine_};

  void SetUp() override {
    VehicleController::onAudioCreated = nullptr;
    VehicleController::onHandledCollision = nullptr;
  }
  void TearDown() override {
    VehicleController::onAudioCreated = nullptr;
    VehicleController::onHandledCollision = nullptr;
  }

  // Ground whose surface passes through the origin, tilted `pitch` degrees about X (nose down
  // when driving along +Z) and `roll` about Z.
  engine::GameObject* ground(float pitch = 0, float roll = 0) {
    engine::GameObject* g = engine_->createObject("Ground");
    g->transform().setRotation(engine::Quat::euler(pitch, 0, roll));
    g->addComponent<engine::GroundCollider>();
    return g;
  }

  VehicleController* tukTuk(engine::Vec3 pos = {0, 0.6f, 0}, engine::Quat rot = engine::Quat{}) {
    engine::GameObject* v = engine_->createObject("TukTuk");
    v->setTag("Player");
    v->transform().setPosition(pos);
    v->transform().setRotation(rot);
    auto* rb = v->addComponent<engine::Rigidbody>();
    rb->mass = 400;
    rb->centerOfMass = {0, 0.25f, 0};
    engine::GameObject* shell = v->createChild("Body");
    shell->setTag("Player");
    shell->transform().setLocalPosition({0, 0.95f, 0});
    shell->addComponent<engine::BoxCollider>()->size = {1.3f, 1.3f, 2.6f};
    auto* vc = v->addComponent<VehicleController>();
    vc->engineClip = engine::registerClip("test_engine", 2.0f);
    vc->crashClip = engine::registerClip("test_crash", 0.8f);
    return vc;
  }

  void steps(int n) { runFrames(n, engine::Time::kFixedDeltaTime); }
  void seconds(double s) {
    steps(static_cast<int>(std::lround(s / engine::Time::kFixedDeltaTime)));
  }

  // Heading in degrees, clockwise from +Z seen from above.
  static float heading(const engine::GameObject& o) {
    engine::Vec3 f = o.transform().forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
  }
};

}  // namespace vehicle::testing
