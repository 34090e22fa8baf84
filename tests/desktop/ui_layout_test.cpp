// UI hit testing at scaled resolutions: what the painter draws where is what a click reaches,
// from the canvas scaler's reference resolution to the window's real size; and the on-screen
// controls' own hit areas.
#include <gtest/gtest.h>

#include "platform/desktop/input/onscreen_controls.h"
#include "platform/desktop/ui/ui_painter.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/ui.h"

namespace desktop {
namespace {

using engine::Rect;
using engine::Vec2;

// Fixture that builds a canvas in a bare engine and asks the hit tests which control lies at a
// given pixel; the screen size is passed in with each question, so no window is needed. Screen y
// counts upwards from the bottom: a point 100 reference units below the top edge is at h - 100 *
// f, f being the canvas's scale factor.
class UiHit : public ::testing::Test {
 protected:
  UiHit() {
    canvas_ = engine_.createObject("Canvas");
    canvas_->addComponent<engine::Canvas>();
    auto* scaler = canvas_->addComponent<engine::CanvasScaler>();
    scaler->referenceResolution = {1920, 1080};
    scaler->matchWidthOrHeight = 0.5f;
  }
  // A button of `size` reference units, anchored at `anchor` of the canvas, offset by `pos`.
  engine::Button* button(const std::string& name, engine::GameObject* parent, Vec2 anchor, Vec2 pos,
                         Vec2 size) {
    engine::GameObject* o = parent->createChild(name);
    auto* rt = o->addComponent<engine::RectTransform>();
    // With both anchors at one point, sizeDelta is the button's own size; anchors set apart
    // stretch the rectangle with its parent instead, as the panel in a later test does.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    o->addComponent<engine::Image>();
    auto* b = o->addComponent<engine::Button>();
    clicks_[b] = 0;
    return b;
  }
  Vec2 centreOn(const engine::Button* b, float w, float h) {
    Rect r;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; on failure the test goes on with whatever r holds.
    EXPECT_TRUE(engine::screenRectOf(b->gameObject(), w, h, &r));
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  engine::Engine engine_;
  engine::GameObject* canvas_;
  std::map<engine::Button*, int> clicks_;
};

struct Screen {
  float w, h;
};

TEST_F(UiHit, CornerButtonsAreFoundAtEveryScreenSize) {
  // The pause button in the top-right corner, 120 reference units square, 40 in from the edges.
  engine::Button* pause = button("Pause", canvas_, {1, 1}, {-100, -100}, {120, 120});
  engine::Button* offer = button("Offer", canvas_, {0.5f, 0}, {0, 150}, {400, 120});
  // The first three sizes share the reference's 16:9 shape, so width and height scale alike
  // (1280x720 is 2/3 of both). At 800x1280 the ratios are about 0.42 and 1.19, so there the
  // halfway match decides the scale.
  for (Screen s : {Screen{1920, 1080}, Screen{1280, 720}, Screen{3840, 2160}, Screen{800, 1280},
                   Screen{2560, 1080}}) {
    float f = canvas_->getComponent<engine::Canvas>()->scaleFactor(s.w, s.h);
    SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" +
                 std::to_string(static_cast<int>(s.h)));
    // The pause button's centre sits 100 reference units from both edges, scaled.
    Vec2 p{s.w - 100 * f, s.h - 100 * f};
    EXPECT_EQ(engine::hitTestButton(engine_, p, s.w, s.h), pause);
    // Half of 120 units is 60, so 55 from the centre is inside and 65 is outside. Both are
    // multiplied by f because hit tests take pixels.
    EXPECT_EQ(engine::hitTestButton(engine_, {p.x + 55 * f, p.y}, s.w, s.h), pause)
        << "inside its right edge";
    EXPECT_EQ(engine::hitTestButton(engine_, {p.x - 65 * f, p.y}, s.w, s.h), nullptr)
        << "beyond its left edge";
    EXPECT_EQ(engine::hitTestButton(engine_, {s.w / 2, 150 * f}, s.w, s.h), offer);
    // The point above is worked out by hand from the anchor; this one comes from screenRectOf, so
    // the rectangle it reports and the hit test must agree.
    EXPECT_EQ(engine::hitTestButton(engine_, centreOn(offer, s.w, s.h), s.w, s.h), offer);
  }
}

TEST_F(UiHit, TheTopMostShownInteractableButtonTakesTheClick) {
  engine::Button* under = button("Under", canvas_, {0.5f, 0.5f}, {0, 0}, {600, 600});
  engine::GameObject* panel = canvas_->createChild("Panel");
  auto* prt = panel->addComponent<engine::RectTransform>();
  // Anchors in opposite corners with a zero sizeDelta make the panel fill the canvas. It has no
  // button of its own, so clicks beside its child still reach what lies under it.
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 1};
  prt->sizeDelta = {0, 0};
  engine::Button* over = button("Over", panel, {0.5f, 0.5f}, {0, 0}, {200, 200});
  const float w = 1280, h = 720;
  Vec2 mid{w / 2, h / 2};
  EXPECT_EQ(engine::hitTestButton(engine_, mid, w, h), over) << "later in the tree draws over";
  // At a scale of 2/3 the small button reaches 67 pixels from the middle and the large one 200, so
  // 150 pixels falls between their edges.
  EXPECT_EQ(engine::hitTestButton(engine_, {mid.x + 150, mid.y}, w, h), under)
      << "outside the small one";
  panel->setActive(false);
  EXPECT_EQ(engine::hitTestButton(engine_, mid, w, h), under)
      << "a hidden panel's button is not there";
  // The panel has to be shown again first, or the disabled button would be missed for being hidden
  // and the next check would find the one beneath.
  panel->setActive(true);
  over->interactable = false;
  EXPECT_EQ(engine::hitTestButton(engine_, mid, w, h), nullptr)
      << "a disabled button still swallows the click";
}

TEST_F(UiHit, HigherSortingOrderCanvasWinsWhateverItsPlaceInTheScene) {
  engine::Button* low = button("Low", canvas_, {0.5f, 0.5f}, {0, 0}, {300, 300});
  engine::GameObject* popup = engine_.createObject("Popup");
  // The popup is created after the first canvas, so its place in the scene alone would also put it
  // on top; only the second check, with the order at -1, shows that the sorting order decides.
  popup->addComponent<engine::Canvas>()->sortingOrder = 5;
  popup->addComponent<engine::CanvasScaler>();
  engine::Button* high = button("High", popup, {0.5f, 0.5f}, {0, 0}, {300, 300});
  EXPECT_EQ(engine::hitTestButton(engine_, {640, 360}, 1280, 720), high);
  popup->getComponent<engine::Canvas>()->sortingOrder = -1;
  EXPECT_EQ(engine::hitTestButton(engine_, {640, 360}, 1280, 720), low);
}

TEST_F(UiHit, SlidersAreFoundWhereTheyAreDrawn) {
  engine::GameObject* o = canvas_->createChild("Fare");
  auto* rt = o->addComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->sizeDelta = {800, 60};
  auto* slider = o->addComponent<engine::Slider>();
  Rect r;
  // On a hit, r receives the slider's rectangle in pixels, which the next checks compare with the
  // layout: at a scale of 2/3 it is 533 wide and starts at x = 373.
  EXPECT_EQ(hitTestSlider(engine_, {640, 360}, 1280, 720, &r), slider);
  float f = canvas_->getComponent<engine::Canvas>()->scaleFactor(1280, 720);
  EXPECT_NEAR(r.w, 800 * f, 1e-3);
  EXPECT_NEAR(r.x, 640 - 400 * f, 1e-3);
  // The slider is 60 units high, so 40 above its centre is 10 beyond its edge.
  EXPECT_EQ(hitTestSlider(engine_, {640, 360 + 40 * f}, 1280, 720, &r), nullptr);
  slider->interactable = false;
  EXPECT_EQ(hitTestSlider(engine_, {640, 360}, 1280, 720, &r), nullptr);
}

TEST(SpriteShapes, NamesPickShapes) {
  EXPECT_EQ(spriteShape("", 10, 10).shape, Shape::Rect);
  EXPECT_EQ(spriteShape("Knob", 10, 10).shape, Shape::Ellipse);
  // The word need not be the whole name: "coin" picks the ellipse with "_icon" after it. A name
  // that matches nothing ends as a plain rectangle.
  EXPECT_EQ(spriteShape("coin_icon", 10, 10).shape, Shape::Ellipse);
  EXPECT_EQ(spriteShape("RoundedPanel", 10, 10).shape, Shape::Rounded);
  EXPECT_EQ(spriteShape("ring", 10, 10).shape, Shape::Ring);
  ShapeStyle left = spriteShape("arrow_left", 10, 10);
  EXPECT_EQ(left.shape, Shape::Triangle);
  EXPECT_EQ(left.direction, 3);
  EXPECT_EQ(spriteShape("whatever", 10, 10).shape, Shape::Rect);
}

TEST(ButtonLooks, PressedDarkerDisabledFaded) {
  engine::Color c{1, 0.8f, 0.2f, 1};
  EXPECT_EQ(buttonTint(c, false, true), c);
  engine::Color p = buttonTint(c, true, true);
  EXPECT_LT(p.r, c.r);
  EXPECT_EQ(p.a, 1);
  engine::Color d = buttonTint(c, false, false);
  EXPECT_LT(d.a, c.a);
  // Greying draws the channels together, so the gap between red and blue must shrink from the 0.8
  // it has in c.
  EXPECT_LT(std::fabs(d.r - d.b), std::fabs(c.r - c.b)) << "greyed";
  EXPECT_EQ(buttonTint(c, true, false), d) << "a disabled button does not look pressed";
  // Under the mouse: lighter, never above white; pressed wins over hovered; a disabled button
  // does not light up.
  engine::Color h = buttonTint(c, false, true, true);
  // Red is already 1 in c and cannot rise, so the lightening is checked on green and blue, and red
  // only for staying within range.
  EXPECT_GT(h.g, c.g);
  EXPECT_GT(h.b, c.b);
  EXPECT_LE(h.r, 1.0f);
  EXPECT_EQ(buttonTint(c, true, true, true), p);
  EXPECT_EQ(buttonTint(c, false, false, true), d);
}

TEST(PanelLooks, APanelFadesInWithinAFifthOfASecondAndIsVisibleAtOnce) {
  EXPECT_LE(kOpenFadeSeconds, 0.2);
  EXPECT_GT(openFade(0), 0) << "the first frame already shows it coming";
  float last = openFade(0);
  // Each sample must be strictly greater than the one before, so the fade may not be complete by
  // 0.1 s: a shorter one would be flat between 0.1 and 0.14.
  for (double t : {0.02, 0.05, 0.1, 0.14}) {
    EXPECT_GT(openFade(t), last) << t;
    last = openFade(t);
  }
  EXPECT_EQ(openFade(kOpenFadeSeconds), 1);
  EXPECT_EQ(openFade(5), 1);
}

TEST(OnScreenControls, ArrowButtonsHoldWhileTouchedWithSeveralFingers) {
  OnScreenControls c;
  const float w = 1280, h = 720;
  // The size and mode must match those given to pointerDown, or the points taken from this layout
  // would miss the controls.
  ControlsLayout l = layoutControls(w, h, kControlModeButtons);
  auto mid = [](const Rect& r) { return Vec2{r.x + r.w / 2, r.y + r.h / 2}; };
  EXPECT_TRUE(c.pointerDown(1, mid(l.throttle), w, h, kControlModeButtons));
  EXPECT_TRUE(c.pointerDown(2, mid(l.left), w, h, kControlModeButtons));
  EXPECT_FALSE(c.pointerDown(3, {w / 2, h / 2}, w, h, kControlModeButtons)) << "the middle is free";
  // Each finger holds its own control under its pointer id: finger 1 gives the 1 and finger 2 the
  // steer of -1. Lifting finger 2 therefore clears the steering and leaves the throttle held.
  EXPECT_EQ(c.inputs(), (DriveInputs{1, 0, -1, false}));
  c.pointerUp(2);
  EXPECT_EQ(c.inputs(), (DriveInputs{1, 0, 0, false}));
  c.releaseAll();
  EXPECT_EQ(c.inputs(), DriveInputs{});
}

TEST(OnScreenControls, TheWheelSteersByDraggingRoundItsCentre) {
  OnScreenControls c;
  const float w = 1280, h = 720;
  ControlsLayout l = layoutControls(w, h, kControlModeWheel);
  EXPECT_EQ(l.left.w, 0) << "no arrows in wheel mode";
  Vec2 centre{l.wheel.x + l.wheel.w / 2, l.wheel.y + l.wheel.h / 2};
  // The rim is half the square's width from the centre, so a grip at 0.4 of it is on the wheel.
  float r = l.wheel.w * 0.4f;
  c.setMode(kControlModeWheel);
  ASSERT_TRUE(
      c.pointerDown(7, {centre.x, centre.y + r}, w, h, kControlModeWheel));  // top of the rim
  c.pointerMove(7, {centre.x + r, centre.y});                                // a quarter clockwise
  // Steering is the turn as a share of kWheelMaxTurn, positive clockwise; from the top of the rim
  // to its right side is 90 degrees.
  EXPECT_NEAR(c.inputs().steer, 90 / kWheelMaxTurn, 1e-3);
  c.pointerUp(7);
  // The return happens in update, not in pointerUp, so time has to pass before the wheel is
  // expected at exactly 0.
  c.update(10);
  EXPECT_EQ(c.inputs().steer, 0) << "springs back";
  // The corner is about 0.7 of the width from the centre, beyond the wheel's radius of 0.5.
  EXPECT_FALSE(c.pointerDown(8, {l.wheel.x + 1, l.wheel.y + 1}, w, h, kControlModeWheel))
      << "the corner of its square is outside the round wheel";
}

}  // namespace
}  // namespace desktop
