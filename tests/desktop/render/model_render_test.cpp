// Models in a window: skinned figures drawn in the poses their animators and rig layers ask
// for (compared region by region with the same figure in another pose), a model that does not
// load drawn as a magenta box, and the mirrored slider filling from the right.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "platform/desktop/render/scene_renderer.h"
#include "platform/engine/animation.h"
#include "platform/desktop/window/front_end.h"
#include "platform/engine/ui.h"
#include "tests/desktop/render/render_fixture.h"

namespace render_test {
namespace {

using engine::Vec3;

// A part of the picture, in fractions of its width and height from the top left.
struct Region {
  float x0, y0, x1, y1;
};

constexpr int kW = 200, kH = 300;
const std::array<int, 3> kSky{51, 102, 204};  // the fixture camera's background

std::array<int, 3> pixel(const desktop::Image8& img, int x, int y) {
  const std::uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2]};
}

bool isFigure(const desktop::Image8& img, int x, int y) {
  auto p = pixel(img, x, y);
  return std::abs(p[0] - kSky[0]) + std::abs(p[1] - kSky[1]) + std::abs(p[2] - kSky[2]) > 40;
}

// Share of the region's pixels that show the figure.
float cover(const desktop::Image8& img, Region r) {
  int n = 0, hit = 0;
  for (int y = static_cast<int>(r.y0 * kH); y < static_cast<int>(r.y1 * kH); ++y)
    for (int x = static_cast<int>(r.x0 * kW); x < static_cast<int>(r.x1 * kW); ++x, ++n)
      hit += isFigure(img, x, y) ? 1 : 0;
  return n ? static_cast<float>(hit) / static_cast<float>(n) : 0;
}

// Share of the region's pixels that differ between two pictures.
float change(const desktop::Image8& a, const desktop::Image8& b, Region r) {
  int n = 0, diff = 0;
  for (int y = static_cast<int>(r.y0 * kH); y < static_cast<int>(r.y1 * kH); ++y)
    for (int x = static_cast<int>(r.x0 * kW); x < static_cast<int>(r.x1 * kW); ++x, ++n) {
      auto p = pixel(a, x, y), q = pixel(b, x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++diff;
    }
  return n ? static_cast<float>(diff) / static_cast<float>(n) : 0;
}

class ModelRenderTest : public RenderTest {
 protected:
  engine::GameObject* figure(const std::string& model, Vec3 euler) {
    engine::GameObject* o = engine_->createObject("Figure");
    o->transform().setLocalEulerAngles(euler);
    animator_ = o->addComponent<engine::Animator>();
    animator_->parameters = {"isWaving", "isWalking", "isSitting", "isPaying"};
    animator_->states = {{"Pay", "isPaying", ""}, {"Sit", "isSitting", ""},
                         {"Walk", "isWalking", ""}, {"Wave", "isWaving", ""}};
    animator_->defaultState = model == "driver" ? "Sit" : "Idle";
    engine::GameObject* body = engine_->createObject("Body");
    body->setParent(o, false);
    body->addComponent<engine::MeshRenderer>()->model = model;
    return o;
  }
  engine::Rig* rig(engine::GameObject* parent, const std::string& clip, float w) {
    engine::GameObject* o = engine_->createObject("Rig_" + clip);
    o->setParent(parent, false);
    auto* r = o->addComponent<engine::Rig>();
    r->clip = clip;
    r->setWeight(w);
    return r;
  }
  // Lets the animator settle in its state (fade over), at the same clip time in every case.
  desktop::Image8 settle(const std::string& name) {
    for (int i = 0; i < 30; ++i) engine_->frame(1.0 / 60);
    desktop::Image8 img = draw(kW, kH);
    keep(img, name);
    return img;
  }
  engine::Animator* animator_ = nullptr;
};

struct PassengerCase {
  std::string name;
  std::string parameter;
  Region region;  // where the pose shows
  bool more;      // the figure covers more of the region than when idle (else less)
};

void PrintTo(const PassengerCase& c, std::ostream* os) {
  *os << c.name;
}

class PassengerPoseRender : public ModelRenderTest,
                            public ::testing::WithParamInterface<PassengerCase> {};

// Facing the camera, so the figure's right hand is on the left of the picture.
TEST_P(PassengerPoseRender, ThePoseShowsWhereItShould) {
  engine::GameObject* f = figure("passenger_b", {0, 180, 0});
  addCamera({0, 0.95f, -2.0f}, {0, 0, 0});
  desktop::Image8 idle = settle("passenger-idle");
  animator_->SetBool(GetParam().parameter, true);
  desktop::Image8 posed = settle("passenger-" + GetParam().name);
  float before = cover(idle, GetParam().region), after = cover(posed, GetParam().region);
  if (GetParam().more) {
    EXPECT_GT(after, before + 0.05f) << before << " -> " << after;
  } else {
    EXPECT_LT(after, before - 0.05f) << before << " -> " << after;
  }
  // Always the same figure: the feet stand where they stood (or, seated, just ahead).
  EXPECT_GT(cover(posed, {0.3f, 0.55f, 0.7f, 0.95f}), 0.02f);
  (void)f;
}

INSTANTIATE_TEST_SUITE_P(
    Model, PassengerPoseRender,
    ::testing::Values(
        // The raised right hand: above the shoulder, on the picture's left.
        PassengerCase{"Waving", "isWaving", {0.05f, 0.0f, 0.42f, 0.17f}, true},
        // Seated (on nothing here): the head leaves its standing height.
        PassengerCase{"Sitting", "isSitting", {0.38f, 0.14f, 0.62f, 0.26f}, false}),
    [](const auto& info) { return info.param.name; });

struct LockCase {
  std::string name;
  float right, left, centre;
};

void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class DriverHandsRender : public ModelRenderTest,
                          public ::testing::WithParamInterface<LockCase> {};

// From ahead of the driver, looking back at the hands on the wheel.
TEST_P(DriverHandsRender, FullLockMovesTheHandsAndNothingElse) {
  engine::GameObject* d = figure("driver", {0, 0, 0});
  engine::Rig* r = rig(d, "drive_right", 0);
  engine::Rig* l = rig(d, "drive_left", 0);
  engine::Rig* c = rig(d, "drive_center", 1);
  addCamera({0, 0.55f, 2.2f}, {0, 180, 0});
  desktop::Image8 centred = settle("driver-centred");
  r->setWeight(GetParam().right);
  l->setWeight(GetParam().left);
  c->setWeight(GetParam().centre);
  desktop::Image8 locked = settle("driver-" + GetParam().name);
  Region hands{0.1f, 0.35f, 0.9f, 0.75f}, head{0.3f, 0.0f, 0.7f, 0.25f};
  EXPECT_GT(change(centred, locked, hands), 0.01f);
  EXPECT_LT(change(centred, locked, head), 0.002f);
}

INSTANTIATE_TEST_SUITE_P(Model, DriverHandsRender,
                         ::testing::Values(LockCase{"FullRightLock", 1, 0, 0},
                                           LockCase{"FullLeftLock", 0, 1, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ModelRenderTest, AModelThatDoesNotLoadIsAMagentaBoxWithOneWarning) {
  engine::GameObject* o = engine_->createObject("Broken");
  o->addComponent<engine::MeshRenderer>()->model = "no_such_model";
  addCamera({0, 0, -3}, {0, 0, 0});
  desktop::Image8 img = draw(kW, kH);
  draw(kW, kH);
  keep(img, "missing-model");
  auto p = rgb(img, kW / 2, kH / 2);
  EXPECT_GT(p[0], 120);
  EXPECT_LT(p[1], 60);
  EXPECT_GT(p[2], 120);
  int warnings = 0;
  for (const auto& line : log_.lines())
    if (line.level == engine::LogLevel::Warning && line.text.find("no_such_model") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

// Unskinned models that stand still are baked into the static scenery after a while and look
// the same as when they were drawn one by one (a mirrored one too); one that moves again, or
// whose colour changes, is drawn where and as it now is.
TEST_F(ModelRenderTest, StaticModelsLookTheSameBakedAndFollowAMoveOrANewColour) {
  engine::GameObject* house = engine_->createObject("House");
  house->transform().setLocalPosition({-4, -2, 18});
  house->transform().setLocalEulerAngles({0, 30, 0});
  house->addComponent<engine::MeshRenderer>()->model = "house_a";
  engine::GameObject* bench = engine_->createObject("Bench");
  bench->transform().setLocalPosition({0.6f, -0.6f, 2});
  bench->transform().setLocalScale({-1.5f, 1.5f, 1.5f});
  bench->addComponent<engine::MeshRenderer>()->model = "bench";
  auto* paint = bench->getComponent<engine::MeshRenderer>()->material();
  paint->color = {0.9f, 0.2f, 0.2f, 1};
  addCamera({0, 0.5f, -3}, {0, 0, 0});
  engine_->quality().shadows = engine::QualitySettings::Shadows::HardOnly;

  desktop::Image8 streamed = draw(kW, kH);
  EXPECT_EQ(renderer_->stats().bakedModels, 0);
  for (int i = 0; i < 200 && renderer_->stats().bakedModels < 2; ++i) draw(kW, kH);
  ASSERT_EQ(renderer_->stats().bakedModels, 2) << "both settled into the baked scenery";
  desktop::Image8 baked = draw(kW, kH);
  keep(streamed, "static-streamed");
  keep(baked, "static-baked");
  EXPECT_LT(change(streamed, baked, {0, 0, 1, 1}), 0.002f) << "baking changes nothing shown";
  EXPECT_GT(cover(baked, {0, 0, 1, 1}), 0.05f) << "the models are in the picture";

  house->transform().setLocalPosition({-6, -2, 18});
  desktop::Image8 moved = draw(kW, kH);
  EXPECT_EQ(renderer_->stats().bakedModels, 1) << "the house left the baked scenery";
  EXPECT_GT(change(baked, moved, {0, 0, 1, 1}), 0.01f) << "and is drawn where it now is";

  paint->color = {0.2f, 0.9f, 0.2f, 1};
  desktop::Image8 recoloured = draw(kW, kH);
  EXPECT_EQ(renderer_->stats().bakedModels, 0) << "the bench left it too";
  EXPECT_GT(change(moved, recoloured, {0, 0, 1, 1}), 0.001f) << "in its new colour";

  // Settled again, then given another model where it stands: the new model is drawn.
  for (int i = 0; i < 200 && renderer_->stats().bakedModels < 2; ++i) draw(kW, kH);
  ASSERT_EQ(renderer_->stats().bakedModels, 2);
  desktop::Image8 before = draw(kW, kH);
  house->getComponent<engine::MeshRenderer>()->model = "house_c";
  desktop::Image8 other = draw(kW, kH);
  keep(other, "static-other-model");
  EXPECT_GT(change(before, other, {0, 0, 1, 1}), 0.005f) << "the house is drawn as house_c";
}

// A slider at a quarter of its range fills its left quarter; mirrored (x scale -1, as the fare
// slider is after each arrival at its maximum) it fills its right quarter.
struct SliderCase {
  std::string name;
  float scaleX;
  bool fillsLeft;
};

void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.name;
}

class SliderRender : public RenderTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderRender, FillsFromTheSideItsScaleSays) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  engine::GameObject* canvas = engine_->createObject("Canvas");
  canvas->addComponent<engine::Canvas>();
  canvas->addComponent<engine::CanvasScaler>()->referenceResolution = {320, 180};
  engine::GameObject* o = engine_->createObject("Slider");
  o->setParent(canvas, false);
  auto* rt = o->addComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {0, 60};
  rt->sizeDelta = {320, 60};
  o->transform().setLocalScale({GetParam().scaleX, 1, 1});
  auto* sl = o->addComponent<engine::Slider>();
  sl->setMinValue(0);
  sl->setMaxValue(100);
  sl->setValue(25);
  desktop::FrontEndOptions opts;
  opts.audio = false;
  desktop::FrontEnd front(*engine_, *window_, opts);
  std::string err;
  ASSERT_TRUE(front.init(&err)) << err;
  desktop::Framebuffer fb;
  ASSERT_TRUE(fb.create(320, 180, &err)) << err;
  fb.bind();
  front.render(320, 180);
  desktop::Image8 img = desktop::readPixels(320, 180);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  keep(img, "slider-" + GetParam().name);
  // The fill is orange; the empty track dark.
  auto left = pixel(img, 40, 90), right = pixel(img, 280, 90);
  auto orange = [](std::array<int, 3> p) { return p[0] > 180 && p[1] > 90 && p[2] < 80; };
  EXPECT_EQ(orange(left), GetParam().fillsLeft) << left[0] << "," << left[1] << "," << left[2];
  EXPECT_EQ(orange(right), !GetParam().fillsLeft) << right[0] << "," << right[1] << "," << right[2];
}

INSTANTIATE_TEST_SUITE_P(Ui, SliderRender,
                         ::testing::Values(SliderCase{"AsItIs", 1, true},
                                           SliderCase{"Mirrored", -1, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace render_test
