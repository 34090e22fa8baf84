// The world as the camera sees it: sky, ground and a red box at known pixels, the far plane and
// the layer cull distances, shadows that darken the ground, the wave and the texture offset.
#include "tests/desktop/render/render_fixture.h"

#include <cmath>

namespace render_test {
namespace {

using engine::Color;
using engine::Vec3;

constexpr int kW = 160, kH = 90;
const std::array<int, 3> kSky{51, 102, 204};
const std::array<int, 3> kGround{51, 153, 51};
const std::array<int, 3> kRed{230, 25, 25};

class SceneRender : public RenderTest {
 protected:
  // A green ground from the horizon down, a red box straight ahead, the camera 2 m up looking
  // along +Z and a little down.
  void buildKnownScene() {
    addMesh("Ground", "plane", {0.2f, 0.6f, 0.2f}, {0, 0, 0}, {400, 1, 400});
    box_ = addMesh("RedBox", "box", {0.9f, 0.1f, 0.1f}, {0, 1, 8}, {2, 2, 2});
    cam_ = addCamera({0, 2, 0}, {10, 0, 0});
  }
  engine::GameObject* box_ = nullptr;
  engine::Camera* cam_ = nullptr;
};

TEST_F(SceneRender, SkyGroundAndRedBoxWhereTheCameraPutsThem) {
  buildKnownScene();
  desktop::Image8 img = draw(kW, kH);
  keep(img, "known-scene");
  EXPECT_TRUE(near(rgb(img, kW / 2, 3), kSky, 3)) << "top middle is sky";
  EXPECT_TRUE(near(rgb(img, 5, kH - 3), kGround, 3)) << "bottom left is ground";
  EXPECT_TRUE(near(rgb(img, kW / 2, kH / 2), kRed, 3)) << "the box is in front of the camera";
  // The box is 2 m wide at 8 m: well inside the middle third, not spilling to the edges.
  EXPECT_TRUE(near(rgb(img, kW / 6, kH / 2), kGround, 3));
  EXPECT_TRUE(near(rgb(img, kW * 5 / 6, kH / 2), kGround, 3));
}

TEST_F(SceneRender, PositiveYawTurnsTheViewClockwise) {
  buildKnownScene();
  // Box moved to the right (+X): turning the camera 90 degrees clockwise brings it ahead.
  box_->transform().setLocalPosition({8, 1, 0});
  cam_->transform().setLocalEulerAngles({10, 90, 0});
  desktop::Image8 img = draw(kW, kH);
  keep(img, "yaw");
  EXPECT_TRUE(near(rgb(img, kW / 2, kH / 2), kRed, 3));
}

TEST_F(SceneRender, FarClipOfOneDrawsNoWorld) {
  buildKnownScene();
  cam_->farClipPlane = 1;
  desktop::Image8 img = draw(kW, kH);
  keep(img, "far-1");
  for (int y = 0; y < kH; y += 9)
    for (int x = 0; x < kW; x += 16)
      ASSERT_TRUE(near(rgb(img, x, y), kSky, 1)) << "at " << x << "," << y;
  EXPECT_GE(renderer_->stats().culled, 1) << "the box, 7 m beyond the far plane, is not even sent";
}

TEST_F(SceneRender, LayerCullDistanceHidesFarObjectsOfThatLayerOnly) {
  buildKnownScene();
  box_->setLayer(9);
  cam_->layerCullDistances[9] = 5;  // the box is 8 m away
  desktop::Image8 img = draw(kW, kH);
  EXPECT_TRUE(near(rgb(img, kW / 2, kH / 2), kGround, 3));
  cam_->layerCullDistances[9] = 20;
  img = draw(kW, kH);
  EXPECT_TRUE(near(rgb(img, kW / 2, kH / 2), kRed, 3));
}

TEST_F(SceneRender, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
  buildKnownScene();
  box_->setActive(false);
  EXPECT_TRUE(near(rgb(draw(kW, kH), kW / 2, kH / 2), kGround, 3));
  box_->setActive(true);
  box_->getComponent<engine::MeshRenderer>()->setEnabled(false);
  EXPECT_TRUE(near(rgb(draw(kW, kH), kW / 2, kH / 2), kGround, 3));
}

TEST_F(SceneRender, EveryPrimitiveDrawsInFrontOfTheCamera) {
  addCamera({0, 0, -4}, {0, 0, 0});
  engine::GameObject* o =
      addMesh("Shape", "box", {0.9f, 0.1f, 0.1f}, {0, 0, 0}, {1.5f, 1.5f, 1.5f});
  auto* r = o->getComponent<engine::MeshRenderer>();
  for (const char* mesh : {"box", "sphere", "cylinder", "capsule", "wedge"}) {
    r->mesh = mesh;
    // A wedge faces its slope towards +Z; turn it to face the camera.
    o->transform().setLocalEulerAngles({0, std::string(mesh) == "wedge" ? 180.0f : 0.0f, 0});
    desktop::Image8 img = draw(kW, kH);
    EXPECT_TRUE(near(rgb(img, kW / 2, kH / 2 + 4), kRed, 3)) << mesh;
    EXPECT_TRUE(near(rgb(img, 4, 4), kSky, 3)) << mesh;
  }
}

TEST_F(SceneRender, MirroredObjectsStillShowTheirOutside) {
  addCamera({0, 0, -4}, {0, 0, 0});
  addMesh("Mirrored", "box", {0.9f, 0.1f, 0.1f}, {0, 0, 0}, {-1.5f, 1.5f, 1.5f});
  EXPECT_TRUE(near(rgb(draw(kW, kH), kW / 2, kH / 2), kRed, 3));
}

TEST_F(SceneRender, ShadowsDarkenTheGroundOnlyWhenTheQualityAsks) {
  addMesh("Ground", "plane", {0.8f, 0.8f, 0.8f}, {0, 0, 0}, {100, 1, 100});
  engine_->find("/Ground")->getComponent<engine::MeshRenderer>()->sharedMaterial->shader =
      "standard";
  // A roof over the middle of the view, lit straight from above.
  addMesh("Roof", "box", {0.5f, 0.5f, 0.5f}, {0, 3, 6}, {4, 0.2f, 4});
  engine::GameObject* sun = engine_->createObject("Sun");
  sun->transform().setLocalEulerAngles({90, 0, 0});
  sun->addComponent<engine::Light>();
  addCamera({0, 1.5f, -4}, {25, 0, 0});
  // Ground under the roof but seen past its front edge.
  auto groundUnderRoof = [&](const desktop::Image8& img) { return rgb(img, kW / 2, 21); };
  desktop::Image8 lit = draw(kW, kH);
  engine_->quality().shadows = engine::QualitySettings::Shadows::HardOnly;
  desktop::Image8 shaded = draw(kW, kH);
  keep(lit, "shadow-off");
  keep(shaded, "shadow-on");
  EXPECT_TRUE(renderer_->stats().shadows);
  auto a = groundUnderRoof(lit), b = groundUnderRoof(shaded);
  EXPECT_GT(a[0], b[0] + 40) << "the roof's shadow darkens the ground beneath it";
  // Away from the roof the ground is as bright as without shadows.
  EXPECT_TRUE(near(rgb(shaded, 3, kH - 3), rgb(lit, 3, kH - 3), 3));
}

TEST_F(SceneRender, FogMeltsDistantObjectsIntoTheBackground) {
  buildKnownScene();
  renderer_->settings().fog = true;
  renderer_->settings().fogStart = 1;
  renderer_->settings().fogEnd = 4;  // the box at 8 m is wholly in the fog
  EXPECT_TRUE(near(rgb(draw(kW, kH), kW / 2, kH / 2), kSky, 3));
}

// What the fog hides wholly is not drawn at all, and the picture is the same: the box (2 m
// across, its bounding sphere 1.7 m round its centre at 8 m) goes once the fog ends before
// 6.3 m, and not while any of it may still show.
TEST_F(SceneRender, WhatTheFogHidesWhollyIsNotDrawn) {
  buildKnownScene();
  renderer_->settings().fog = true;
  renderer_->settings().fogStart = 1;
  renderer_->settings().fogEnd = 7.5f;
  draw(kW, kH);
  const int drawnNear = renderer_->stats().instances;
  renderer_->settings().fogEnd = 4;
  desktop::Image8 fogged = draw(kW, kH);
  EXPECT_EQ(renderer_->stats().instances, drawnNear - 1) << "the box is left out";
  EXPECT_TRUE(near(rgb(fogged, kW / 2, kH / 2), kSky, 3));
  renderer_->settings().fog = false;
  draw(kW, kH);
  EXPECT_EQ(renderer_->stats().instances, drawnNear) << "without fog it is drawn again";
}

// The sky: the background colour at the horizon, where the fog ends (so distant objects melt
// into it without a seam), a deeper blue overhead, and the sun's disc where the light comes
// from; the world in front of it is untouched.
TEST_F(SceneRender, TheSkyDeepensUpwardsMeetsTheFogAtTheHorizonAndShowsTheSun) {
  buildKnownScene();
  constexpr float kPitchUp = 8, kSunUp = 20;
  cam_->transform().setLocalEulerAngles({-kPitchUp, 0, 0});
  renderer_->settings().sky = true;
  renderer_->settings().skyZenith = {0.2f, 0.3f, 0.95f, 1};  // of the background colour
  // The sun straight ahead and 20 degrees up: its light shines down towards the camera.
  engine::GameObject* sun = engine_->createObject("Sun");
  sun->addComponent<engine::Light>();
  sun->transform().setLocalEulerAngles({kSunUp, 180, 0});
  desktop::Image8 img = draw(kW, kH);
  keep(img, "sky");
  // The row at which something `deg` degrees above the view's centre is seen.
  auto rowAt = [&](float deg) {
    const float half = cam_->fieldOfView * 0.5f * 3.14159265f / 180.0f;
    return static_cast<int>(std::lround(kH / 2.0f - std::tan(deg * 3.14159265f / 180.0f) /
                                                        std::tan(half) * (kH / 2.0f)));
  };
  const int horizon = rowAt(-kPitchUp);
  ASSERT_GT(horizon, 30);
  EXPECT_TRUE(near(rgb(img, 2, horizon + 3), kGround, 3)) << "ground below the horizon";
  EXPECT_TRUE(near(rgb(img, 2, horizon - 2), kSky, 10))
      << "at the horizon the sky is the background colour, the one the fog ends in";
  auto top = rgb(img, 2, 0), low = rgb(img, 2, horizon - 2);
  EXPECT_LT(top[1], low[1] - 15) << "higher up it turns towards the zenith's deep blue";
  EXPECT_GT(top[2], top[1] * 2);
  const int sunRow = rowAt(kSunUp - kPitchUp);
  bool sawSun = false;
  for (int y = sunRow - 3; y <= sunRow + 3; ++y)
    for (int x = kW / 2 - 3; x <= kW / 2 + 3; ++x)
      sawSun = sawSun || near(rgb(img, x, y), {255, 250, 229}, 10);
  EXPECT_TRUE(sawSun) << "the sun's disc near row " << sunRow;
  EXPECT_FALSE(near(rgb(img, kW / 2 - 30, sunRow), {255, 250, 229}, 40)) << "and only there";
  EXPECT_TRUE(near(rgb(img, kW / 2, rowAt(-kPitchUp - 7.1f)), kRed, 6)) << "the box still shows";
  // Behind a black background (a scene that is not out of doors) the sky stays black.
  cam_->backgroundColor = {0, 0, 0, 1};
  desktop::Image8 dark = draw(kW, kH);
  EXPECT_TRUE(near(rgb(dark, 2, 0), {0, 0, 0}, 2));
  EXPECT_TRUE(near(rgb(dark, kW / 2, sunRow), {0, 0, 0}, 2)) << "no sun in it either";
}

TEST_F(SceneRender, WaveHeightMovesTheClothWithTime) {
  addCamera({0, 0, -4}, {0, 0, 0});
  engine::GameObject* cloth =
      addMesh("Cloth", "box", {0.9f, 0.1f, 0.1f}, {0, 0, 0}, {3, 0.1f, 3}, {-90, 0, 0});
  auto* mat = cloth->getComponent<engine::MeshRenderer>()->material();
  desktop::Image8 still = draw(kW, kH);
  mat->SetFloat("_WaveSpeed", 3);
  mat->SetFloat("_WaveHeight", 0.4f);
  engine_->frame(0.25);
  desktop::Image8 waving = draw(kW, kH);
  keep(waving, "wave");
  int differ = 0;
  for (int y = 0; y < kH; y += 2)
    for (int x = 0; x < kW; x += 2)
      if (rgb(still, x, y) != rgb(waving, x, y)) ++differ;
  EXPECT_GT(differ, 20) << "the wave moves the cloth's outline";
}

TEST_F(SceneRender, MainTexOffsetScrollsTheTexture) {
  addCamera({0, 0, -2}, {0, 0, 0});
  engine::GameObject* sign = addMesh("Sign", "box", {1, 1, 1}, {0, 0, 0}, {3, 3, 0.1f});
  auto* mat = sign->getComponent<engine::MeshRenderer>()->material();
  mat->texture = "checker";
  desktop::Image8 a = draw(kW, kH);
  mat->SetTextureOffset("_MainTex", {0.125f, 0});  // half a checker square
  desktop::Image8 b = draw(kW, kH);
  int differ = 0;
  for (int x = kW / 4; x < kW * 3 / 4; ++x)
    if (rgb(a, x, kH / 2)[0] != rgb(b, x, kH / 2)[0]) ++differ;
  EXPECT_GT(differ, kW / 8) << "the squares moved sideways";
}

TEST_F(SceneRender, ParticlesDrawWhileTheirSystemPlays) {
  addCamera({0, 0, -4}, {0, 0, 0});
  engine::GameObject* o = engine_->createObject("Smoke");
  auto* ps = o->addComponent<engine::ParticleSystem>();
  ps->rateOverTime = 0;
  ps->burstCount = 30;
  ps->startSpeed = 0;
  ps->startSize = 1.5f;
  ps->startLifetime = 5;
  ps->startColor = {1, 1, 0, 1};
  engine_->frame(1.0 / 60);
  renderer_->updateParticles(*engine_, 1.0f / 60);
  desktop::Image8 img = draw(kW, kH);
  auto c = rgb(img, kW / 2, kH / 2);
  EXPECT_GT(c[0], 200);
  EXPECT_GT(c[1], 200);
  EXPECT_LT(c[2], 80);
  o->setActive(false);
  renderer_->updateParticles(*engine_, 1.0f / 60);
  EXPECT_TRUE(near(rgb(draw(kW, kH), kW / 2, kH / 2), kSky, 2))
      << "hidden systems lose their particles";
}

TEST_F(SceneRender, NoCameraClearsToDarkGrey) {
  addMesh("RedBox", "box", {0.9f, 0.1f, 0.1f}, {0, 1, 8}, {2, 2, 2});
  desktop::Image8 img = draw(kW, kH);
  auto c = rgb(img, kW / 2, kH / 2);
  EXPECT_LT(c[0], 40);
  EXPECT_EQ(renderer_->stats().instances, 0);
}

}  // namespace
}  // namespace render_test
