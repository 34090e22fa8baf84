#include "game/world/traffic.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics/physics.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

constexpr int kTrafficLayer = 10;
constexpr int kPlayerLayer = 8;
constexpr int kMask = (1 << kTrafficLayer) | (1 << kPlayerLayer);

float yawOf(const engine::Transform& t) {
  Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

class TrafficTest : public game_testing::GameTest {
 protected:
  engine::PhysicsWorld world{*engine_};

  engine::GameObject* route(const std::string& name, const std::vector<Vec3>& points) {
    engine::GameObject* root = make(name);
    root->setActive(false);
    for (std::size_t i = 0; i < points.size(); ++i) {
      engine::GameObject* p = root->createChild("Waypoint_" + std::to_string(i));
      p->transform().setPosition(points[i]);
      p->addComponent<Waypoint>();
    }
    root->addComponent<WaypointGroup>();
    root->setActive(true);
    return root;
  }
  // A car on `r` with its own collider on the traffic layer (a box round its front pivot).
  // The car is shown when it is ready, so its start-up reads the route (`shown` false: it waits
  // hidden, as the manager finds its cars).
  TrafficCar* car(const std::string& name, engine::GameObject* r, bool collider = true,
                  bool shown = true) {
    engine::GameObject* o = make(name);
    o->setActive(false);
    if (collider) {
      engine::GameObject* body = o->createChild("Body");
      body->setLayer(kTrafficLayer);
      auto* box = body->addComponent<engine::BoxCollider>();
      box->size = {1.8f, 1.4f, 4};
      box->center = {0, 0.7f, -2};
    }
    TrafficCar* c = o->addComponent<TrafficCar>();
    c->WarpointGroup = r;
    c->layermask = kMask;
    c->RegularSpeed = 10;
    c->speed = 5;
    o->setActive(shown);
    return c;
  }
  engine::GameObject* obstacle(Vec3 at, int layer) {
    engine::GameObject* o = make("Obstacle");
    o->setLayer(layer);
    o->transform().setPosition(at);
    o->addComponent<engine::BoxCollider>()->size = {1, 1, 1};
    return o;
  }
  // Runs the car's start-up (one frame) and then physics steps by hand.
  void start() { runFrames(1, 0.001); }
  void step(TrafficCar* c, int n = 1) {
    for (int i = 0; i < n; ++i) {
      world.syncTransforms();
      c->FixedUpdate();
    }
  }
};

// --- waypoints -------------------------------------------------------------------------------

struct WaypointCase {
  const char* name;
  int startIndex;    // currentWaypointIndex set in the scene
  int placeAt;       // waypoint the car stands on before the step (-1: between 0 and 1)
  int wantIndex;     // index targeted after one physics step
};

void PrintTo(const WaypointCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficWaypoints : public TrafficTest, public ::testing::WithParamInterface<WaypointCase> {};

TEST_P(TrafficWaypoints, TargetAfterOneStep) {
  const WaypointCase& c = GetParam();
  engine::GameObject* r = route("Loop", {{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 0}});
  TrafficCar* t = car("Car", r, false);
  t->currentWaypointIndex = c.startIndex;
  start();
  ASSERT_EQ(t->waypoints.size(), 4u);
  // Start-up puts the car on the first waypoint.
  EXPECT_EQ(t->transform().position(), (Vec3{0, 0, 0}));
  if (c.placeAt >= 0) {
    t->transform().setPosition(t->waypoints[static_cast<std::size_t>(c.placeAt)]->transform().position());
  } else {
    t->transform().setPosition({0, 0, 20});
  }
  step(t);
  EXPECT_EQ(t->currentWaypointIndex, c.wantIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, TrafficWaypoints,
    ::testing::Values(WaypointCase{"AtWaypointZeroTargetsWaypointOne", 0, 0, 1},
                      WaypointCase{"AtTheLastWaypointLoopsToZero", 3, 3, 0},
                      WaypointCase{"OnTheWayKeepsItsTarget", 1, -1, 1},
                      WaypointCase{"AtAnotherWaypointKeepsItsTarget", 1, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, DrivesRoundItsLoopForEver) {
  engine::GameObject* r = route("Loop", {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}});
  TrafficCar* t = car("Car", r, false);
  t->minDistance = 3;
  t->turnRadius = 1.5f;
  start();
  std::vector<int> seen;
  for (int i = 0; i < 6000; ++i) {
    step(t);
    if (seen.empty() || seen.back() != t->currentWaypointIndex) seen.push_back(t->currentWaypointIndex);
    // Never far from the loop's square.
    Vec3 p = t->transform().position();
    ASSERT_GT(p.x, -8);
    ASSERT_LT(p.x, 48);
    ASSERT_GT(p.z, -8);
    ASSERT_LT(p.z, 48);
  }
  ASSERT_GE(seen.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(seen[i], static_cast<int>((i + 1) % 4)) << i;
}

// --- heading ---------------------------------------------------------------------------------

struct HeadingCase {
  const char* name;
  Vec3 waypoint;   // the car stands at the origin facing +Z
  float wantYaw;   // degrees after one step
};

void PrintTo(const HeadingCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficHeading : public TrafficTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(TrafficHeading, LooksAlongTheWayThenYawsRightByTheErrorAtMostTurnRadiusOverDistance) {
  const HeadingCase& c = GetParam();
  engine::GameObject* r = route("Route", {{0, 0, 0}, c.waypoint});
  TrafficCar* t = car("Car", r, false);
  t->currentWaypointIndex = 1;
  start();
  step(t);
  EXPECT_NEAR(yawOf(t->transform()), c.wantYaw, 0.01f);
  // Then it moves along its new forward axis by the smoothed frame time times its speed.
  Vec3 p = t->transform().position();
  float moved = p.length();
  EXPECT_NEAR(moved, engine_->time().smoothDeltaTime() * 10, 1e-4f);
  EXPECT_NEAR(std::atan2(p.x, p.z) * engine::kRad2Deg, c.wantYaw, 0.01f);
}

// The target: 45 degrees off at 14.14 m with turnRadius 2 gives a yaw limit of 8.10 degrees, so
// the target is dir + 8.10 clockwise; the car turns 0.02 * 10 / 2 = 10 % of the way.
float tenPercentOf(float deg) {
  return deg * 0.1f;
}
INSTANTIATE_TEST_SUITE_P(
    Traffic, TrafficHeading,
    ::testing::Values(
        HeadingCase{"StraightAheadKeepsItsHeading", {0, 0, 20}, 0},
        HeadingCase{"WaypointToTheRightOvershootsRight", {10, 0, 10},
                    tenPercentOf(45 + 2 / 14.1421356f * 57.29578f)},
        HeadingCase{"WaypointToTheLeftTurnsLessThanTheWayToIt", {-10, 0, 10},
                    tenPercentOf(-45 + 2 / 14.1421356f * 57.29578f)},
        // Close by the limit is the whole error: 3 m away the limit is 38 degrees > 30.
        HeadingCase{"CloseWaypointYawLimitedByTheError", {1.5f, 0, 2.598076f},
                    tenPercentOf(30 + 30)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- speed -----------------------------------------------------------------------------------

struct SpeedCase {
  const char* name;
  bool ownCollider;
  int obstacleLayer;       // -1: no other collider
  bool obstacleFirst;      // the other collider joined the world before the car's own
  float startSpeed;
  float wantSpeed;         // after one step (dt 0.02: the ease factor is 0.1)
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficSpeed : public TrafficTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TrafficSpeed, AfterOneStep) {
  const SpeedCase& c = GetParam();
  engine::GameObject* r = route("Route", {{0, 0, 0}, {0, 0, 100}});
  if (c.obstacleLayer >= 0 && c.obstacleFirst) obstacle({0, 0.5f, 1.5f}, c.obstacleLayer);
  TrafficCar* t = car("Car", r, c.ownCollider);
  if (c.obstacleLayer >= 0 && !c.obstacleFirst) obstacle({0, 0.5f, 1.5f}, c.obstacleLayer);
  start();
  t->speed = c.startSpeed;
  step(t);
  EXPECT_NEAR(t->speed, c.wantSpeed, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, TrafficSpeed,
    ::testing::Values(
        SpeedCase{"NothingInRangeCruisesAtOnce", false, -1, false, 0, 10},
        SpeedCase{"OnlyItsOwnColliderEasesBack", true, -1, false, 0, 1},
        SpeedCase{"OwnColliderFromHalfSpeed", true, -1, false, 5, 5.5f},
        SpeedCase{"AnotherCarStopsIt", true, kTrafficLayer, false, 10, 0},
        SpeedCase{"ThePlayerStopsIt", true, kPlayerLayer, false, 10, 0},
        SpeedCase{"ALayerOutsideTheMaskIsNoObstacle", true, 0, false, 0, 1},
        // Whichever joined the world first, the car's own collider never counts: the other
        // one in its way stops it.
        SpeedCase{"OwnColliderJoinedAfterTheObstacleStillStops", true, kTrafficLayer, true, 10, 0},
        SpeedCase{"ObstacleJoinedAfterItsOwnColliderStops", true, kPlayerLayer, false, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, WithOnlyItsOwnColliderReturnsToCruiseGradually) {
  engine::GameObject* r = route("Route", {{0, 0, 0}, {0, 0, 500}});
  TrafficCar* t = car("Car", r);
  start();
  t->speed = 0;
  float want = 0;
  for (int i = 0; i < 30; ++i) {
    step(t);
    want += (10 - want) * 0.1f;
    EXPECT_NEAR(t->speed, want, 1e-3f) << "step " << i;
  }
  EXPECT_GT(t->speed, 9.5f);
  EXPECT_LT(t->speed, 10);
}

TEST_F(TrafficTest, StoppedCarNeitherTurnsNorMoves) {
  engine::GameObject* r = route("Route", {{0, 0, 0}, {20, 0, 20}});
  TrafficCar* t = car("Car", r);
  t->currentWaypointIndex = 1;
  start();
  obstacle({0.5f, 0.5f, 1}, kPlayerLayer);
  step(t, 10);
  EXPECT_EQ(t->speed, 0);
  EXPECT_NEAR(yawOf(t->transform()), 0, 1e-4f);
  EXPECT_NEAR(t->transform().position().length(), 0, 1e-5f);
  // Its own collider is in the sphere too, but never among its obstacles.
  ASSERT_EQ(t->obstacles.size(), 1u);
  EXPECT_EQ(t->obstacles[0]->gameObject().name(), "Obstacle");
}

// What the sphere finds beside the car's lane (a car in the other lane, a tuk-tuk at the kerb)
// does not stop it, and the nearest obstacle in its way does whatever the order things joined
// the world. The car's body is 1.8 m wide, so its lane ahead reaches 0.95 m to each side.
struct WayCase {
  const char* name;
  std::vector<Vec3> obstacles;  // unit boxes, in the order they join the world (before the car)
  float wantSpeed;              // after one step from 10 (the ease keeps 10)
  const char* nearest;          // name of obstacles[0] after the step ("" when none)
};

void PrintTo(const WayCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficWay : public TrafficTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(TrafficWay, OnlyWhatIsInItsWayStopsIt) {
  const WayCase& c = GetParam();
  engine::GameObject* r = route("Route", {{0, 0, 0}, {0, 0, 100}});
  for (std::size_t i = 0; i < c.obstacles.size(); ++i)
    obstacle(c.obstacles[i], kTrafficLayer)->setName("Obstacle_" + std::to_string(i));
  TrafficCar* t = car("Car", r);
  start();
  t->speed = 10;
  step(t);
  EXPECT_NEAR(t->speed, c.wantSpeed, 1e-4f);
  ASSERT_EQ(t->obstacles.size(), c.obstacles.size());
  if (!c.obstacles.empty()) {
    EXPECT_EQ(t->obstacles[0]->gameObject().name(), c.nearest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, TrafficWay,
    ::testing::Values(
        WayCase{"AheadInTheLaneStops", {{0, 0.5f, 1.6f}}, 0, "Obstacle_0"},
        WayCase{"BesideTheLaneDrivesOn", {{1.6f, 0.5f, 0.5f}}, 10, "Obstacle_0"},
        WayCase{"ReachingIntoTheLaneStops", {{1.3f, 0.5f, 1.0f}}, 0, "Obstacle_0"},
        // The nearer one beside the lane comes first; the one ahead still stops the car.
        WayCase{"NearerBesideFartherAheadStops", {{0, 0.5f, 2.2f}, {-1.5f, 0.5f, 0.2f}}, 0,
                "Obstacle_1"},
        WayCase{"BothSidesClearDrivesOn", {{-1.6f, 0.5f, 0.3f}, {1.7f, 0.5f, 0.8f}}, 10,
                "Obstacle_0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the manager -----------------------------------------------------------------------------

TEST_F(TrafficTest, ManagerGivesCruisingSpeedsFiveSixSevenAndARouteEach) {
  engine::GameObject* a = route("RouteA", {{0, 0, 0}, {0, 0, 10}});
  engine::GameObject* b = route("RouteB", {{100, 0, 0}, {100, 0, 10}});
  std::vector<TrafficCar*> cars = {car("Car0", nullptr, true, false),
                                   car("Car1", nullptr, true, false),
                                   car("Car2", nullptr, true, false)};
  engine::GameObject* m = make("Traffic");
  m->setActive(false);
  auto* tm = m->addComponent<TrafficManager>();
  tm->TrafficCars = cars;
  tm->waypoints = {a->getComponent<WaypointGroup>(), b->getComponent<WaypointGroup>()};
  m->setActive(true);
  start();
  for (std::size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cars[i]->RegularSpeed, static_cast<float>(i + 5));
    ASSERT_TRUE(cars[i]->WarpointGroup == a || cars[i]->WarpointGroup == b);
    EXPECT_TRUE(cars[i]->gameObject().activeSelf());
    // The car's start-up read the manager's choice: it stands on its route's first point.
    EXPECT_EQ(cars[i]->transform().position(),
              cars[i]->WarpointGroup->child(0)->transform().position());
  }
  EXPECT_EQ(a->getComponent<WaypointGroup>()->wayPoints.size(), 2u);
  EXPECT_EQ(a->getComponent<WaypointGroup>()->myNode, a);
}

// --- bad scene values ------------------------------------------------------------------------

struct BadCarCase {
  const char* name;
  bool route;
  int points;
  float turnRadius;
  const char* words;
};

void PrintTo(const BadCarCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficBadCar : public TrafficTest, public ::testing::WithParamInterface<BadCarCase> {};

TEST_P(TrafficBadCar, StaysStillWithOneWarning) {
  const BadCarCase& c = GetParam();
  std::vector<Vec3> pts;
  for (int i = 0; i < c.points; ++i) pts.push_back({0, 0, 10.0f * static_cast<float>(i + 1)});
  engine::GameObject* r = c.route ? route("Route", pts) : nullptr;
  TrafficCar* t = car("Car", r, false);
  t->turnRadius = c.turnRadius;
  start();
  // Start-up put it on the first waypoint when there is one; from there it never moves.
  Vec3 at = t->transform().position();
  EXPECT_EQ(at, c.points > 0 ? pts[0] : (Vec3{0, 0, 0}));
  step(t, 20);
  EXPECT_EQ(t->transform().position(), at);
  int warnings = 0;
  for (const auto& l : log_.lines())
    if (l.level == engine::LogLevel::Warning && l.text.find("TrafficCar") != std::string::npos) {
      ++warnings;
      EXPECT_NE(l.text.find(c.words), std::string::npos) << l.text;
    }
  EXPECT_EQ(warnings, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, TrafficBadCar,
    ::testing::Values(BadCarCase{"NoRoute", false, 0, 2, "no route"},
                      BadCarCase{"RouteWithoutWaypoints", true, 0, 2, "has no waypoints"},
                      BadCarCase{"ZeroTurnRadius", true, 3, 0, "turnRadius must be positive"},
                      BadCarCase{"NegativeTurnRadius", true, 3, -1, "turnRadius must be positive"}),
    [](const auto& info) { return std::string(info.param.name); });

// A car already active when the manager runs keeps the waypoints it built from its own route
// (the shipped town starts every car on a different point this way); the manager still sets
// its cruising speed.
TEST_F(TrafficTest, CarActiveBeforeTheManagerKeepsItsOwnRoute) {
  engine::GameObject* own = route("Own", {{30, 0, 30}, {30, 0, 60}});
  engine::GameObject* other = route("Other", {{0, 0, 0}, {0, 0, 10}});
  TrafficCar* c = car("Car0", own);
  engine::GameObject* m = make("Traffic");
  m->setActive(false);
  auto* tm = m->addComponent<TrafficManager>();
  tm->TrafficCars = {c};
  tm->waypoints = {other->getComponent<WaypointGroup>()};
  m->setActive(true);
  start();
  EXPECT_EQ(c->RegularSpeed, 5);
  EXPECT_EQ(c->WarpointGroup, other);
  ASSERT_EQ(c->waypoints.size(), 2u);
  EXPECT_EQ(c->waypoints[0], own->child(0));
  EXPECT_EQ(c->transform().position(), (Vec3{30, 0, 30}));
}

TEST_F(TrafficTest, ManagerWithoutRoutesWarnsAndKeepsTheScenesRoute) {
  engine::GameObject* a = route("RouteA", {{5, 0, 5}, {5, 0, 50}});
  TrafficCar* c = car("Car0", a);
  engine::GameObject* m = make("Traffic");
  m->setActive(false);
  m->addComponent<TrafficManager>()->TrafficCars = {c};
  m->setActive(true);
  start();
  EXPECT_TRUE(warned("has no routes"));
  EXPECT_EQ(c->WarpointGroup, a);
  EXPECT_EQ(c->RegularSpeed, 5);
}

}  // namespace
