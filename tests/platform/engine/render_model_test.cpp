// Cameras, materials, particles, curves, animators and rigs as the game reads them.
#include <gtest/gtest.h>

#include "platform/engine/animation.h"
#include "platform/engine/curve.h"
#include "platform/engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Camera;
using engine::MeshRenderer;
using engine::Vec3;

// Each test builds a small scene through engine_, which the base fixture provides, then changes
// one thing at a time and reads the result back. The helpers keep the camera and boxes alike, so a
// changed answer comes from the change the test made.
class RenderModelTest : public testing_support::EngineTest {
 protected:
  // The visibility cases rely on this camera staying at its default pose, from which a box at z =
  // 10 is in view and one at z = -10 is behind it.
  Camera* camera() {
    auto* c = engine_->createObject("Cam")->addComponent<Camera>();
    c->fieldOfView = 60;
    c->farClipPlane = 100;
    return c;
  }
  MeshRenderer* box(Vec3 at, int layer = 0) {
    engine::GameObject* o = engine_->createObject("Box");
    o->transform().setPosition(at);
    o->setLayer(layer);
    return o->addComponent<MeshRenderer>();
  }
};

TEST_F(RenderModelTest, VisibilityFollowsTheFrustumTheFarPlaneAndLayerDistances) {
  Camera* cam = camera();
  struct Case {
    Vec3 at;
    int layer;
    bool seen;
  };
  // Layer 9 gets a shorter range than the far plane's 100: a box at z = 30 is culled on it, while
  // one at z = 15 is still seen.
  cam->layerCullDistances[9] = 20;
  for (Case c :
       {Case{{0, 0, 10}, 0, true}, Case{{0, 0, -10}, 0, false}, Case{{0, 0, 150}, 0, false},
        Case{{40, 0, 10}, 0, false}, Case{{0, 0, 30}, 9, false}, Case{{0, 0, 15}, 9, true}}) {
    MeshRenderer* r = box(c.at, c.layer);
    EXPECT_EQ(engine::isVisibleToAnyCamera(*r), c.seen) << c.at.x << "," << c.at.z;
    // Removing the box and running a frame leaves the next case with just the camera.
    engine_->destroy(&r->gameObject());
    runFrames(1);
  }
  // The pause menu's far clip of 1 hides the world.
  MeshRenderer* r = box({0, 0, 10});
  cam->farClipPlane = 1;
  EXPECT_FALSE(engine::isVisibleToAnyCamera(*r));
  cam->gameObject().setActive(false);
  // The far plane is restored first, so only the inactive camera can explain the box staying
  // unseen.
  cam->farClipPlane = 100;
  EXPECT_FALSE(engine::isVisibleToAnyCamera(*r));
}

TEST_F(RenderModelTest, TheOwnMaterialIsACopyThatLeavesTheSharedOneAlone) {
  engine::Material shared;
  shared.name = "Arrow";
  shared.SetFloat("_WaveSpeed", 2);
  MeshRenderer* a = box({});
  MeshRenderer* b = box({});
  a->sharedMaterial = b->sharedMaterial = &shared;
  // The first call makes the renderer's own copy, and later calls must return that same pointer,
  // or earlier edits would be lost.
  engine::Material* own = a->material();
  EXPECT_EQ(a->material(), own);  // made once
  own->SetTextureOffset("_MainTex", {-3, -3});
  own->SetFloat("_WaveSpeed", 5);
  EXPECT_FLOAT_EQ(shared.GetFloat("_WaveSpeed"), 2);
  EXPECT_EQ(shared.GetTextureOffset("_MainTex"), (engine::Vec2{0, 0}));
  EXPECT_EQ(b->currentMaterial(), &shared);
  // Assigning a material replaces the own copy, so the renderer draws with the shared one again.
  a->setMaterial(&shared);
  EXPECT_EQ(a->currentMaterial(), &shared);
}

TEST_F(RenderModelTest, ParticlesRestartWhenShownAgain) {
  auto* ps = engine_->createObject("Money")->addComponent<engine::ParticleSystem>();
  ps->looping = false;
  ps->duration = 0.5f;
  ps->startLifetime = 0.5f;
  // Emission of 0.5 s plus a lifetime of 0.5 s is over after about 1 s, so 2 s is well past the
  // end.
  runFor(2);
  EXPECT_FALSE(ps->isPlaying());
  ps->gameObject().setActive(false);
  ps->gameObject().setActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_NEAR(ps->playTime(), 0, 1e-9);
}

TEST(Curves, KeysAreInterpolatedAndClampedOutside) {
  engine::AnimationCurve lin = engine::AnimationCurve::linear();
  EXPECT_FLOAT_EQ(lin.evaluate(-1), 0);
  EXPECT_FLOAT_EQ(lin.evaluate(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(lin.evaluate(2), 1);
  engine::AnimationCurve ease = engine::AnimationCurve::easeInOut();
  EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
  EXPECT_LT(ease.evaluate(0.1f), 0.1f);  // slow start
  // A curve without keys evaluates to 0.
  EXPECT_FLOAT_EQ(engine::AnimationCurve().evaluate(0.5f), 0);
}

TEST_F(RenderModelTest, AnimatorStatesFollowTheirBoolsAndRigWeightsClamp) {
  engine::GameObject* o = engine_->createObject("Passenger");
  auto* a = o->addComponent<engine::Animator>();
  // List order is priority: with both isWalking and isWaving set, "Walk" wins because it comes
  // before "Wave". With no bool set the state is "Idle".
  a->states = {{"Sit", "isSitting"}, {"Walk", "isWalking"}, {"Wave", "isWaving"}};
  EXPECT_EQ(a->currentState(), "Idle");
  a->SetBool("isWaving", true);
  EXPECT_EQ(a->currentState(), "Wave");
  a->SetBool("isWalking", true);
  EXPECT_EQ(a->currentState(), "Walk");
  // A bool that was never set reads as false.
  EXPECT_FALSE(a->GetBool("isPaying"));
  auto* rig = o->addComponent<engine::Rig>();
  rig->setWeight(1.7f);
  EXPECT_FLOAT_EQ(rig->weight(), 1);
  rig->setWeight(-0.2f);
  EXPECT_FLOAT_EQ(rig->weight(), 0);
}

}  // namespace
