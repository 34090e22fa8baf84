/*
 * Drives farm scenery behaviours through the game fixture: animals walking a path, a bump sound, a
 * lifting barrier, a region that shows and hides objects, and a camera's cull distance for one
 * layer. The tests build objects, set public fields, then check results such as transforms, active
 * flags, logged warnings and played clips. Walking, lifting and re-arming need game time, which
 * runFrames and runFor supply. Collision and trigger handlers are called directly, so no physics
 * contact has to be staged. Named case tables feed the parameterised tests, and PrintTo makes a
 * failure show the case's name.
 */
#include "game/world/farm_world.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "game/menus/sound_manager.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/render.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

class FarmWorldTest : public game_testing::GameTest {
 protected:
  engine::GameObject* point(Vec3 at) {
    engine::GameObject* p = make("Point");
    p->transform().setPosition(at);
    return p;
  }
  // Matches the whole text at Warning level, so a reworded message or another level counts as
  // zero.
  int logged(const std::string& text) const {
    int n = 0;
    for (const auto& l : log_.lines())
      if (l.level == engine::LogLevel::Warning && l.text == text) ++n;
    return n;
  }
};

// --- FarmAnimal ------------------------------------------------------------------------------

TEST_F(FarmWorldTest, AnimalWithoutPathPointsWarnsEveryFrameAndStays) {
  engine::GameObject* cow = make("Cow");
  cow->transform().setPosition({4, 0, 4});
  cow->addComponent<FarmAnimal>();
  // Five frames must give exactly five warnings: the message repeats for as long as the path is
  // empty.
  runFrames(5);
  EXPECT_EQ(logged("No path points defined!"), 5);
  EXPECT_EQ(cow->transform().position(), (Vec3{4, 0, 4}));
}

struct WalkCase {
  const char* name;
  std::vector<Vec3> points;
  float seconds;
  Vec3 wantPosition;
  int wantPoint;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.name;
}

class AnimalWalk : public FarmWorldTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(AnimalWalk, AlongTheLoop) {
  const WalkCase& c = GetParam();
  engine::GameObject* goat = make("Goat");
  auto* a = goat->addComponent<FarmAnimal>();
  a->speed = 2;
  a->detectionRadius = 0.5f;
  // The order of the markers is the order of the path, and wantPoint is an index into it.
  for (Vec3 p : c.points) a->pathPoints.push_back(point(p));
  runFor(c.seconds);
  Vec3 at = goat->transform().position();
  EXPECT_NEAR(at.x, c.wantPosition.x, 0.05f);
  EXPECT_NEAR(at.z, c.wantPosition.z, 0.05f);
  EXPECT_EQ(a->currentPoint(), c.wantPoint);
}

// The single-point case has time for 5 * 2 = 10 units but must stop at 4, and its index stays 0
// because the next point wraps to itself. In the turning case the animal walks 3.6 units in all:
// it turns at about z = 3.533, just inside the 0.5 radius, and spends the other 0.067 heading for
// {4, 0, 4}, which gives x = 0.066 and z = 3.541.
INSTANTIATE_TEST_SUITE_P(
    World, AnimalWalk,
    ::testing::Values(
        // 2 units per second, never past the point.
        WalkCase{"HalfWayToTheFirstPoint", {{0, 0, 4}}, 1, {0, 0, 2}, 0},
        WalkCase{"OnePointWalksThereAndStays", {{0, 0, 4}}, 5, {0, 0, 4}, 0},
        // Within 0.5 of point 0 it heads for point 1, and walks straight for it from there.
        WalkCase{"TurnsForTheNextPointBeforeReachingThisOne", {{0, 0, 4}, {4, 0, 4}}, 1.8f,
                 {0.066f, 0, 3.541f}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FarmWorldTest, AnimalVisitsThePointsInOrderAndLoops) {
  engine::GameObject* goat = make("Goat");
  auto* a = goat->addComponent<FarmAnimal>();
  a->speed = 3;
  for (Vec3 p : {Vec3{0, 0, 6}, Vec3{6, 0, 6}, Vec3{6, 0, 0}}) a->pathPoints.push_back(point(p));
  // Seeded before the first frame so that the starting target, point 0, is part of the recorded
  // order.
  std::vector<int> seen{a->currentPoint()};
  for (int i = 0; i < 600; ++i) {
    runFrames(1);
    if (seen.back() != a->currentPoint()) seen.push_back(a->currentPoint());
  }
  // Fatal on purpose, since the loop below indexes six entries. Six entries cover 0, 1, 2, 0, 1,
  // 2, which includes one wrap to the start.
  ASSERT_GE(seen.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i], static_cast<int>(i % 3)) << i;
}

TEST_F(FarmWorldTest, AnimalTurnsTowardItsPoint) {
  engine::GameObject* hen = make("Hen");
  auto* a = hen->addComponent<FarmAnimal>();
  a->pathPoints = {point({10, 0, 0})};
  runFor(2);
  Vec3 f = hen->transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-3f);  // facing +X, the way to the point
  // Compared exactly: the jump lands on the path point itself, not at the origin where the animal
  // began.
  a->GoToStartPosition();
  EXPECT_EQ(hen->transform().position(), (Vec3{10, 0, 0}));
}

// --- MovingObjectCollider --------------------------------------------------------------------

class BumpTest : public FarmWorldTest {
 protected:
  // Only slot 2 holds a real clip, and soundIndex selects it, so a play from either other slot
  // could not add to moos().
  BumpTest() {
    engine::GameObject* sound = make("SoundManager");
    auto* src = sound->addComponent<engine::AudioSource>();
    auto* sm = sound->addComponent<SoundManager>();
    sm->sceneAudioSource = src;
    sm->audioClips = {nullptr, nullptr, engine::registerClip("bump_test_moo", 0.1f)};
    cow = make("Cow")->addComponent<MovingObjectCollider>();
    cow->soundIndex = 2;
  }
  int moos() const {
    int n = 0;
    for (const auto& e : engine::audioHistory())
      if (e.clip == "bump_test_moo") ++n;
    return n;
  }
  MovingObjectCollider* cow = nullptr;
};

struct BumpCase {
  // Times are absolute and must not decrease, because the test runs the difference between
  // neighbours. The sign carries the kind of event, so a time of 0 would be taken as an end.
  const char* name;
  // Times (game seconds) of contact begins (+) and ends (-), in order.
  std::vector<float> events;
  int wantSounds;
};

void PrintTo(const BumpCase& c, std::ostream* os) {
  *os << c.name;
}

class Bumps : public BumpTest, public ::testing::WithParamInterface<BumpCase> {};

TEST_P(Bumps, SoundOnceThenReArmedThreeSecondsAfterTheContactEnds) {
  // Game time already run. An event at 3.6 after one at 0.5 therefore runs 3.1 s more.
  double t = 0;
  engine::Collision hit;
  for (float e : GetParam().events) {
    float at = std::fabs(e);
    runFor(at - t);
    t = at;
    if (e > 0) cow->OnCollisionEnter(hit);
    else cow->OnCollisionExit(hit);
  }
  runFor(0.5);
  EXPECT_EQ(moos(), GetParam().wantSounds);
}

// With the contact ending at 0.5 the sound re-arms at 3.5, so a bump at 3.0 is silent and one at
// 3.6 plays. In the last case the bump at 1.0 is silent, 3.7 plays, and 4.2 is silent again
// because the end at 4.0 re-arms only at 7.0.
INSTANTIATE_TEST_SUITE_P(
    World, Bumps,
    ::testing::Values(
        BumpCase{"FirstBumpPlays", {0.1f}, 1},
        BumpCase{"ASecondBumpDuringTheContactIsSilent", {0.1f, 0.5f}, 1},
        BumpCase{"BumpWithinThreeSecondsOfTheEndIsSilent", {0.1f, -0.5f, 3.0f}, 1},
        BumpCase{"BumpAfterTheReArmPlays", {0.1f, -0.5f, 3.6f}, 2},
        // An earlier schedule is not cancelled by a later contact: it re-arms 3 s after the
        // first end, in the middle of the second contact.
        BumpCase{"EarlierReArmIsNotCancelled", {0.1f, -0.5f, 1.0f, 3.7f, -4.0f, 4.2f}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MovingBarrier ---------------------------------------------------------------------------

class BarrierTest : public FarmWorldTest {
 protected:
  // The barrier sits on the gate but turns its child arm, 80 degrees about Z in one second each
  // way. Only the TukTuk gets the Player tag; the cart's collider is there to be ignored.
  BarrierTest() {
    engine::GameObject* gate = make("Gate");
    arm = gate->createChild("Arm");
    b = gate->addComponent<MovingBarrier>();
    b->Moving_Stand = arm;
    b->up_Vector = {0, 0, 80};
    b->up_Time = 1;
    b->down_Vector = {0, 0, 0};
    b->down_Time = 1;
    engine::GameObject* tuk = make("TukTuk");
    tuk->setTag("Player");
    player = tuk->addComponent<engine::BoxCollider>();
    engine::GameObject* cart = make("Cart");
    other = cart->addComponent<engine::BoxCollider>();
  }
  // Maps the angle to the range -180 to 180. A lowering that dips just below zero may read as 359,
  // which becomes -1 here and stays comparable with 0.
  float armAngle() const {
    float z = arm->transform().localEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
  engine::GameObject* arm = nullptr;
  MovingBarrier* b = nullptr;
  engine::Collider* player = nullptr;
  engine::Collider* other = nullptr;
};

TEST_F(BarrierTest, LiftsForThePlayerWithAnOvershootAndLowersWhenItLeaves) {
  b->OnTriggerEnter(*player);
  float peak = 0;
  // The peak has to be sampled frame by frame, since the overshoot is gone by the time the arm
  // settles.
  for (int i = 0; i < 66; ++i) {
    runFrames(1);
    peak = std::max(peak, armAngle());
  }
  EXPECT_GT(peak, 80.5f);  // out-back: past the raised angle, then settles
  EXPECT_NEAR(armAngle(), 80, 0.01f);
  b->OnTriggerExit(*player);
  runFor(1.1);
  EXPECT_NEAR(armAngle(), 0, 0.01f);
}

TEST_F(BarrierTest, OtherTagsChangeNothing) {
  b->OnTriggerEnter(*other);
  runFor(1.2);
  EXPECT_NEAR(armAngle(), 0, 1e-4f);
}

TEST_F(BarrierTest, LeavingWhileRisingStartsTheLoweringAtOnce) {
  b->OnTriggerEnter(*player);
  runFor(0.3);
  float rising = armAngle();
  EXPECT_GT(rising, 20);
  b->OnTriggerExit(*player);
  runFrames(3);
  EXPECT_LT(armAngle(), rising);  // already on the way down, though the rise has 0.7 s left
  // Long enough for both the lowering and what was left of the rise. Ending at 0 shows that the
  // interrupted rise does not pull the arm back to 80.
  runFor(1.2);
  EXPECT_NEAR(armAngle(), 0, 0.01f);
}

// --- Region ----------------------------------------------------------------------------------

struct RegionCase {
  const char* name;
  // startShown is usually the opposite of the wanted state, so that a handler doing nothing would
  // fail the case.
  bool inEnable, inDisable, startShown;
  const char* tag;
  bool wantShown;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name;
}

class Regions : public FarmWorldTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(Regions, EnterShowsThenHides) {
  const RegionCase& c = GetParam();
  engine::GameObject* scenery = make("Scenery");
  scenery->setActive(c.startShown);
  auto* r = make("Region")->addComponent<Region>();
  // The same object may go into both lists. The enter handler's hiding must then win, whichever
  // state the object started in.
  if (c.inEnable) r->Enter_EnableObjects.push_back(scenery);
  if (c.inDisable) r->Enter_DisableObjects.push_back(scenery);
  engine::GameObject* who = make("Visitor");
  who->setTag(c.tag);
  auto* col = who->addComponent<engine::BoxCollider>();
  r->OnTriggerEnter(*col);
  EXPECT_EQ(scenery->activeSelf(), c.wantShown);
  r->OnTriggerExit(*col);  // leaving changes nothing
  EXPECT_EQ(scenery->activeSelf(), c.wantShown);
}

// The untagged visitor is tried against the enable list with the scenery hidden, where a missing
// tag check would show it.
INSTANTIATE_TEST_SUITE_P(
    World, Regions,
    ::testing::Values(RegionCase{"EnableListShows", true, false, false, "Player", true},
                      RegionCase{"DisableListHides", false, true, true, "Player", false},
                      RegionCase{"InBothListsEndsHidden", true, true, false, "Player", false},
                      RegionCase{"InBothListsShownBeforeEndsHidden", true, true, true, "Player",
                                 false},
                      RegionCase{"OtherTagsChangeNothing", true, false, false, "Untagged",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- CullingDistance -------------------------------------------------------------------------

struct CullCase {
  const char* name;
  int layer;
  float distance;
  bool seen;
};

void PrintTo(const CullCase& c, std::ostream* os) {
  *os << c.name;
}

class Culling : public FarmWorldTest, public ::testing::WithParamInterface<CullCase> {};

// No frame runs between adding the component and the checks, so the distances must be written
// while it is being added.
TEST_P(Culling, LayerNineStopsAt120Metres) {
  engine::GameObject* camObj = make("Camera");
  auto* cam = camObj->addComponent<engine::Camera>();
  cam->layerCullDistances[3] = 50;  // whatever was there before goes
  camObj->addComponent<CullingDistance>();
  // All 32 entries are checked. A 0 means no limit of the layer's own, which is why layers 0 and 3
  // still see the prop at 130.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(cam->layerCullDistances[i], i == 9 ? 120 : 0) << i;
  const CullCase& c = GetParam();
  EXPECT_EQ(cam->sees({0, 0, c.distance}, 0.5f, c.layer), c.seen);
}

// Layer 9 is probed 10 units on either side of its limit of 120, well clear of the 0.5 passed to
// sees().
INSTANTIATE_TEST_SUITE_P(World, Culling,
                         ::testing::Values(CullCase{"PropNearIsDrawn", 9, 110, true},
                                           CullCase{"PropFarIsNot", 9, 130, false},
                                           CullCase{"OtherLayersUseTheFarPlane", 0, 130, true},
                                           CullCase{"LayerThreeLostItsOwnLimit", 3, 130, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
