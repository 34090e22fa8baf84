// The ambient components: the shadow's ground band, the camera rig's glide, the rotation copy,
// the canopy wave by speed, random transforms within their bounds, the scrolling arrow and the
// touch dots.
#include "game/world/ambient_motion.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;

class AmbientTest : public game_testing::GameTest {};

struct BandCase {
  const char* name;
  float ownY;
  float expectY;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class ShadowBand : public AmbientTest, public testing::WithParamInterface<BandCase> {
};

TEST_P(ShadowBand, FollowsTheTargetOnTheGroundAndTurnsWithIt) {
  const BandCase& c = GetParam();
  auto* target = make("Car");
  // The target's height of 5 must not reach the shadow: x and z come from the target, while y is
  // the shadow's own height brought into the band.
  target->transform().setPosition({3, 5, -2});
  target->transform().setEulerAngles({0, 40, 0});
  auto* shadow = make("Shadow");
  shadow->transform().setPosition({0, c.ownY, 0});
  auto* fs = shadow->addComponent<FakeShadow>();
  fs->Target = target;
  runFrames(1);
  Vec3 p = shadow->transform().position();
  EXPECT_NEAR(p.x, 3, 1e-4);
  EXPECT_NEAR(p.y, c.expectY, 1e-4);
  EXPECT_NEAR(p.z, -2, 1e-4);
  EXPECT_EQ(FakeShadow::instance, fs);
  // Lying flat (pitch -90) and turned by the target's yaw as its roll.
  engine::Quat expect = engine::Quat::euler({-90, 0, 40});
  engine::Quat got = shadow->transform().rotation();
  // A quaternion and its negative describe the same rotation, so the absolute value of their dot
  // product is compared: it is 1 when the two rotations are equal, whichever sign comes back.
  EXPECT_NEAR(std::abs(expect.x * got.x + expect.y * got.y + expect.z * got.z + expect.w * got.w), 1,
              1e-4);
}

// The band runs from -10.62 to -10.563. A height outside it goes to the nearer edge, and one
// inside, such as -10.6, is left alone.
INSTANTIATE_TEST_SUITE_P(
    Heights, ShadowBand,
    testing::Values(BandCase{"BelowTheBandSnapsUp", -20, -10.62f},
                    BandCase{"AboveTheBandSnapsDown", 0, -10.563f},
                    BandCase{"InsideTheBandStays", -10.6f, -10.6f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmbientTest, ShadowWithoutTargetStaysWhereItIs) {
  auto* shadow = make("Shadow");
  shadow->transform().setPosition({1, 2, 3});
  shadow->addComponent<FakeShadow>();
  // Two frames without a target must neither crash nor pull the height of 2 down into the band.
  runFrames(2);
  EXPECT_NEAR(shadow->transform().position().y, 2, 1e-6);
}

TEST_F(AmbientTest, CameraRigStartsOnTheMenuViewAndGlidesToTheGarageView) {
  auto* menuView = make("MenuView");
  menuView->transform().setPosition({0, 3, -10});
  auto* garageView = make("GarageView");
  garageView->transform().setPosition({4, 2, -6});
  auto* rig = make("Rig");
  // The rig already stands at the menu view, so the first frame picks that target without any
  // travel.
  rig->transform().setPosition({0, 3, -10});
  auto* fp = rig->addComponent<FollowPosition>();
  fp->Target_MainMenu = menuView;
  fp->Target_Garage = garageView;
  runFrames(1);
  EXPECT_EQ(fp->Current_Target, menuView);
  // Assigning the current target is all it takes to send the rig to another view; the glide
  // follows in the frames after.
  fp->Current_Target = garageView;
  runFor(0.1);
  Vec3 p = rig->transform().position();
  EXPECT_GT(p.x, 0.5f);  // on its way, not there yet
  EXPECT_LT(p.x, 4);
  // Three more seconds are enough for the glide to settle within a thousandth of the garage view.
  runFor(3);
  EXPECT_NEAR(rig->transform().position().x, 4, 1e-3);
  EXPECT_NEAR(rig->transform().position().z, -6, 1e-3);
}

TEST_F(AmbientTest, FollowRotationCopiesTheTargetsWorldRotation) {
  auto* target = make("Plate");
  target->transform().setEulerAngles({0, 123, 0});
  auto* rim = make("Rim")->addComponent<FollowRotation>();
  rim->Target = target;
  runFrames(1);
  EXPECT_NEAR(rim->transform().eulerAngles().y, 123, 1e-3);
}

struct WindCase {
  const char* name;
  float kmh;
  float speed, height;
};
void PrintTo(const WindCase& c, std::ostream* os) { *os << c.name; }

class CanopyWind : public AmbientTest, public testing::WithParamInterface<WindCase> {
};

TEST_P(CanopyWind, MaxValuesOnlyAbove40Kmh) {
  engine::Material cloth{.name = "Cloth"};
  auto* w = make("Canopy")->addComponent<WindCloth>();
  w->WindCloth_Material = &cloth;
  w->minSpeedOutputValue = 1;
  w->maxSpeedOutputValue = 4;
  w->minHeightOutputValue = 0.01f;
  w->maxHeightOutputValue = 0.05f;
  // applyFor takes the speed as an argument, so the wave can be checked without a vehicle or a
  // running frame.
  w->applyFor(GetParam().kmh);
  EXPECT_FLOAT_EQ(cloth.GetFloat("_WaveSpeed"), GetParam().speed);
  EXPECT_FLOAT_EQ(cloth.GetFloat("_WaveHeight"), GetParam().height);
}

// The change is a step and not a ramp: exactly 40 km/h still gives the minimum values, and 41
// gives the full maximum for speed and height together.
INSTANTIATE_TEST_SUITE_P(Speeds, CanopyWind,
                         testing::Values(WindCase{"Standing", 0, 1, 0.01f},
                                         WindCase{"Exactly40", 40, 1, 0.01f},
                                         WindCase{"Just41", 41, 4, 0.05f},
                                         WindCase{"Fast", 90, 4, 0.05f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmbientTest, RandomTransformStaysWithinItsBounds) {
  auto* rt = make("Plants")->addComponent<RandomTransform>();
  for (int i = 0; i < 20; ++i) rt->selectedObjects.push_back(make("Bush" + std::to_string(i)));
  // The component's bounds are left as they come, so the 0.5 to 2 checked on each axis below are
  // its default scale limits.
  rt->SetRandom();
  for (engine::GameObject* o : rt->selectedObjects) {
    Vec3 s = o->transform().localScale();
    for (float v : {s.x, s.y, s.z}) {
      EXPECT_GE(v, 0.5f);
      EXPECT_LE(v, 2.0f);
    }
  }
  // Fixed bounds give fixed values.
  rt->minScale = rt->maxScale = {1, 3, 1};
  rt->minRotation = rt->maxRotation = {0, 90, 0};
  // The objects already carry a random scale and turn from the first call. Getting exactly 3 and
  // 90 shows that new values replace the old ones and are not combined with them.
  rt->SetRandom();
  EXPECT_NEAR(rt->selectedObjects[0]->transform().localScale().y, 3, 1e-6);
  EXPECT_NEAR(rt->selectedObjects[0]->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(AmbientTest, MovingArrowScrollsItsOwnCopyOfTheMaterial) {
  engine::Material shared{.name = "Arrow"};
  auto* o = make("Arrows");
  auto* r = o->addComponent<engine::MeshRenderer>();
  r->sharedMaterial = &shared;
  auto* a = o->addComponent<MovingArrow>();
  a->scrollSpeedX = 0;
  a->scrollSpeedY = -2;
  // One second at -2 per second scrolls the offset to -2; the tolerance of 0.05 leaves room for
  // about one frame, which is 0.033 at 60 frames a second.
  runFor(1);
  // The component makes its copy while running; the assertion ends the test here if there is none,
  // because the lines below dereference it.
  ASSERT_NE(a->arrowScrollMaterial, nullptr);
  EXPECT_NE(a->arrowScrollMaterial, &shared);
  EXPECT_NEAR(a->arrowScrollMaterial->GetTextureOffset("_MainTex").y, -2, 0.05);
  // The shared material must keep its offset of 0, or everything else drawn with it would scroll
  // as well.
  EXPECT_FLOAT_EQ(shared.GetTextureOffset("_MainTex").y, 0);
}

TEST_F(AmbientTest, ParticleDrawerAddsADotPerTouchAndClears) {
  auto* canvas = make("Canvas");
  canvas->addComponent<engine::Canvas>();
  // The reference resolution puts the middle of the canvas at (960, 540), the point of the first
  // touch below.
  canvas->addComponent<engine::CanvasScaler>()->referenceResolution = {1920, 1080};
  auto* area = canvas->createChild("Area");
  auto* rect = area->addComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  auto* tmpl = area->createChild("Dot");
  tmpl->addComponent<engine::RectTransform>()->sizeDelta = {2, 2};
  tmpl->addComponent<engine::Image>();
  // The template stays inactive and serves only as the pattern for the dots, yet it still counts
  // as a child of the area.
  tmpl->setActive(false);
  auto* pd = area->addComponent<ParticleDrawer>();
  // Clearing is called before a template or canvas is set, so it must cope with having neither.
  pd->ClearParticles();  // nothing yet: nothing happens
  pd->particleTemplate = tmpl;
  pd->canvasRect = rect;
  pd->particleColor = {1, 0, 0, 1};
  pd->CreateParticle({960, 540});
  pd->CreateParticle({1060, 640});
  ASSERT_EQ(pd->particleCount(), 2u);
  // A new dot is added as the area's last child, so this is the one from the second touch.
  engine::GameObject* second = area->child(area->childCount() - 1);
  // Dots are placed from the centre of the area: a touch at (1060, 640) less (960, 540) gives
  // (100, 100).
  EXPECT_NEAR(second->transform().localPosition().x, 100, 1e-3);
  EXPECT_NEAR(second->transform().localPosition().y, 100, 1e-3);
  // The scale of 10 is the component's own default; the colour checked next is the red set above
  // and not the template's.
  EXPECT_FLOAT_EQ(second->transform().localScale().x, 10);
  EXPECT_FLOAT_EQ(second->getComponent<engine::Image>()->color.r, 1);
  EXPECT_FLOAT_EQ(second->getComponent<engine::Image>()->color.g, 0);
  pd->ClearParticles();
  // A frame runs before the children are counted, so the check does not depend on cleared dots
  // leaving the hierarchy at once.
  runFrames(1);
  EXPECT_EQ(pd->particleCount(), 0u);
  EXPECT_EQ(area->childCount(), 1u);  // only the template is left
}

}  // namespace

namespace {

TEST_F(AmbientTest, TouchesOnTheDrawingAreaReachTheParticleDrawer) {
  auto* canvas = make("Canvas");
  canvas->addComponent<engine::Canvas>();
  canvas->addComponent<engine::CanvasScaler>()->referenceResolution = {1920, 1080};
  auto* area = canvas->createChild("TouchArea");
  auto* rect = area->addComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  // The anchors stretch the area over the left half of the canvas, x from 0 to 960 on a screen
  // 1920 wide.
  rect->anchorMax = {0.5f, 1};
  rect->sizeDelta = {0, 0};
  auto* tmpl = area->createChild("Dot");
  tmpl->addComponent<engine::RectTransform>();
  tmpl->setActive(false);
  auto* pd = area->addComponent<ParticleDrawer>();
  pd->particleTemplate = tmpl;
  pd->canvasRect = rect;
  engine::Component* owner = nullptr;
  engine::PointerReceiver* r = engine::hitTestPointerReceiver(*engine_, {100, 100}, 1920, 1080, &owner);
  // The receiver is called through this pointer below, so a miss has to end the test here.
  // Receiver and owner are two base types of the same drawer, which is why both are compared with
  // it.
  ASSERT_EQ(r, pd);
  EXPECT_EQ(owner, pd);
  r->OnPointerDown({100, 100});
  r->OnDrag({120, 100});
  r->OnDrag({140, 100});
  // The press and both drag steps leave a dot each, which makes three.
  EXPECT_EQ(pd->particleCount(), 3u);
  // Outside its element (the right half of the screen) nothing receives the touch.
  EXPECT_EQ(engine::hitTestPointerReceiver(*engine_, {1500, 100}, 1920, 1080), nullptr);
  // The same point was hit a moment ago, so getting nothing now shows that an inactive area is
  // skipped.
  area->setActive(false);
  EXPECT_EQ(engine::hitTestPointerReceiver(*engine_, {100, 100}, 1920, 1080), nullptr);
}

}  // namespace
