// The UI model: slider clamping and notifications, image fill, rich text, layout and hit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Button;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Slider;
using engine::Vec2;

// Counts slider notifications through a real binding, the way scene files wire them.
class ValueProbe : public engine::Component {
 public:
  // Scene bindings find a method by the string it was registered under, so renaming Changed or
  // Clicked also means changing the registration below and the bindings in both fixtures.
  static constexpr const char* kTypeName = "UiValueProbe";
  int calls = 0;
  void Changed() { ++calls; }
  void Clicked() { ++clicks; }
  int clicks = 0;
};
engine::TypeRegistrar<ValueProbe> regProbe("UiValueProbe", [](auto& t) {
  t.op("Changed", &ValueProbe::Changed).op("Clicked", &ValueProbe::Clicked);
});

// Keeps the slider and its probe on one object, so a test can read the value from the slider and
// the notification count from the probe.
class UiModelTest : public testing_support::EngineTest {
 protected:
  // Returns a slider with the given limits whose change event is wired to a fresh probe. The probe
  // member is overwritten on each call, so it belongs to the slider made last.
  Slider* slider(float lo, float hi) {
    GameObject* o = engine_->createObject("Slider");
    probe = o->addComponent<ValueProbe>();
    auto* s = o->addComponent<Slider>();
    s->setMinValue(lo);
    s->setMaxValue(hi);
    // The binding is added after the limits, so a value moved by setting them is not counted. The
    // monostate stands for no argument, which fits Changed().
    s->onValueChanged.push_back({probe, "Changed", std::monostate{}});
    probe->calls = 0;
    return s;
  }
  ValueProbe* probe = nullptr;
};

// With limits 20 and 80, 200 ends at 80 and -5 at 20, while 57.9 is already inside and is kept.
// The repeated 50 must add no notification, because the stored value stays the same.
TEST_F(UiModelTest, SliderClampsIntoItsRangeAndNotifiesOnlyRealChanges) {
  struct Case {
    float set;
    float expect;
  };
  Slider* s = slider(20, 80);
  int expectedCalls = 0;
  float last = s->value();
  // NaN compares false with both limits, so a clamp built on plain comparisons could let it
  // through. It has to end at the minimum, 20.
  for (Case c : {Case{50, 50}, Case{50, 50}, Case{200, 80}, Case{-5, 20}, Case{57.9f, 57.9f},
                 Case{std::numeric_limits<float>::quiet_NaN(), 20}}) {
    s->setValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.expect) << "set " << c.set;
    // The expected count comes from the values actually seen, so the test need not assume what the
    // slider held before the first set.
    if (s->value() != last) ++expectedCalls;
    last = s->value();
    EXPECT_EQ(probe->calls, expectedCalls) << "set " << c.set;
  }
}

// Going through the setters in turn shows that changing a setting also corrects the value already
// stored, not just later ones.
TEST_F(UiModelTest, SliderWithoutNotifyAndWholeNumbers) {
  Slider* s = slider(0, 10);
  s->setValueWithoutNotify(3.3f);
  EXPECT_EQ(probe->calls, 0);
  // Switching to whole numbers rounds the stored 3.3 to 3 without another set.
  s->setWholeNumbers(true);
  EXPECT_FLOAT_EQ(s->value(), 3);
  s->setValue(6.6f);
  // Rounding goes to the nearest whole number: truncation would give 6 here.
  EXPECT_FLOAT_EQ(s->value(), 7);
  // Narrowing the range pulls the value in.
  s->setMaxValue(5);
  EXPECT_FLOAT_EQ(s->value(), 5);
  // The value 7 was cut to 5, and (5 - 0) / (5 - 0) is 1.
  EXPECT_FLOAT_EQ(s->normalizedValue(), 1);
}

// Infinity is treated like any number that is too large and gives 1, while NaN has no order and is
// sent to 0.
TEST_F(UiModelTest, ImageFillAmountStaysWithinZeroAndOne) {
  Image* img = engine_->createObject("Bar")->addComponent<Image>();
  for (auto [in, out] :
       std::vector<std::pair<float, float>>{{0.25f, 0.25f},
                                            {1.5f, 1},
                                            {-1, 0},
                                            {std::numeric_limits<float>::infinity(), 1},
                                            {std::numeric_limits<float>::quiet_NaN(), 0}}) {
    img->setFillAmount(in);
    EXPECT_FLOAT_EQ(img->fillAmount(), out) << in;
  }
}

TEST(RichText, ColourTagsMakeRunsAndBrokenTagsStayLiteral) {
  Color white{1, 1, 1, 1};
  // The valid tag pair is removed from the text and splits it into three runs. Green is 0xa8,
  // which is 168, so the run holds 168 / 255, about 0.659.
  auto runs = engine::parseRichText("Pay <color=#ffa800>$500</color> now", white);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Pay ");
  EXPECT_EQ(runs[1].text, "$500");
  EXPECT_TRUE(runs[1].colored);
  EXPECT_NEAR(runs[1].color.r, 1.0f, 1e-6);
  EXPECT_NEAR(runs[1].color.g, 0xa8 / 255.0f, 1e-6);
  EXPECT_NEAR(runs[1].color.b, 0.0f, 1e-6);
  EXPECT_EQ(runs[2].text, " now");

  // An unclosed tag, a colour name, a stray closing tag and a five-digit code each have to come
  // back as typed.
  for (const char* literal : {"<color=#ffa800>never closed", "<color=orange>x</color>",
                              "a </color> b", "<color=#12345>x</color>"}) {
    // The pieces are joined before comparing, so the parser may return literal text as one run or
    // several.
    std::string all;
    for (auto& r : engine::parseRichText(literal, white)) {
      EXPECT_FALSE(r.colored) << literal;
      all += r.text;
    }
    EXPECT_EQ(all, literal);
  }
  // Nested colours return to the outer one.
  auto nested = engine::parseRichText("<color=#ff0000>a<color=#00ff00>b</color>c</color>", white);
  // The runs are a in red, b in green and c in red again, so closing the inner tag must bring back
  // the enclosing colour.
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_FLOAT_EQ(nested[2].color.r, 1);
  EXPECT_FLOAT_EQ(nested[1].color.g, 1);
}

class HitTest : public testing_support::EngineTest {
 protected:
  // A 1920x1080 reference canvas with two overlapping buttons and a panel over part of them.
  void SetUp() override {
    // The canvas and probe come first because button() hangs its object under the one and binds
    // its click to the other.
    canvas = engine_->createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    canvas->addComponent<engine::CanvasScaler>()->referenceResolution = {1920, 1080};
    probe = canvas->addComponent<ValueProbe>();
    // Back covers x 760 to 1160 and Front 860 to 1260, both over y 440 to 640. They share x 860 to
    // 1160, where Front wins as the later child.
    back = button("Back", {960, 540}, {400, 200});
    front = button("Front", {1060, 540}, {400, 200});
  }
  Button* button(const char* name, Vec2 centre, Vec2 size) {
    GameObject* o = canvas->createChild(name);
    auto* rt = o->addComponent<RectTransform>();
    // With both anchors on the same corner the rectangle does not stretch, so sizeDelta is its
    // full size and the position is measured from that corner.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.push_back({probe, "Clicked", std::monostate{}});
    return b;
  }
  GameObject* canvas = nullptr;
  ValueProbe* probe = nullptr;
  Button* back = nullptr;
  Button* front = nullptr;
};

TEST_F(HitTest, TheTopMostShownInteractableButtonGetsTheClickAtAnyScreenSize) {
  // The same canvas point at three screen sizes (the scaler matches width and height halfway).
  for (Vec2 screen : {Vec2{1920, 1080}, Vec2{1280, 720}, Vec2{960, 540}}) {
    // The three screens have the same 16:9 shape, so width and height give the same factor. At
    // 1280x720 it is 2/3, and canvas point (1000, 540) lands on (666.7, 360).
    float f = screen.x / 1920;
    // x 1000 lies in both buttons, 800 only in Back, and (100, 100) in neither.
    EXPECT_EQ(engine::hitTestButton(*engine_, {1000 * f, 540 * f}, screen.x, screen.y), front);
    EXPECT_EQ(engine::hitTestButton(*engine_, {800 * f, 540 * f}, screen.x, screen.y), back);
    EXPECT_EQ(engine::hitTestButton(*engine_, {100 * f, 100 * f}, screen.x, screen.y), nullptr);
  }
}

TEST_F(HitTest, HiddenButtonsLetClicksThroughAndDisabledOnesSwallowThem) {
  // An inactive object drops out of the hit test, whereas a button that is merely not interactable
  // still covers what lies behind it and the result is null.
  front->gameObject().setActive(false);
  EXPECT_EQ(engine::hitTestButton(*engine_, {1000, 540}, 1920, 1080), back);
  front->gameObject().setActive(true);
  front->interactable = false;
  EXPECT_EQ(engine::hitTestButton(*engine_, {1000, 540}, 1920, 1080), nullptr);
  std::string why;
  EXPECT_FALSE(front->click(&why));
  EXPECT_EQ(why, "the button is not interactable");
  EXPECT_EQ(probe->clicks, 0);
  // click() acts on the button itself without a hit test, so Back can be clicked although Front
  // covers part of it. Both buttons share one probe, so the earlier zero also shows that Front's
  // refused click fired nothing.
  EXPECT_TRUE(back->click());
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(HitTest, ScreenRectFollowsAnchorsPivotAndMirroring) {
  GameObject* o = canvas->createChild("Stretch");
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->sizeDelta = {-100, 50};
  rt->pivot = {0.5f, 0};
  rt->anchoredPosition = {0, 10};
  engine::Rect r;
  // The anchors span the 1920 width and sizeDelta takes 100 off, giving 1820. The middle pivot
  // sits at 960, so the left edge is 960 - 910 = 50. Vertically the anchors coincide, so 50 is the
  // height, rising from y 10.
  ASSERT_TRUE(engine::screenRectOf(*o, 1920, 1080, &r));
  EXPECT_FLOAT_EQ(r.x, 50);
  EXPECT_FLOAT_EQ(r.w, 1820);
  EXPECT_FLOAT_EQ(r.y, 10);
  EXPECT_FLOAT_EQ(r.h, 50);
  // A mirrored object (negative x scale) keeps its footprint.
  o->transform().setLocalScale({-1, 1, 1});
  engine::Rect m;
  ASSERT_TRUE(engine::screenRectOf(*o, 1920, 1080, &m));
  // Flipping about a centred pivot swaps the left and right edges. The rectangle must still be
  // reported from its smaller x with a positive width.
  EXPECT_FLOAT_EQ(m.x, r.x);
  EXPECT_FLOAT_EQ(m.w, r.w);
  // Without a canvas above it an object has no screen rectangle, and the call reports that by
  // returning false.
  EXPECT_FALSE(engine::screenRectOf(*engine_->createObject("NoCanvas"), 1920, 1080, &m));
}

}  // namespace
