// Transforms: the world's Euler convention, world/local conversions under rotated and scaled
// parents (checked against matrices built here from the convention alone), re-parenting, and
// finding objects by path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// The limit is absolute and applies to each component. Checks that go through
// inverseTransformPoint, and Euler angles read back, pass a looser one at the call.
constexpr float kTol = 1e-4f;

::testing::AssertionResult near(Vec3 a, Vec3 b, float tol = kTol) {
  // A NaN component makes its comparison false, so a broken result falls through to the failure
  // below instead of passing.
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult sameRotation(Quat a, Quat b, float degrees = 0.05f) {
  // Rotations are compared by the angle between them, not by components: q and -q have opposite
  // components but turn vectors the same way.
  float d = engine::angle(a, b);
  if (d <= degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << d << " degrees";
}

// An affine 3x4 matrix, built from the convention alone: left-handed, +Y up, +Z forward, Euler
// angles applied roll (Z), then pitch (X), then yaw (Y).
struct Affine {
  // Indexed as m[row][column]. Columns 0 to 2 hold rotation and scale, column 3 the translation,
  // and a fourth row of 0 0 0 1 is implied. Doubles keep the rounding of the reference well below
  // the float tolerance it is compared with. The zero initialiser matters, because identity()
  // writes nothing but the diagonal.
  std::array<std::array<double, 4>, 3> m{};

  static Affine identity() {
    Affine a;
    for (int i = 0; i < 3; ++i) a.m[i][i] = 1;
    return a;
  }
  // At 90 degrees c is 0 and s is 1, so (0, 0, 1) becomes (0, -1, 0): positive pitch tips forward
  // down.
  static Affine rotX(double deg) {
    double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
    Affine a = identity();
    a.m[1][1] = c, a.m[1][2] = -s, a.m[2][1] = s, a.m[2][2] = c;
    return a;
  }
  static Affine rotY(double deg) {  // +Z turns towards +X
    double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
    Affine a = identity();
    // The minus sign sits below the diagonal here, not above it as in rotX and rotZ. At 90 degrees
    // (0, 0, 1) becomes (1, 0, 0) and (1, 0, 0) becomes (0, 0, -1).
    a.m[0][0] = c, a.m[0][2] = s, a.m[2][0] = -s, a.m[2][2] = c;
    return a;
  }
  // At 90 degrees (1, 0, 0) becomes (0, 1, 0): positive roll lifts the right side.
  static Affine rotZ(double deg) {
    double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
    Affine a = identity();
    a.m[0][0] = c, a.m[0][1] = -s, a.m[1][0] = s, a.m[1][1] = c;
    return a;
  }
  // Builds the matrix from an object's local space to its parent's. The rightmost factor acts
  // first, so a point is scaled, rolled, pitched, yawed and then moved.
  static Affine trs(Vec3 t, Vec3 euler, Vec3 s) {
    Affine scale = identity();
    scale.m[0][0] = s.x, scale.m[1][1] = s.y, scale.m[2][2] = s.z;
    Affine r = rotY(euler.y) * rotX(euler.x) * rotZ(euler.z);
    Affine out = r * scale;
    // Neither factor has a translation, so column 3 of the product is still zero, and writing t
    // there equals multiplying by a translation matrix on the left.
    out.m[0][3] = t.x, out.m[1][3] = t.y, out.m[2][3] = t.z;
    return out;
  }
  // The product applies o first and this matrix second, so a parent stands to the left of its
  // child.
  Affine operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        // The implied bottom row of o adds this matrix's own translation to column 3 and nothing
        // to the other columns. With a parent at (1, 2, 3) scaled by 2 and not rotated, a child at
        // (0.5, -1, 2) lands at (1 + 1, 2 - 2, 3 + 4) = (2, 0, 7).
        double v = j == 3 ? m[i][3] : 0;
        for (int k = 0; k < 3; ++k) v += m[i][k] * o.m[k][j];
        r.m[i][j] = v;
      }
    return r;
  }
  // Treats p as a position, so the translation is added; a direction would need it left out. The
  // sum is done in double and narrowed to float at the end.
  Vec3 point(Vec3 p) const {
    auto row = [&](int i) {
      return static_cast<float>(m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3]);
    };
    return {row(0), row(1), row(2)};
  }
};

// --- The Euler convention ------------------------------------------------------------------

TEST(EulerConvention, AnglesTurnVectorsAsTheWorldConventionSays) {
  struct Case {
    const char* what;
    Vec3 euler;
    Vec3 in;
    Vec3 out;
  };
  // The order rows use an input for which swapping the two turns gives another answer. For roll
  // before yaw, (1, 0, 0) rolls to (0, 1, 0), which yaw leaves alone; yaw first would give (0, 0,
  // -1), which roll then leaves alone.
  const Case cases[] = {
      {"positive yaw turns forward towards right (clockwise from above)",
       {0, 90, 0},
       {0, 0, 1},
       {1, 0, 0}},
      {"positive yaw turns right towards back", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {"negative yaw turns forward towards left", {0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
      {"positive pitch tips forward down", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"positive roll turns right towards up", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {"roll comes before yaw", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      {"roll comes before pitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      {"pitch comes before yaw", {90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
      {"angles past a full turn wrap", {0, 450, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(near(Quat::euler(c.euler) * c.in, c.out));
    // The same table checks the reference matrices, so the later tests can hold the engine against
    // them without both sharing one mistake.
    EXPECT_TRUE(near(Affine::trs({}, c.euler, {1, 1, 1}).point(c.in), c.out))
        << "the reference matrices disagree with the convention";
  }
}

// The object has no parent, so its world angles are its local ones and the expected axes can be
// read from the table above.
TEST(EulerConvention, AnObjectsAxesFollowItsRotation) {
  GameObject o("O");
  o.transform().setEulerAngles({0, 90, 0});
  EXPECT_TRUE(near(o.transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(near(o.transform().right(), {0, 0, -1}));
  EXPECT_TRUE(near(o.transform().up(), {0, 1, 0}));
  o.transform().setEulerAngles({-30, 0, 0});  // nose up
  // A pitch of -30 degrees gives forward a height of sin 30 = 0.5; the bound leaves a little room
  // for rounding.
  EXPECT_GT(o.transform().forward().y, 0.49f);
}

TEST(EulerConvention, EulerAnglesReadBackInZeroTo360AndGiveTheSameRotation) {
  struct Case {
    Vec3 set;
    Vec3 read;  // expected angles where they are unique
    // False where several triples describe the same rotation. Such rows check the range and the
    // rebuilt rotation, but not the angles themselves.
    bool unique;
  };
  // Negative angles come back with a full turn added, so -10 reads as 350, and 370 reads as 10.
  // The row with a pitch of 89.5 sits close to straight down, where yaw and roll are hard to tell
  // apart but still distinct.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}, true},
      {{-10, -20, -30}, {350, 340, 330}, true},
      {{0, 370, 0}, {0, 10, 0}, true},
      {{45, 135, 225}, {45, 135, 225}, true},
      {{89.5f, 45, 10}, {89.5f, 45, 10}, true},
      {{90, 30, 0}, {}, false},   // looking straight down: yaw and roll share an axis
      {{-90, 0, 40}, {}, false},  // straight up
      {{180, 0, 0}, {}, false},   // same as (0, 180, 180)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.set.x << ", " << c.set.y << ", " << c.set.z);
    Quat q = Quat::euler(c.set);
    Vec3 e = q.eulerAngles();
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0.0f);
      // The upper end is excluded on purpose: adding 360 to a tiny negative angle rounds to
      // exactly 360 in float, and that has to read as 0.
      EXPECT_LT(a, 360.0f);
    }
    // This holds for the ambiguous rows too: whichever triple was chosen, it must rebuild the
    // rotation it was read from.
    EXPECT_TRUE(sameRotation(Quat::euler(e), q));
    if (c.unique) {
      EXPECT_TRUE(near(e, c.read, 0.01f));
    }
  }
}

// Facing +X with the head up is a pure yaw of 90 degrees. Checking the up vector as well rules out
// a rotation that faces the right way but is rolled.
TEST(EulerConvention, LookRotationFacesTheGivenDirectionUpright) {
  Quat q = Quat::lookRotation({1, 0, 0});
  EXPECT_TRUE(near(q * Vec3{0, 0, 1}, {1, 0, 0}));
  EXPECT_TRUE(near(q * Vec3{0, 1, 0}, {0, 1, 0}));
  EXPECT_TRUE(near(q.eulerAngles(), {0, 90, 0}, 0.01f));
  Quat down = Quat::lookRotation({0, -1, 0});  // up hint parallel to forward: still a rotation
  // Forward alone is checked, since looking straight down leaves the turn about the vertical open.
  EXPECT_TRUE(near(down * Vec3{0, 0, 1}, {0, -1, 0}));
  // A vector of length 1e-10 counts as no direction, just like zero. The comparison is exact, so
  // the result must be the identity itself and not something near it or NaN.
  for (Vec3 none : {Vec3{}, Vec3{1e-10f, 0, 0}})
    EXPECT_EQ(Quat::lookRotation(none), Quat{}) << "no direction: no turn";
}

// --- World and local -----------------------------------------------------------------------

class TransformTest : public testing_support::EngineTest {
 protected:
  // Position, Euler angles in degrees and scale, all relative to the parent; for a root they are
  // also the world pose.
  struct Pose {
    Vec3 position, euler, scale;
  };
  // A null parent makes a root object in the engine. The pose goes in through the local setters,
  // so the same numbers can be handed to Affine::trs for the expected result.
  GameObject* make(const std::string& name, GameObject* parent, Pose p) {
    GameObject* o = parent ? parent->createChild(name) : engine_->createObject(name);
    o->transform().setLocalPosition(p.position);
    o->transform().setLocalEulerAngles(p.euler);
    o->transform().setLocalScale(p.scale);
    return o;
  }
};

TEST_F(TransformTest, WorldPoseUnderRotatedAndScaledParentsMatchesTheMatrices) {
  struct Chain {
    const char* name;
    Pose root, mid, leaf;
  };
  // The second chain shows why scale must act along the parent's axes. The middle sits at (2, 1,
  // 5), and its yaw turns the leaf's offset (1, 0, 0) into (0, 0, -1), which the root's x scale of
  // 2 does not stretch. The leaf is therefore at (2, 1, 4); scaling the offset before the turn
  // would give (2, 1, 3).
  const Chain chains[] = {
      {"uniform scales",
       {{1, 2, 3}, {10, 30, 5}, {2, 2, 2}},
       {{0.5f, -1, 2}, {0, -45, 20}, {3, 3, 3}},
       {{1, 1, 1}, {30, 0, 0}, {1, 1, 1}}},
      {"non-uniform scale under a rotated child",
       {{1, 2, 3}, {0, 0, 0}, {2, 1, 1}},
       {{0.5f, -1, 2}, {0, 90, 0}, {1, 1, 1}},
       {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
      {"everything at once",
       {{-4, 1, 7}, {15, -60, 25}, {1, 3, 0.5f}},
       {{2, 0.5f, -1}, {-35, 120, 10}, {2, 0.5f, 1.5f}},
       {{0.25f, 2, -3}, {5, 5, 80}, {1, 1, 2}}},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.name);
    GameObject* root = make("Root", nullptr, c.root);
    GameObject* mid = make("Mid", root, c.mid);
    GameObject* leaf = make("Leaf", mid, c.leaf);
    Affine world = Affine::trs(c.root.position, c.root.euler, c.root.scale) *
                   Affine::trs(c.mid.position, c.mid.euler, c.mid.scale) *
                   Affine::trs(c.leaf.position, c.leaf.euler, c.leaf.scale);
    // The leaf's origin in its own space is its world position, so the leaf's rotation and scale
    // have no say in this check.
    EXPECT_TRUE(near(leaf->transform().position(), world.point({0, 0, 0})));
    EXPECT_TRUE(near(leaf->transform().transformPoint({1, -2, 0.5f}), world.point({1, -2, 0.5f})));
    EXPECT_TRUE(near(mid->transform().position(),
                     (Affine::trs(c.root.position, c.root.euler, c.root.scale) *
                      Affine::trs(c.mid.position, c.mid.euler, c.mid.scale))
                         .point({0, 0, 0})));
    // The expected rotation comes from the quaternions, not from the matrix: a non-uniform scale
    // above a rotated child puts shear into the matrix, and no rotation can express that.
    EXPECT_TRUE(sameRotation(
        leaf->transform().rotation(),
        Quat::euler(c.root.euler) * Quat::euler(c.mid.euler) * Quat::euler(c.leaf.euler)));

    // Setting the world pose and reading it back; inverse points; local pose left consistent.
    Vec3 target{3, -2, 9};
    leaf->transform().setPosition(target);
    EXPECT_TRUE(near(leaf->transform().position(), target));
    Affine midWorld = Affine::trs(c.root.position, c.root.euler, c.root.scale) *
                      Affine::trs(c.mid.position, c.mid.euler, c.mid.scale);
    // A local position is measured in the parent's space, so the matrices of the root and the
    // middle alone must carry it back to the target.
    EXPECT_TRUE(near(midWorld.point(leaf->transform().localPosition()), target));
    Quat want = Quat::euler(20, 200, -15);
    leaf->transform().setRotation(want);
    EXPECT_TRUE(sameRotation(leaf->transform().rotation(), want));
    Vec3 p{-1, 4, 2};
    // A round trip with the position and rotation just set. The limit is wider because the errors
    // of both directions add up and the scales enlarge them.
    EXPECT_TRUE(near(leaf->transform().transformPoint(leaf->transform().inverseTransformPoint(p)),
                     p, 1e-3f));
    // The next row builds objects with the same names, so this chain is destroyed and a frame run
    // first.
    engine_->destroy(root);
    runFrames(1);
  }
}

// World poses are kept per transform once asked for; whatever changes above must show in the
// next answer, for every way of asking.
TEST_F(TransformTest, AKeptWorldPoseFollowsEveryChangeAboveIt) {
  // The root and the middle are both rotated and unevenly scaled, so a stale matrix or rotation at
  // either level gives a visibly different answer.
  const Pose rootPose{{1, 2, 3}, {10, 30, 5}, {2, 1, 1}};
  const Pose midPose{{0.5f, -1, 2}, {0, -45, 20}, {1, 3, 1}};
  const Pose leafPose{{1, 1, 1}, {30, 0, 0}, {1, 1, 2}};
  const Pose otherPose{{-6, 0, 4}, {0, 90, 0}, {1, 1, 1}};
  // Each row states its change twice: change applies it to the live objects, and chain returns the
  // poses that should result. Both must carry the same numbers, or the row fails even with a
  // correct engine. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct Case {
    const char* what;
    void (*change)(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other);
    // The chain the leaf hangs from afterwards, top first, each level's local pose.
    std::vector<Pose> (*chain)(Pose root, Pose mid, Pose leaf, Pose other);
  };
  const Case cases[] = {
      {"the root moves",
       [](GameObject& r, GameObject&, GameObject&, GameObject&) {
         r.transform().setLocalPosition({-3, 0, 8});
       },
       [](Pose r, Pose m, Pose l, Pose) {
         r.position = {-3, 0, 8};
         return std::vector<Pose>{r, m, l};
       }},
      {"the middle turns",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) {
         m.transform().setLocalEulerAngles({0, 120, 0});
       },
       [](Pose r, Pose m, Pose l, Pose) {
         m.euler = {0, 120, 0};
         return std::vector<Pose>{r, m, l};
       }},
      {"the middle is scaled",
       [](GameObject&, GameObject& m, GameObject&, GameObject&) {
         m.transform().setLocalScale({0.5f, 0.5f, 4});
       },
       [](Pose r, Pose m, Pose l, Pose) {
         m.scale = {0.5f, 0.5f, 4};
         return std::vector<Pose>{r, m, l};
       }},
      {"the leaf moves to another parent keeping its local pose",
       [](GameObject&, GameObject&, GameObject& l, GameObject& o) {
         // False keeps the local pose, so the expected chain uses the leaf's pose unaltered and
         // drops the root and the middle altogether.
         l.setParent(&o, false);
       },
       [](Pose, Pose, Pose l, Pose o) { return std::vector<Pose>{o, l}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* root = make("Root", nullptr, rootPose);
    GameObject* mid = make("Mid", root, midPose);
    GameObject* leaf = make("Leaf", mid, leafPose);
    GameObject* other = make("Other", nullptr, otherPose);
    const Vec3 local{1, -2, 0.5f}, world{4, 1, -2};
    // Asked once, so that every kept answer is there to go stale.
    (void)leaf->transform().position();
    (void)leaf->transform().rotation();
    (void)leaf->transform().transformPoint(local);
    (void)leaf->transform().inverseTransformPoint(world);
    (void)mid->transform().inverseTransformPoint(world);
    c.change(*root, *mid, *leaf, *other);

    Affine m = Affine::identity();
    Quat q;
    // Folds the chain from the top down, appending each level on the right. The order matters,
    // since neither matrix nor quaternion products commute.
    for (const Pose& p : c.chain(rootPose, midPose, leafPose, otherPose)) {
      m = m * Affine::trs(p.position, p.euler, p.scale);
      q = q * Quat::euler(p.euler);
    }
    EXPECT_TRUE(near(leaf->transform().position(), m.point({0, 0, 0})));
    EXPECT_TRUE(near(leaf->transform().transformPoint(local), m.point(local)));
    // The engine's inverse is tested by sending its answer forward through the reference, which
    // spares this test an inverse of its own.
    EXPECT_TRUE(near(m.point(leaf->transform().inverseTransformPoint(world)), world, 1e-3f));
    EXPECT_TRUE(sameRotation(leaf->transform().rotation(), q));
    // A world pose set below the change lands where it was asked to.
    leaf->transform().setPosition(world);
    EXPECT_TRUE(near(leaf->transform().position(), world, 1e-3f));
    // Both tops have to go: depending on the row, the leaf hangs below one or the other.
    for (GameObject* o : {root, other}) engine_->destroy(o);
    runFrames(1);
  }
}

TEST_F(TransformTest, LossyScaleMultipliesTheScalesUpTheHierarchy) {
  // The scales multiply per component: 2 * 1, 2 * 3 and 2 * 0.5 give (2, 6, 1). The root's yaw
  // plays no part in it.
  GameObject* root = make("Root", nullptr, {{}, {0, 45, 0}, {2, 2, 2}});
  GameObject* child = make("Child", root, {{1, 0, 0}, {}, {1, 3, 0.5f}});
  EXPECT_TRUE(near(child->transform().lossyScale(), {2, 6, 1}));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalPoseAsAsked) {
  // A and B differ in position, yaw and scale, so keeping the world pose forces all of O's local
  // values to change.
  GameObject* a = make("A", nullptr, {{5, 0, 0}, {0, 90, 0}, {2, 2, 2}});
  GameObject* b = make("B", nullptr, {{0, 0, 10}, {0, -30, 0}, {0.5f, 0.5f, 0.5f}});
  GameObject* o = make("O", a, {{1, 1, 1}, {10, 0, 0}, {1, 1, 1}});
  // Taken before the first move, as the yardstick for both moves that keep the world pose. A
  // scales (1, 1, 1) to (2, 2, 2), yaw turns that to (2, 2, -2), and A's position makes it (7, 2,
  // -2).
  const Vec3 worldPos = o->transform().position();
  const Quat worldRot = o->transform().rotation();
  const Vec3 worldScale = o->transform().lossyScale();

  // To keep a world scale of 2 under B's 0.5, the local scale has to become 4.
  o->setParent(b, true);
  EXPECT_EQ(o->parent(), b);
  EXPECT_EQ(b->child(0), o);
  EXPECT_EQ(a->childCount(), 0u);
  EXPECT_TRUE(near(o->transform().position(), worldPos));
  EXPECT_TRUE(sameRotation(o->transform().rotation(), worldRot));
  EXPECT_TRUE(near(o->transform().lossyScale(), worldScale)) << "keeping the world pose keeps size";

  // A null parent turns O into a root, which find then reaches as "/O". With nothing above it, its
  // local scale must equal the world scale.
  o->setParent(nullptr, true);
  EXPECT_EQ(o->parent(), nullptr);
  EXPECT_EQ(engine_->find("/O"), o);
  EXPECT_TRUE(near(o->transform().position(), worldPos));
  EXPECT_TRUE(sameRotation(o->transform().rotation(), worldRot));
  EXPECT_TRUE(near(o->transform().localScale(), worldScale));

  // Keeping the local pose instead: the object moves with its new parent.
  o->transform().setLocalPosition({1, 0, 0});
  o->transform().setLocalEulerAngles({});
  o->transform().setLocalScale({1, 1, 1});
  o->setParent(a, false);
  EXPECT_TRUE(near(o->transform().localPosition(), {1, 0, 0}));
  // A doubles (1, 0, 0) to (2, 0, 0), its yaw turns that to (0, 0, -2), and its position adds 5 on
  // x.
  EXPECT_TRUE(near(o->transform().position(), {5, 0, -2}));  // a's +X is the world's -Z
  EXPECT_TRUE(sameRotation(o->transform().rotation(), a->transform().rotation()));
}

TEST_F(TransformTest, ReparentingRefusesCyclesAndKeepsChildOrder) {
  GameObject* a = engine_->createObject("A");
  GameObject* b = a->createChild("B");
  GameObject* c = b->createChild("C");
  GameObject* d = a->createChild("D");
  c->transform().setLocalPosition({1, 2, 3});

  // Accepting this would leave a ring with no root, in which a walk up the parents has no end. The
  // call is refused without an error and the tree stays as it was.
  a->setParent(c);  // would put A under its own grandchild
  EXPECT_EQ(a->parent(), nullptr);
  b->setParent(b);
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(c->path(), "/A/B/C");

  // C already lies below A, so this is a legal move up one level. It joins at the end of the list,
  // after D, although its old parent B comes first.
  c->setParent(a);
  ASSERT_EQ(a->childCount(), 3u);
  EXPECT_EQ(a->child(0), b);
  EXPECT_EQ(a->child(1), d);
  EXPECT_EQ(a->child(2), c);
  EXPECT_EQ(c->path(), "/A/C");
}

TEST_F(TransformTest, ReparentingUnderAHiddenParentHidesInTheHierarchy) {
  GameObject* hidden = engine_->createObject("Hidden");
  hidden->setActive(false);
  GameObject* o = engine_->createObject("O");
  o->setParent(hidden);
  // The object's own flag stays on; it is the parent that hides it. That is why moving it out
  // again shows it without another setActive call.
  EXPECT_TRUE(o->activeSelf());
  EXPECT_FALSE(o->activeInHierarchy());
  o->setParent(nullptr);
  EXPECT_TRUE(o->activeInHierarchy());
}

// --- Paths -----------------------------------------------------------------------------------

TEST_F(TransformTest, ObjectsAreFoundByPathHiddenOnesIncluded) {
  GameObject* canvas = engine_->createObject("Canvas");
  GameObject* panel = canvas->createChild("GameplayPanel");
  GameObject* timer = panel->createChild("Timer");
  // Hides the timer along with the panel, so the lookups below must pass through a hidden object
  // as well as end on one.
  panel->setActive(false);
  GameObject* second = engine_->createObject("Canvas");  // same name, found after the first
  GameObject* only = second->createChild("OnlyHere");

  struct Case {
    const char* path;
    GameObject* want;
  };
  // A path starts with a slash and names direct children step by step, so "/Canvas/Timer" finds
  // nothing although a Timer lies deeper. "/Canvas/OnlyHere" needs the search to go on to the
  // second Canvas once the first has no such child.
  const Case cases[] = {
      {"/Canvas/GameplayPanel/Timer", timer},
      {"/Canvas/GameplayPanel", panel},
      {"/Canvas", canvas},
      {"/Canvas/OnlyHere", only},
      {"/Canvas/GameplayPanel/Missing", nullptr},
      {"/Canvas/Timer", nullptr},
      {"Canvas/GameplayPanel", nullptr},
      {"/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(engine_->find(c.path), c.want);
  }
  EXPECT_EQ(timer->path(), "/Canvas/GameplayPanel/Timer");
  // The path given here is relative: it has no leading slash and leaves out the name of the object
  // it starts from.
  EXPECT_EQ(canvas->findDescendant("GameplayPanel/Timer"), timer);
  EXPECT_EQ(engine_->find(timer->path()), timer);

  // No frame runs between the destroy and the lookup, so the object must vanish from searches at
  // once.
  engine_->destroy(timer);
  EXPECT_EQ(engine_->find("/Canvas/GameplayPanel/Timer"), nullptr) << "gone as soon as destroyed";
}

}  // namespace
