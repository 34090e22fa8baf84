// The arithmetic under the drawing: view matrices in the world's convention, primitive meshes,
// particles and the minimap's turn.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/render/mat4.h"
#include "platform/desktop/ui/minimap_view.h"
#include "platform/desktop/render/particles.h"
#include "platform/desktop/render/primitives.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace desktop {
namespace {

using engine::Quat;
using engine::Vec3;

// Normalised device coordinates of a world point.
std::array<float, 3> ndc(const Mat4& vp, Vec3 p) {
  // The divide by w is the perspective step, so a point must not lie in the camera's own plane,
  // where w is 0; the callers here stay at least 10 units in front.
  auto c = vp.clip(p);
  return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

TEST(ViewMatrix, ForwardIsTheMiddleRightIsRightUpIsUp) {
  // The test points are offset in the camera's own frame and turned by q, so one set of
  // expectations holds for every yaw, with a constant pitch mixed in.
  for (float yaw : {0.0f, 90.0f, -37.0f}) {
    Quat q = Quat::euler(10, yaw, 0);
    Vec3 eye{3, 2, -5};
    Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.3f, 100) * viewMatrix(eye, q);
    auto mid = ndc(vp, eye + q * Vec3{0, 0, 10});
    EXPECT_NEAR(mid[0], 0, 1e-4);
    EXPECT_NEAR(mid[1], 0, 1e-4);
    // The sign matters most here: a mirrored view matrix would still pass the centre checks above
    // but put this point at a negative x.
    EXPECT_GT(ndc(vp, eye + q * Vec3{1, 0, 10})[0], 0.05f)
        << "right of the camera is right on screen";
    EXPECT_GT(ndc(vp, eye + q * Vec3{0, 1, 10})[1], 0.05f) << "up is up";
    EXPECT_LT(ndc(vp, eye + q * Vec3{0, 0, 10})[2], ndc(vp, eye + q * Vec3{0, 0, 50})[2])
        << "nearer is smaller depth";
  }
}

TEST(ViewMatrix, TrsMatchesTheTransformsOwnPoints) {
  engine::Engine e;
  engine::GameObject* parent = e.createObject("P");
  parent->transform().setLocalPosition({1, 2, 3});
  parent->transform().setLocalEulerAngles({0, 90, 0});
  engine::GameObject* child = parent->createChild("C");
  child->transform().setLocalPosition({0, 0, 2});
  child->transform().setLocalScale({2, 1, 1});
  auto m = [](const engine::Transform& t) {
    return Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  };
  // The parent goes on the left so that it is applied last. Local (0.5, 0, 0) is scaled to (1, 0,
  // 0), moved to (1, 0, 2), turned by the parent to (2, 0, -1) and ends at (3, 2, 2).
  Mat4 world = m(parent->transform()) * m(child->transform());
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0.5f, 0, 0}, Vec3{0, 0.5f, 0.5f}}) {
    Vec3 a = world.transformPoint(p), b = child->transform().transformPoint(p);
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
}

TEST(Primitives, FitTheUnitCubeWithOutwardWindingAndNames) {
  for (const char* name : {"box", "sphere", "cylinder", "capsule", "wedge", "plane"}) {
    Primitive p;
    ASSERT_TRUE(primitiveFromName(name, &p)) << name;
    MeshData m = build(p);
    ASSERT_FALSE(m.indices.empty()) << name;
    // Both start beyond the opposite limit, so the first vertex replaces them. The three axes
    // share one range, which proves that the mesh fits the cube, not that it fills it.
    float lo = 1, hi = -1;
    for (const Vertex& v : m.vertices) {
      lo = std::min({lo, v.px, v.py, v.pz});
      hi = std::max({hi, v.px, v.py, v.pz});
    }
    EXPECT_GE(lo, -0.5f - 1e-5f) << name;
    EXPECT_LE(hi, 0.5f + 1e-5f) << name;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                   &c = m.vertices[m.indices[i + 2]];
      Vec3 e1{b.px - a.px, b.py - a.py, b.pz - a.pz}, e2{c.px - a.px, c.py - a.py, c.pz - a.pz};
      // The summed vertex normals stand for the outward side; only the sign of the dot product is
      // used, so the sum needs no normalising.
      Vec3 n{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
      Vec3 x = engine::cross(e1, e2);
      // A triangle without area has no facing, and its zero cross product would fail the strict
      // comparison below.
      if (x.length() < 1e-9f) continue;  // a pole's degenerate sliver
      ASSERT_GT(engine::dot(x, n), 0) << name << " triangle " << i / 3;
    }
  }
  Primitive p;
  EXPECT_FALSE(primitiveFromName("teapot", &p));
}

TEST(Primitives, TallCapsulesKeepRoundCaps) {
  // At 4:1 the caps take an eighth of the unit height each: scaled by 4 in Y they come out as
  // tall as the capsule is wide.
  MeshData m = capsule(4.0f);
  float topOfBody = -1;
  // Vertices with a level normal belong to the straight side, so the highest of them marks where
  // the upper cap begins.
  for (const Vertex& v : m.vertices)
    if (std::fabs(v.ny) < 1e-4f) topOfBody = std::max(topOfBody, v.py);
  EXPECT_NEAR(topOfBody, 0.5f - 0.125f, 1e-4);
}

TEST(Particles, RateBurstAndLifetime) {
  engine::Engine e;
  engine::GameObject* o = e.createObject("Smoke");
  auto* ps = o->addComponent<engine::ParticleSystem>();
  ps->rateOverTime = 15;
  ps->burstCount = 5;
  ps->startLifetime = 1;
  ps->startSpeed = 2;
  ParticleField f;
  // A step of zero time releases the burst alone, since the rate has had no time to add to it.
  f.step(*ps, {0, 0, 0}, {0, 0, 1}, 0);
  EXPECT_EQ(f.particlesOf(ps).size(), 5u) << "the burst on start";
  // Each step earns only a quarter of a particle, so the fraction has to carry over between steps;
  // 30 steps earn 7.5, which gives 7.
  for (int i = 0; i < 30; ++i) f.step(*ps, {0, 0, 0}, {0, 0, 1}, 1.0f / 60);
  EXPECT_EQ(f.particlesOf(ps).size(), 5u + 7u) << "15 per second for half a second, rounded down";
  for (const Particle& p : f.particlesOf(ps)) EXPECT_GT(p.position.z, 0) << "emitted forwards";
  // This brings the total to 1.5 s, past the burst's lifetime of 1 s; the tolerance of one allows
  // for a particle right at its birth or expiry.
  for (int i = 0; i < 60; ++i) f.step(*ps, {0, 0, 0}, {0, 0, 1}, 1.0f / 60);
  EXPECT_NEAR(static_cast<double>(f.particlesOf(ps).size()), 15, 1)
      << "the burst has died; the rate keeps about 15 alive";
  // The speed multiplier carries them further in the same time.
  auto reach = [&](float mult) {
    // This changes the shared particle system, so the multiplier is put back to 1 after the
    // comparison. The fresh field gives each call its own burst to measure.
    ps->speedMultiplier = mult;
    ParticleField g;
    g.step(*ps, {0, 0, 0}, {0, 0, 1}, 0);
    g.step(*ps, {0, 0, 0}, {0, 0, 1}, 0.1f);
    return g.particlesOf(ps).front().position.z;
  };
  EXPECT_NEAR(reach(5), 5 * reach(1), 1e-4);
  ps->speedMultiplier = 1;
  // Runaway rates are capped.
  ps->rateOverTime = 1e9f;
  f.step(*ps, {0, 0, 0}, {0, 0, 1}, 1);
  EXPECT_LE(f.particlesOf(ps).size(), ParticleField::kMaxPerSystem);
}

TEST(Particles, LooksFadeAndGrow) {
  Particle p;
  p.lifetime = 2;
  p.size = 1;
  p.age = 0;
  EXPECT_EQ(lookOf(p).color.a, 1);
  // At three quarters of its life, a straight fade would leave 0.25; the expected 0.5 means the
  // opacity drops faster towards the end. The size has grown by half of 0.75.
  p.age = 1.5f;
  EXPECT_NEAR(lookOf(p).color.a, 0.5f, 1e-5);
  EXPECT_NEAR(lookOf(p).size, 1.375f, 1e-5);
  p.age = 2;
  EXPECT_EQ(lookOf(p).color.a, 0);
}

TEST(Minimap, TheSubjectsHeadingPointsUp) {
  MapFrame f;
  f.centre = {10, 0, 10};
  f.radius = 50;
  // A radius of 50 m spans half of the 200 wide map, so a metre is 2 map units and the points 25 m
  // away land 50 from the middle at (100, 100). Map y grows upwards.
  f.area = {0, 0, 200, 200};
  for (float heading : {0.0f, 90.0f, 225.0f}) {
    f.heading = heading;
    float a = heading * engine::kDeg2Rad;
    Vec3 ahead = f.centre + Vec3{std::sin(a), 0, std::cos(a)} * 25;
    // This is the heading turned a quarter to the right: at 90 degrees ahead is +X and right is
    // -Z. Without this second point, a mirrored map would pass.
    Vec3 right = f.centre + Vec3{std::cos(a), 0, -std::sin(a)} * 25;
    engine::Vec2 p = mapPoint(f, ahead), q = mapPoint(f, right);
    EXPECT_NEAR(p.x, 100, 1e-3) << heading;
    EXPECT_NEAR(p.y, 150, 1e-3) << heading;
    EXPECT_NEAR(q.x, 150, 1e-3) << heading;
    EXPECT_NEAR(q.y, 100, 1e-3) << heading;
  }
}

}  // namespace
}  // namespace desktop
