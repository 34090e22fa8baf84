#include "platform/engine/physics/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Works out at 0.02 s: the hitch test below counts 25 steps in a frame of 0.5 s. At 10 m/s an
// object thus moves 0.2 m a step, the sum behind the step counts here.
constexpr double kStep = Time::kFixedDeltaTime;

// Writes down every notification its object gets, with the other side's name and tag.
class Recorder : public Component {
 public:
  // The texts are built inside the callback, so they stay readable after the other object has been
  // hidden or destroyed. They stand in order of arrival, which ElementsAre checks together with
  // the count.
  std::vector<std::string> seen;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& o) override { seen.push_back("enter " + describe(o)); }
  void OnTriggerExit(Collider& o) override { seen.push_back("exit " + describe(o)); }
  void OnCollisionEnter(const Collision& c) override {
    seen.push_back("hit " + describe(*c.other));
    // Stored as a copy to outlast the callback. The pointers inside still refer to scene objects,
    // so tests read them while the scene exists.
    collisions.push_back(c);
  }
  void OnCollisionExit(const Collision& c) override {
    seen.push_back("part " + describe(*c.other));
  }

 private:
  static std::string describe(Collider& o) {
    return o.gameObject().name() + "/" + o.gameObject().tag();
  }
};

// Moves its object by hand every physics step, as traffic and tweens do.
class Mover : public Component {
 public:
  Vec3 velocity{};
  void FixedUpdate() override {
    // Writes the world position and leaves a Rigidbody's velocity alone, so the objects it drives
    // here are kinematic or have no body; otherwise two sources of motion would compete. With a
    // velocity of 6 m/s the object moves 0.12 m a step.
    transform().setPosition(transform().position() + velocity * engine().time().fixedDeltaTime());
  }
};

class PhysicsTest : public testing_support::EngineTest {
 protected:
  // As a member of the derived fixture it is built after the base's engine_ and destroyed before
  // it, which it needs because it is bound to that engine.
  PhysicsWorld world_{*engine_};

  // Each frame lasts one fixed step, so n frames give n physics steps: steps(50) is one second of
  // simulated time.
  void steps(int n) { runFrames(n, kStep); }

  // The box is static until body() is called on its object. Its fields are set before a step or
  // query has seen the collider, so no fieldsChanged() is needed here, unlike for a later edit.
  GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
    GameObject* o = engine_->createObject(name);
    o->transform().setPosition(pos);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
  }
  // With its object left at the origin the surface lies at y = 0, so a box 1 m tall rests with its
  // centre at y = 0.5.
  GameObject* ground() {
    GameObject* g = engine_->createObject("Ground");
    g->addComponent<GroundCollider>();
    return g;
  }
  // The body starts out dynamic; tests set isKinematic afterwards where they need it. Without
  // gravity or contacts a velocity given once carries on, so the position after n steps can be
  // worked out by hand.
  Rigidbody* body(GameObject* o, bool gravity = true) {
    auto* rb = o->addComponent<Rigidbody>();
    rb->useGravity = gravity;
    return rb;
  }
};

// --- Triggers -------------------------------------------------------------------------------

struct CrossingCase {
  const char* name;
  float kmh;
  bool kinematic;  // moved by hand rather than by its velocity
  bool smallSphere;
  // GoogleTest finds this function by argument lookup and prints the case's name in a failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerCrossing : public PhysicsTest, public ::testing::WithParamInterface<CrossingCase> {};

// At 150 km/h the car covers 41.67 m/s * 0.02 s = 0.83 m a step, while the tiny sphere overlaps
// the gate along just 0.05 + 0.2 = 0.25 m of its path. Looking at the positions after each step
// could miss the gate altogether, so the path between two steps has to count as well.
TEST_P(TriggerCrossing, EnterAndExitOnceThroughAThinTrigger) {
  const CrossingCase& k = GetParam();
  GameObject* gate = box("Gate", {0, 1, 0}, {0.05f, 3, 3}, true);
  auto* gateLog = gate->addComponent<Recorder>();

  GameObject* car = engine_->createObject("Car");
  car->setTag("Player");
  car->transform().setPosition({-12, 1, 0});
  if (k.smallSphere) {
    car->addComponent<SphereCollider>()->radius = 0.1f;
  } else {
    car->addComponent<BoxCollider>()->size = {1.2f, 1, 2};
  }
  auto* carLog = car->addComponent<Recorder>();
  Rigidbody* rb = body(car, false);
  // Converts km/h to m/s. The loop below ends on position and not on a step count because the
  // cases differ widely: the 24 m take about 864 steps at 5 km/h and 29 at 150 km/h.
  Vec3 v{k.kmh / 3.6f, 0, 0};
  if (k.kinematic) {
    rb->isKinematic = true;
    car->addComponent<Mover>()->velocity = v;
  } else {
    rb->setVelocity(v);
  }

  while (car->transform().position().x < 12) steps(1);

  // Both sides are told, and each hears the name and tag of the other. The gate was given no tag
  // and so shows up as "Untagged".
  EXPECT_THAT(gateLog->seen, ElementsAre("enter Car/Player", "exit Car/Player"));
  EXPECT_THAT(carLog->seen, ElementsAre("enter Gate/Untagged", "exit Gate/Untagged"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, TriggerCrossing,
                         ::testing::Values(CrossingCase{"Dynamic5", 5, false, false},
                                           CrossingCase{"Dynamic50", 50, false, false},
                                           CrossingCase{"Dynamic150", 150, false, false},
                                           CrossingCase{"Kinematic150", 150, true, false},
                                           CrossingCase{"TinySphere5", 5, false, true},
                                           CrossingCase{"TinySphere150", 150, false, true},
                                           CrossingCase{"KinematicTinySphere150", 150, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, HiddenTriggersFireNothingAndLeavingByHidingSendsNoExit) {
  GameObject* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
  auto* zoneLog = zone->addComponent<Recorder>();
  GameObject* car = box("Car", {-10, 0, 0}, {1, 1, 1});
  car->setTag("Player");
  Rigidbody* rb = body(car, false);
  auto* mover = car->addComponent<Mover>();
  rb->isKinematic = true;

  // A hidden zone: the car drives straight through and nobody hears of it.
  zone->setActive(false);
  mover->velocity = {10, 0, 0};
  steps(100);  // x: -10 -> +10
  EXPECT_THAT(zoneLog->seen, IsEmpty());

  // Shown again with the car parked inside: a new enter.
  mover->velocity = {};
  car->transform().setPosition({0, 0, 0});
  // The car was put inside while the zone was hidden, so it crosses no border: the enter has to
  // come from the overlap that the next step finds.
  zone->setActive(true);
  steps(2);
  EXPECT_THAT(zoneLog->seen, ElementsAre("enter Car/Player"));

  // Hiding the zone, or the car, or disabling the car's collider: no exit; back again: enter.
  zone->setActive(false);
  steps(2);
  zone->setActive(true);
  steps(2);
  car->setActive(false);
  steps(2);
  car->setActive(true);
  steps(2);
  car->getComponent<BoxCollider>()->setEnabled(false);
  steps(2);
  car->getComponent<BoxCollider>()->setEnabled(true);
  steps(2);
  // The first enter comes from the parking above, the other three from the zone shown again, the
  // car shown again and the collider enabled again. An exit sent on one of the hidings would stand
  // between them and fail the match.
  EXPECT_THAT(zoneLog->seen, ElementsAre("enter Car/Player", "enter Car/Player", "enter Car/Player",
                                         "enter Car/Player"));

  // Driving out is an ordinary exit.
  mover->velocity = {20, 0, 0};
  // 30 steps of 0.4 m take the car from 0 to x = 12. The overlap ends past 2 + 0.5 = 2.5 m, in the
  // seventh step.
  steps(30);
  EXPECT_EQ(zoneLog->seen.back(), "exit Car/Player");
}

TEST_F(PhysicsTest, ChildCollidersReportToTheirBodyAndStaticPairsNever) {
  GameObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  auto* zoneLog = zone->addComponent<Recorder>();
  // A static collider sitting inside a static trigger: no body, no notification.
  box("Rock", {0, 0, 0}, {0.5f, 0.5f, 0.5f});

  GameObject* car = engine_->createObject("Car");
  car->transform().setPosition({-6, 0, 0});
  Rigidbody* rb = body(car, false);
  auto* carLog = car->addComponent<Recorder>();
  GameObject* bumper = car->createChild("Bumper");
  bumper->setTag("Player");
  // At z = 1 the bumper spans 0.85 to 1.15 and the zone ends at z = 1, so they share a strip 0.15
  // m wide along the path. The car's own object has no collider, which leaves the bumper as the
  // part that the zone meets.
  bumper->transform().setLocalPosition({0, 0, 1});
  bumper->addComponent<BoxCollider>()->size = {1, 0.5f, 0.3f};
  auto* bumperLog = bumper->addComponent<Recorder>();
  EXPECT_EQ(bumper->getComponent<BoxCollider>()->attachedRigidbody(), rb);

  rb->setVelocity({6, 0, 0});
  steps(100);
  // The zone names the object that holds the collider, which is why the tag sits on the bumper.
  // The bumper and the object with the body both hear of the zone, once each way. The rock lies
  // inside the zone the whole time and adds nothing.
  EXPECT_THAT(zoneLog->seen, ElementsAre("enter Bumper/Player", "exit Bumper/Player"));
  EXPECT_THAT(bumperLog->seen, ElementsAre("enter Zone/Untagged", "exit Zone/Untagged"));
  EXPECT_THAT(carLog->seen, ElementsAre("enter Zone/Untagged", "exit Zone/Untagged"));
}

TEST_F(PhysicsTest, TriggerHandlersMayDestroyAndHideWhatTheyTouch) {
  // A pick-up that removes the car and a gate that hides itself, both in one step.
  struct Eater : Component {
    void OnTriggerEnter(Collider& o) override { engine().destroy(&o.gameObject()); }
  };
  struct Hider : Component {
    int enters = 0;
    void OnTriggerEnter(Collider&) override {
      ++enters;
      gameObject().setActive(false);
    }
  };
  GameObject* gate = box("Gate", {0, 0, 0}, {3, 3, 3}, true);
  auto* hider = gate->addComponent<Hider>();
  GameObject* eater = box("Eater", {0, 0, 0}, {2, 2, 2}, true);
  eater->addComponent<Eater>();
  // The car gets the one body in this scene, so the two triggers report it and not each other;
  // otherwise the eater could destroy the gate. Both handlers change the scene while notifications
  // are being handed out, and whichever runs first, the gate must count exactly one enter.
  GameObject* car = box("Car", {0, 0, 0}, {1, 1, 1});
  body(car, false);
  steps(3);
  EXPECT_EQ(hider->enters, 1);
  EXPECT_EQ(engine_->find("/Car"), nullptr);
  // The world's own count is checked too, since an object that is gone from the engine could still
  // have left its body behind.
  EXPECT_EQ(world_.bodyCount(), 0u);
}

// --- Bodies -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, KinematicAndDynamicSwitchInTheMiddleOfADrive) {
  ground();
  GameObject* car = box("Car", {0, 0.5f, 0}, {1, 1, 2});
  Rigidbody* rb = body(car);
  rb->mass = 300;
  steps(25);  // settles on the ground
  rb->setVelocity({0, 0, 8});
  // Half a second at 8 m/s would be 4 m without friction. The bound of 2 m below leaves room for
  // the ground slowing the car.
  steps(25);
  Vec3 moving = car->transform().position();
  EXPECT_GT(moving.z, 2.0f);

  // Frozen: physics stops moving it; its object can be placed anywhere.
  rb->isKinematic = true;
  steps(25);
  EXPECT_FLOAT_EQ(car->transform().position().z, moving.z);
  car->transform().setPosition({20, 3, 20});
  steps(5);
  // Asks the world and not the transform, to show that the collider went along with the position
  // set by hand. The ground lies 3 m below this 0.2 m probe, so the car must be the one result.
  std::vector<Collider*> here = world_.overlapSphere({20, 3, 20}, 0.2f);
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(&here[0]->gameObject(), car);
  EXPECT_FLOAT_EQ(car->transform().position().y, 3);  // no gravity while kinematic

  // Released: it starts at rest where it was put and falls back to the ground.
  rb->isKinematic = false;
  steps(1);
  EXPECT_LT(std::fabs(rb->velocity().x) + std::fabs(rb->velocity().z), 1e-3f);
  // 100 steps are 2 s. The fall of 2.5 m, from y = 3 to y = 0.5, takes about 0.71 s, and the rest
  // is for settling.
  steps(100);
  Vec3 p = car->transform().position();
  EXPECT_NEAR(p.x, 20, 0.05f);
  EXPECT_NEAR(p.z, 20, 0.05f);
  EXPECT_NEAR(p.y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, AKinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  ground();
  GameObject* ball = engine_->createObject("Ball");
  ball->transform().setPosition({0, 0.5f, 0});
  ball->addComponent<SphereCollider>();
  Rigidbody* ballRb = body(ball);
  GameObject* plough = box("Plough", {-3, 0.5f, 0}, {0.5f, 1, 2});
  body(plough)->isKinematic = true;
  plough->addComponent<Mover>()->velocity = {4, 0, 0};
  steps(50);  // the plough reaches x = 1 and sweeps the ball ahead of it
  EXPECT_NEAR(plough->transform().position().x, 1, 1e-3f);
  // The plough's front face ends at 1 + 0.25 = 1.25 m, so a ball centre short of 1.2 m would mean
  // that the plough had passed through it.
  EXPECT_GT(ball->transform().position().x, 1.2f);
  EXPECT_GT(ballRb->velocity().x, 1.0f);
}

TEST_F(PhysicsTest, AStaticColliderMovedByItsScriptHitsWithItsSpeed) {
  // Traffic moves its own objects and has no Rigidbody: what it runs into feels its speed.
  GameObject* ball = engine_->createObject("Ball");
  ball->addComponent<SphereCollider>();
  auto* ballLog = ball->addComponent<Recorder>();
  Rigidbody* ballRb = body(ball, false);
  GameObject* car = box("Traffic", {-4, 0, 0}, {1, 1, 1});
  car->addComponent<Mover>()->velocity = {6, 0, 0};
  // In 60 steps the car goes 7.2 m, from x = -4 to 3.2, straight through the place where the ball
  // was at rest.
  steps(60);
  ASSERT_EQ(ballLog->collisions.size(), 1u);
  // There is no body to read a speed from, so the 6 m/s must come from how far the object moved,
  // 0.12 m in 0.02 s. A static collider taken as standing still would give 0, as the ball is at
  // rest too.
  EXPECT_NEAR(ballLog->collisions[0].relativeSpeed, 6, 0.3f);
  EXPECT_EQ(ballLog->collisions[0].otherRigidbody, nullptr);
  EXPECT_GT(ballRb->velocity().x, 5);
  EXPECT_GT(ball->transform().position().x, car->transform().position().x);
}

TEST_F(PhysicsTest, CollisionReportsRelativeSpeedContactsAndBothSides) {
  GameObject* wall = box("Wall", {5, 0, 0}, {1, 4, 4});
  auto* wallLog = wall->addComponent<Recorder>();
  GameObject* crate = box("Crate", {0, 0, 0}, {1, 1, 1});
  crate->setTag("Player");
  auto* crateLog = crate->addComponent<Recorder>();
  Rigidbody* rb = body(crate, false);
  rb->setVelocity({10, 0, 0});
  // The crate's front face has 4 m to go to the wall's face at x = 4.5, which takes 20 steps of
  // 0.2 m; the other 20 leave room for what follows the hit.
  steps(40);

  ASSERT_EQ(wallLog->collisions.size(), 1u);
  ASSERT_EQ(crateLog->collisions.size(), 1u);
  // Each side gets its own view of the same hit. relativeVelocity is the receiver's velocity less
  // the other's, so the crate sees 10 - 0 and the wall 0 - 10, while relativeSpeed is positive for
  // both.
  const Collision& w = wallLog->collisions[0];
  const Collision& c = crateLog->collisions[0];
  EXPECT_NEAR(w.relativeSpeed, 10, 0.2f);
  EXPECT_NEAR(c.relativeSpeed, 10, 0.2f);
  EXPECT_GE(w.contactCount, 1);
  EXPECT_EQ(w.otherObject, crate);
  EXPECT_EQ(w.otherRigidbody, rb);
  EXPECT_EQ(c.otherRigidbody, nullptr);
  EXPECT_NEAR(c.relativeVelocity.x, 10, 0.2f);  // the crate's velocity against the wall's
  EXPECT_NEAR(w.relativeVelocity.x, -10, 0.2f);
  EXPECT_LT(c.normal.x, -0.9f);  // from the wall towards the crate
  EXPECT_EQ(wallLog->seen.front(), "hit Crate/Player");

  // Pulled away again: the contact ends once on each side.
  rb->teleport({-5, 0, 0}, Quat{});
  steps(3);
  EXPECT_EQ(wallLog->seen.back(), "part Crate/Player");
  EXPECT_EQ(crateLog->seen.back(), "part Wall/Untagged");
  // The check of the last entry would also accept several ends in a row, so they are counted as
  // well.
  EXPECT_EQ(std::count(wallLog->seen.begin(), wallLog->seen.end(), "part Crate/Player"), 1);
}

TEST_F(PhysicsTest, RestingContactDoesNotFlicker) {
  ground();
  GameObject* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
  auto* log = crate->addComponent<Recorder>();
  body(crate);
  // Six seconds: the fall takes about 0.55 s and the crate lies still for the rest. A contact lost
  // and found again in that time would add "part" and "hit" entries.
  steps(300);
  EXPECT_THAT(log->seen, ElementsAre("hit Ground/Untagged"));
  // The centre starts at 2 m and the half height is 0.5, which gives the drop of 1.5 m and about
  // 5.42 m/s. Gravity adds 0.196 m/s in a step, so the tolerance is a little more than one step's
  // worth.
  ASSERT_EQ(log->collisions.size(), 1u);
  // Dropped from 1.5 m: v = sqrt(2 g h).
  EXPECT_NEAR(log->collisions[0].relativeSpeed, std::sqrt(2 * 9.81f * 1.5f), 0.25f);
}

// --- Queries --------------------------------------------------------------------------------

// Nearest first, whatever the order the colliders joined: a box joined first but farther
// comes after a sphere and a body's box that are nearer; ties keep the join order.
TEST_F(PhysicsTest, OverlapSphereNearestOrdersByDistanceToTheSurface) {
  box("FarBox", {0, 0, 2.5f}, {1, 1, 1});                   // surface 2 m away
  GameObject* s = engine_->createObject("Ball");
  s->transform().setPosition({-1.6f, 0, 0});
  s->addComponent<SphereCollider>()->radius = 0.5f;          // 1.1 m
  GameObject* car = box("BodyBox", {0, 0, -1.0f}, {1, 1, 1});  // 0.5 m, part of a body
  body(car, false);
  box("Inside", {0, 0.2f, 0}, {1, 1, 1});                   // the centre is inside: 0
  box("TieA", {3, 0, 0}, {1, 1, 1});                        // 2.5 m
  box("TieB", {-3, 0, 0}, {1, 1, 1});                       // 2.5 m
  box("OutOfRange", {0, 0, 4}, {1, 1, 1});
  std::vector<Collider*> found;
  std::vector<float> d;
  world_.overlapSphereNearestInto({0, 0, 0}, 3, &found, &d);
  std::vector<std::string> names;
  for (Collider* c : found) names.push_back(c->gameObject().name());
  EXPECT_THAT(names, ElementsAre("Inside", "BodyBox", "Ball", "FarBox", "TieA", "TieB"));
  ASSERT_EQ(d.size(), 6u);
  const float want[] = {0, 0.5f, 1.1f, 2, 2.5f, 2.5f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(d[i], want[i], 1e-3f) << names[i];
  // The same filters as the plain query.
  world_.overlapSphereNearestInto({0, 0, 0}, 3, &found, nullptr, 0);
  EXPECT_THAT(found, IsEmpty());
}

// A turned box finds what its corners reach and not what an unturned box of the same size
// would; bad sizes find nothing.
TEST_F(PhysicsTest, OverlapBoxTurnsWithItsRotation) {
  box("AlongTheDiagonal", {2.2f, 0, 2.2f}, {0.5f, 0.5f, 0.5f});
  box("OnTheXAxis", {2.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
  auto names = [&](Quat q, Vec3 half) {
    std::vector<Collider*> found;
    world_.overlapBoxInto({0, 0, 0}, half, q, &found);
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->gameObject().name());
    return out;
  };
  // Long along its own z: turned 45 degrees it reaches the diagonal, unturned the x axis not
  // at all (2.2 m is beyond its 0.5 m half width).
  EXPECT_THAT(names(Quat::euler({0, 45, 0}), {0.5f, 0.5f, 3.5f}), ElementsAre("AlongTheDiagonal"));
  EXPECT_THAT(names(Quat::euler({0, 90, 0}), {0.5f, 0.5f, 3.5f}), ElementsAre("OnTheXAxis"));
  EXPECT_THAT(names(Quat::euler({0, 0, 0}), {0.5f, 0.5f, 3.5f}), IsEmpty());
  EXPECT_THAT(names(Quat::euler({0, 45, 0}), {-1, 0.5f, 3.5f}), IsEmpty());
}

TEST_F(PhysicsTest, OverlapSphereFiltersByLayerAndTriggers) {
  GameObject* a = box("A", {1, 0, 0}, {1, 1, 1});
  GameObject* b = box("B", {0, 0, 1}, {1, 1, 1});
  b->setLayer(9);
  GameObject* zone = box("Zone", {0, 0, -1}, {1, 1, 1}, true);
  zone->setLayer(9);
  GameObject* far = box("Far", {30, 0, 0}, {1, 1, 1});
  far->setLayer(9);
  GameObject* car = box("Car", {-1, 0, 0}, {1, 1, 1});
  car->setLayer(3);
  body(car, false);
  GameObject* hidden = box("Hidden", {0, 0, 0}, {1, 1, 1});
  hidden->setActive(false);

  // Keeps the order of the query's result, and ElementsAre compares it: hits are expected in the
  // order in which the objects were created.
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name());
    return out;
  };
  // No step has run yet: the query brings new colliders in by itself.
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 1)), ElementsAre("A", "B", "Zone", "Car"));
  // The mask holds one bit per layer. 1u << 9 keeps B and Zone; bits 3 and 0 together keep Car and
  // also A, which was left on layer 0. A mask of 0 matches no layer at all.
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 1, 1u << 9)), ElementsAre("B", "Zone"));
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 1, 1u << 9, false)), ElementsAre("B"));
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 1, (1u << 3) | 1u)), ElementsAre("A", "Car"));
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 1, 0)), IsEmpty());
  // The boxes around the origin begin 0.5 m away from it, out of reach for a radius of 0.2. Hidden
  // sits right at the origin and would turn up here if inactive objects counted.
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, 0.2f)), IsEmpty());
  EXPECT_THAT(names(world_.overlapSphere({0, 0, 0}, -1)), IsEmpty());

  // Moved statics are found where they went after the next step.
  a->transform().setPosition({30, 0, 3});
  steps(1);
  // A now begins at z = 2.5 and Far ends at z = 0.5, each 1 m from the probe's centre, so a radius
  // of 1.2 reaches both.
  EXPECT_THAT(names(world_.overlapSphere({30, 0, 1.5f}, 1.2f)), ElementsAre("A", "Far"));

  RaycastHit hit;
  // The car's near face is at x = -1.5, 8.5 m from the start of the ray. With layer 9 alone the
  // ray passes between B and Zone, which begin 0.5 m to either side of it, and goes on to Far.
  ASSERT_TRUE(world_.raycast({-10, 0, 0}, {1, 0, 0}, 100, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Car");
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  ASSERT_TRUE(world_.raycast({-10, 0, 0}, {1, 0, 0}, 100, &hit, 1u << 9));
  EXPECT_EQ(hit.collider->gameObject().name(), "Far");
}

// --- Sphere casts -----------------------------------------------------------------------------

// One obstacle in an empty world and a sphere of radius 0.5 cast at it; the distances are worked
// out by hand from where the grown shape begins.
struct SphereCastCase {
  const char* name;
  enum Shape { Box, RotatedBox, ScaledBox, Ball, Capsule, Ground, Mesh } shape;
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  // When false, the test ends after checking the miss, so distance, normal and tolerance are not
  // read.
  bool hits;
  float distance;  // how far the centre goes
  Vec3 normal;
  float tolerance;
  friend void PrintTo(const SphereCastCase& c, std::ostream* os) { *os << c.name; }
};

class SphereCast : public PhysicsTest, public ::testing::WithParamInterface<SphereCastCase> {};

// The box cases expect sharp edges to within 0.1 mm, unlike the overlap test further down, where
// corners are rounded by a margin of 4 cm. Such rounding would move box_edge from 8.6 to about
// 8.62 and fail.
TEST_P(SphereCast, MeetsTheShapeWhereTheGrownShapeBegins) {
  const SphereCastCase& c = GetParam();
  GameObject* o = nullptr;
  switch (c.shape) {
    case SphereCastCase::Box:  // 2 m cube at the origin
      o = box("Obstacle", {}, {2, 2, 2});
      break;
    case SphereCastCase::RotatedBox:  // the same, turned 45 degrees: an edge faces -X
      o = box("Obstacle", {}, {2, 2, 2});
      o->transform().setRotation(Quat::euler(0, 45, 0));
      break;
    case SphereCastCase::ScaledBox:  // a 1 m cube scaled to 2 m by its object
      o = box("Obstacle", {}, {1, 1, 1});
      o->transform().setLocalScale({2, 2, 2});
      break;
    case SphereCastCase::Ball:
      o = engine_->createObject("Obstacle");
      o->addComponent<SphereCollider>()->radius = 1;
      break;
    case SphereCastCase::Capsule: {  // a tree trunk: radius 0.5, 3 m tall, segment y -1..1
      o = engine_->createObject("Obstacle");
      auto* cap = o->addComponent<CapsuleCollider>();
      cap->radius = 0.5f;
      cap->height = 3;
      break;
    }
    case SphereCastCase::Ground:
      o = ground();
      break;
    case SphereCastCase::Mesh: {  // a wall of two triangles in the plane x = 0
      o = engine_->createObject("Obstacle");
      auto* mesh = o->addComponent<MeshCollider>();
      mesh->vertices = {{0, -5, -5}, {0, 5, -5}, {0, 5, 5}, {0, -5, 5}};
      mesh->triangles = {0, 1, 2, 0, 2, 3};
      break;
    }
  }
  RaycastHit hit;
  // The direction goes in as the table gives it, not normalized. For {1, 0, 1} the distance is
  // still expected in metres along the unit direction, not in multiples of the vector.
  bool got = world_.sphereCast(c.origin, 0.5f, c.direction, c.maxDistance, &hit);
  ASSERT_EQ(got, c.hits);
  if (!c.hits) return;
  EXPECT_EQ(hit.collider->gameObject().name(), o->name());
  EXPECT_NEAR(hit.distance, c.distance, c.tolerance);
  EXPECT_NEAR(hit.normal.x, c.normal.x, 0.02f);
  EXPECT_NEAR(hit.normal.y, c.normal.y, 0.02f);
  EXPECT_NEAR(hit.normal.z, c.normal.z, 0.02f);
  // The touching point lies one radius from the centre, against the normal.
  Vec3 centre = c.origin + c.direction.normalized() * hit.distance;
  Vec3 expect = centre - hit.normal * 0.5f;
  EXPECT_NEAR((hit.point - expect).length(), 0, c.tolerance + 1e-3f);
}

using SC = SphereCastCase;
// The sphere's radius adds to the shape. box_edge runs 0.3 above the top face: sqrt(0.25 - 0.09) =
// 0.4, so the distance is 9 - 0.4 = 8.6 and the normal (-0.4, 0.3) / 0.5. In capsule_cap the radii
// add up to 1 and the path runs 0.6 above the segment's end: 10 - sqrt(1 - 0.36) = 9.2. A sphere
// that overlaps the shape at the start is a miss: box_started_inside has its centre 0.2 m from the
// face.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SphereCast,
    ::testing::Values(
        SC{"box_face", SC::Box, {-10, 0, 0}, {1, 0, 0}, 100, true, 8.5f, {-1, 0, 0}, 1e-4f},
        // 0.3 above the top face: it catches the top front edge, 0.4 before the face.
        SC{"box_edge",
           SC::Box,
           {-10, 1.3f, 0},
           {1, 0, 0},
           100,
           true,
           8.6f,
           {-0.8f, 0.6f, 0},
           1e-4f},
        // 0.3 above and 0.3 beside: the corner, sqrt(0.07) before the face.
        SC{"box_corner",
           SC::Box,
           {-10, 1.3f, 1.3f},
           {1, 0, 0},
           100,
           true,
           8.735425f,
           {-0.529150f, 0.6f, 0.6f},
           1e-4f},
        SC{"box_grazed_past", SC::Box, {-10, 1.51f, 0}, {1, 0, 0}, 100, false, 0, {}, 0},
        SC{"box_out_of_reach", SC::Box, {-10, 0, 0}, {1, 0, 0}, 8.4f, false, 0, {}, 0},
        SC{"box_behind", SC::Box, {-10, 0, 0}, {-1, 0, 0}, 100, false, 0, {}, 0},
        SC{"box_started_inside", SC::Box, {-1.2f, 0, 0}, {1, 0, 0}, 100, false, 0, {}, 0},
        // Head-on to the upright edge: 0.5 from it, 9 m less 0.5 / sqrt(2) on each axis.
        SC{"box_diagonal",
           SC::Box,
           {-10, 0, -10},
           {1, 0, 1},
           100,
           true,
           (9 - 0.5f / 1.41421356f) * 1.41421356f,
           {-0.70710678f, 0, -0.70710678f},
           1e-3f},
        SC{"rotated_box_edge",
           SC::RotatedBox,
           {-10, 0, 0},
           {1, 0, 0},
           100,
           true,
           10 - 1.41421356f - 0.5f,
           {-1, 0, 0},
           1e-3f},
        SC{"scaled_box", SC::ScaledBox, {-10, 0, 0}, {1, 0, 0}, 100, true, 8.5f, {-1, 0, 0}, 1e-4f},
        SC{"ball_centre", SC::Ball, {-10, 0, 0}, {1, 0, 0}, 100, true, 8.5f, {-1, 0, 0}, 1e-4f},
        SC{"ball_off_centre",
           SC::Ball,
           {-10, 1.2f, 0},
           {1, 0, 0},
           100,
           true,
           9.1f,
           {-0.6f, 0.8f, 0},
           1e-4f},
        SC{"capsule_side", SC::Capsule, {-10, 0, 0}, {1, 0, 0}, 100, true, 9, {-1, 0, 0}, 1e-4f},
        SC{"capsule_cap",
           SC::Capsule,
           {-10, 1.6f, 0},
           {1, 0, 0},
           100,
           true,
           9.2f,
           {-0.8f, 0.6f, 0},
           1e-4f},
        SC{"capsule_from_above",
           SC::Capsule,
           {0, 10, 0},
           {0, -1, 0},
           100,
           true,
           8,
           {0, 1, 0},
           1e-4f},
        SC{"ground_from_above",
           SC::Ground,
           {0, 5, 0},
           {0, -1, 0},
           100,
           true,
           4.5f,
           {0, 1, 0},
           1e-4f},
        SC{"ground_slanting",
           SC::Ground,
           {0, 5, 0},
           {0, -1, 1},
           100,
           true,
           4.5f * 1.41421356f,
           {0, 1, 0},
           1e-4f},
        SC{"ground_parallel", SC::Ground, {0, 1, 0}, {1, 0, 0}, 100, false, 0, {}, 0},
        // Bullet's sweep: good to a couple of centimetres.
        SC{"mesh_wall", SC::Mesh, {-10, 0, 0}, {1, 0, 0}, 100, true, 9.5f, {-1, 0, 0}, 0.03f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, SphereCastFiltersLikeARaycast) {
  GameObject* zone = box("Zone", {-6, 0, 0}, {1, 4, 4}, true);
  zone->setLayer(9);
  GameObject* car = box("Car", {-3, 0, 0}, {1, 1, 1});
  Rigidbody* carBody = body(car, false);
  GameObject* wall = box("Wall", {0, 0, 0}, {1, 4, 4});
  wall->setLayer(9);
  // If inactive objects counted, this box would be the first hit, 1 m from the start.
  GameObject* hidden = box("Hidden", {-8, 0, 0}, {1, 4, 4});
  hidden->setActive(false);

  // Gives the first hit as text, so that object and distance are compared at once, to six
  // decimals. The distance is the gap to the near face less the radius: for the car 10 - 3.5 - 0.5
  // = 6.
  auto first = [&](std::uint32_t mask, bool triggers, const Rigidbody* ignore) {
    RaycastHit hit;
    if (!world_.sphereCast({-10, 0, 0}, 0.5f, {1, 0, 0}, 100, &hit, mask, triggers, ignore))
      return std::string("none");
    return hit.collider->gameObject().name() + " " + std::to_string(hit.distance);
  };
  EXPECT_EQ(first(kAllLayers, false, nullptr), "Car 6.000000");
  EXPECT_EQ(first(kAllLayers, true, nullptr), "Zone 3.000000");
  EXPECT_EQ(first(kAllLayers, false, carBody), "Wall 9.000000");
  EXPECT_EQ(first(1u << 9, false, nullptr), "Wall 9.000000");
  EXPECT_EQ(first(0, true, nullptr), "none");
  // Bad arguments hit nothing.
  RaycastHit hit;
  // The three calls pass a direction without length, a negative radius and a reach that is not a
  // number. NaN deserves its own case because comparisons with it are false, so a check such as
  // "less than zero" lets it through.
  EXPECT_FALSE(world_.sphereCast({-10, 0, 0}, 0.5f, {0, 0, 0}, 100, &hit));
  EXPECT_FALSE(world_.sphereCast({-10, 0, 0}, -1, {1, 0, 0}, 100, &hit));
  EXPECT_FALSE(world_.sphereCast({-10, 0, 0}, 0.5f, {1, 0, 0}, NAN, &hit));
  // A body's collider is found where the body went.
  car->transform().setPosition({-3, 0, 20});
  steps(1);
  EXPECT_EQ(first(kAllLayers, false, nullptr), "Wall 9.000000");
}

TEST_F(PhysicsTest, SphereQueriesMeetABoxByItsFacesAndRoundedCorners) {
  // A 1 m box keeps a 4 cm margin: its faces are flat at 0.5 m and its corners are rounded
  // with that margin, so a sphere just short of the sharp corner misses it.
  box("Crate", {0, 0, 0}, {1, 1, 1});
  // core is the half size less the margin, 0.5 - 0.04. Along the diagonal from the core's corner a
  // sphere first touches at margin + r = 0.14 m.
  const float core = 0.46f, margin = 0.04f, r = 0.1f;
  const float diag = 1.0f / std::sqrt(3.0f);
  struct Probe {
    const char* what;
    Vec3 at;
    bool meets;
  };
  // The probes stand 1 mm to either side of touching. The fourth is at about 0.541 on each axis,
  // 0.072 m from the sharp corner and so within r of it, yet it must miss because the rounded
  // corner lies further in.
  const Probe probes[] = {
      {"touching a face", {0.5f + r - 1e-3f, 0, 0}, true},
      {"clear of a face", {0.5f + r + 1e-3f, 0, 0}, false},
      {"touching the rounded corner",
       Vec3{core, core, core} + Vec3{1, 1, 1} * ((margin + r - 1e-3f) * diag), true},
      {"inside the sharp corner only",
       Vec3{core, core, core} + Vec3{1, 1, 1} * ((margin + r + 1e-3f) * diag), false},
      {"centre inside", {0.2f, -0.3f, 0.1f}, true},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(world_.overlapSphere(p.at, r).size(), p.meets ? 1u : 0u) << p.what;
}

TEST_F(PhysicsTest, StaticCollidersFollowAMovedAncestorAndChangedFields) {
  // The step looks only at colliders whose objects moved or whose fields were changed: a move
  // two levels up, a scale, and a new size told with fieldsChanged() all reach the world.
  GameObject* yard = engine_->createObject("Yard");
  // The post's collider sits two levels below the yard, so moving the yard writes to neither the
  // post nor the shed; the change has to be noticed through the parents.
  GameObject* shed = yard->createChild("Shed");
  GameObject* post = shed->createChild("Post");
  auto* postBox = post->addComponent<BoxCollider>();
  GameObject* gate = box("Gate", {0, 0, 10}, {1, 1, 1});
  steps(1);
  auto near = [&](Vec3 at, float r) {
    std::vector<std::string> out;
    for (Collider* c : world_.overlapSphere(at, r)) out.push_back(c->gameObject().name());
    return out;
  };
  EXPECT_THAT(near({0, 0, 0}, 0.6f), ElementsAre("Post"));

  yard->transform().setPosition({20, 0, 0});
  steps(1);
  EXPECT_THAT(near({0, 0, 0}, 0.6f), IsEmpty());
  EXPECT_THAT(near({20, 0, 0}, 0.6f), ElementsAre("Post"));

  shed->transform().setLocalScale({4, 4, 4});
  steps(1);
  // The post's centre is at x = 20 and the probe 1.8 m beyond it, a place that the box is meant to
  // reach through the fourfold scale of its parent.
  EXPECT_THAT(near({21.8f, 0, 0}, 0.1f), ElementsAre("Post"));

  gate->getComponent<BoxCollider>()->size = {1, 1, 9};
  // Writing a field does not tell the world anything; this call makes the next step take the new
  // size up. The gate then spans z = 5.5 to 14.5 and covers the probe at 14, well past its old end
  // at 10.5.
  gate->getComponent<BoxCollider>()->fieldsChanged();
  postBox->isTrigger = true;
  postBox->fieldsChanged();
  steps(1);
  EXPECT_THAT(near({0, 0, 14}, 0.2f), ElementsAre("Gate"));
  EXPECT_THAT(world_.overlapSphere({20, 0, 0}, 0.6f, kAllLayers, false), IsEmpty());
  EXPECT_THAT(near({20, 0, 0}, 0.6f), ElementsAre("Post"));
}

// --- Stepping -------------------------------------------------------------------------------

TEST(PhysicsDeterminism, SameSceneAndInputsGiveTheSamePoses) {
  // Builds engine, world and scene anew on each call, so neither carries over from the first run
  // to the second. The world is declared after the engine and is therefore destroyed before it.
  auto run = [] {
    engine::log::setStderrEnabled(false);
    Engine e;
    PhysicsWorld w(e);
    GameObject* g = e.createObject("Ground");
    g->addComponent<GroundCollider>();
    std::vector<GameObject*> crates;
    for (int i = 0; i < 12; ++i) {
      GameObject* c = e.createObject("Crate");
      c->transform().setPosition(
          {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0});
      c->transform().setEulerAngles({0, 17.0f * static_cast<float>(i), 5});
      c->addComponent<BoxCollider>();
      c->addComponent<Rigidbody>();
      crates.push_back(c);
    }
    // A frame of 1/60 s is shorter than the step of 0.02 s, so some frames run no step: 300 frames
    // are 5 s, or about 250 steps. In a pile of turned and tilted crates a small difference early
    // on would spread to the final poses.
    for (int i = 0; i < 300; ++i) e.frame(1.0 / 60.0);
    std::vector<float> out;
    for (GameObject* c : crates) {
      Vec3 p = c->transform().position();
      Quat q = c->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  std::vector<float> first = run();
  std::vector<float> second = run();
  // Compares 12 * 7 = 84 floats for equality with no tolerance, because the runs have to agree
  // exactly and not just closely.
  EXPECT_EQ(first, second);
}

TEST_F(PhysicsTest, AHitchLosesNoSimulatedTime) {
  GameObject* ball = engine_->createObject("Ball");
  ball->addComponent<SphereCollider>();
  Rigidbody* rb = body(ball, false);
  rb->setVelocity({1, 0, 0});
  engine_->frame(0.5);  // 25 steps due; 8 now, the rest over the next frames
  EXPECT_NEAR(ball->transform().position().x, 8 * kStep, 1e-4f);
  // Frames of zero length add no time and work off what is owed: 8, 8 and then 1 step, which makes
  // 25 with the first 8.
  runFrames(3, 0.0);
  EXPECT_NEAR(ball->transform().position().x, 0.5f, 1e-3f);
  EXPECT_EQ(world_.stepCount(), 25u);
}

TEST_F(PhysicsTest, RemovedObjectsLeaveTheWorld) {
  GameObject* car = box("Car", {0, 0, 0}, {1, 1, 1});
  body(car, false);
  GameObject* wheel = car->createChild("Wheel");
  wheel->addComponent<SphereCollider>();
  box("Rock", {5, 0, 0}, {1, 1, 1});
  steps(1);
  EXPECT_EQ(world_.bodyCount(), 1u);
  EXPECT_EQ(world_.colliderCount(), 3u);
  // Destroys the component and not its object, which leaves the car's box and the wheel's sphere
  // in place without a body.
  engine_->destroy(car->getComponent<Rigidbody>());
  steps(2);  // its colliders stay, now static
  EXPECT_EQ(world_.bodyCount(), 0u);
  EXPECT_EQ(world_.colliderCount(), 3u);
  engine_->destroy(car);
  steps(1);
  // The wheel goes with its parent, so the rock is what remains.
  EXPECT_EQ(world_.colliderCount(), 1u);
  // Bullet's own list is checked as well, since it could still hold an object that the world no
  // longer counts.
  EXPECT_EQ(world_.bullet().getNumCollisionObjects(), 1);
}

TEST_F(PhysicsTest, SceneFilesSetTheFields) {
  const TypeInfo* t = Registry::global().find("BoxCollider");
  ASSERT_NE(t, nullptr);
  // made owns the component, which is attached to no object. The local box is a borrowed pointer
  // into it and hides the fixture's helper of the same name.
  std::unique_ptr<Component> made = t->create();
  auto* box = dynamic_cast<BoxCollider*>(made.get());
  ASSERT_NE(box, nullptr);
  // Answers every lookup with null, which is enough here because a bool and two vectors refer to
  // no object, component or asset.
  struct NoRefs : RefResolver {
    GameObject* object(const std::string&) override { return nullptr; }
    Component* component(const std::string&, const std::string&, bool (*)(Component*)) override {
      return nullptr;
    }
    void* asset(const std::string&, const std::string&) override { return nullptr; }
  } refs;
  t->field("isTrigger")->read(box, true, refs);
  t->field("size")->read(box, nlohmann::json::array({2, 0.1, 3}), refs);
  t->field("center")->read(box, nlohmann::json::array({0, 1, 0}), refs);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->size, (Vec3{2, 0.1f, 3}));
  EXPECT_EQ(box->center, (Vec3{0, 1, 0}));
  const TypeInfo* rb = Registry::global().find("Rigidbody");
  ASSERT_NE(rb, nullptr);
  for (const char* f : {"mass", "isKinematic", "useGravity", "drag", "centerOfMass", "velocity"})
    EXPECT_NE(rb->field(f), nullptr) << f;
  for (const char* type : {"SphereCollider", "CapsuleCollider", "MeshCollider", "GroundCollider"})
    EXPECT_NE(Registry::global().find(type), nullptr) << type;
  // A text where three numbers belong must be refused with an exception, so that a wrong value
  // does not pass unnoticed.
  EXPECT_THROW(t->field("size")->read(box, "big", refs), FieldError);
}

TEST_F(PhysicsTest, MeshAndScaledShapesCollideWhereTheyAre) {
  // A ramp as a triangle mesh, and a crate scaled up by its object.
  GameObject* ramp = engine_->createObject("Ramp");
  auto* mesh = ramp->addComponent<MeshCollider>();
  // The four vertices have y = 0, so the mesh is a level floor at that height.
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Four vertices allow the indices 0 to 3, so 7 is out of range. One bad triangle must not cost
  // the other two, which carry the crate.
  mesh->triangles = {0, 2, 1, 0, 3, 2, 0, 1, 7};  // the last one is broken and skipped
  GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  crate->transform().setLocalScale({2, 2, 2});
  body(crate);
  steps(150);
  // Scaled by 2 the crate has a half height of 1 m and rests with its centre there; with the scale
  // lost it would come to rest at 0.5.
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.05f);
  EXPECT_TRUE(log_.contains("names a vertex that does not exist"));
}

}  // namespace
}  // namespace engine
