// Keyboard and pad focus over the UI: moves between reachable buttons, skips what a click could
// not reach (hidden, not interactable, covered), presses, and the screen's back button.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/focus.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Button;
using engine::FocusMove;
using engine::FocusNavigator;
using engine::GameObject;
using engine::Vec2;

// Records which click handler ran last, so a test can tell buttons apart by the operation they are
// bound to. An empty string means that none has run since the start or the last clear.
class FocusProbe : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FocusProbe";
  std::string last;
  void A() { last = "A"; }
  void Back() { last = "Back"; }
  void Pause() { last = "Pause"; }
};
// Click bindings refer to these methods by text, so the names here must match the strings given to
// onClick. The registrar is a namespace-scope object and does its work before the tests create a
// probe.
engine::TypeRegistrar<FocusProbe> regProbe("FocusProbe", [](auto& t) {
  t.op("A", &FocusProbe::A).op("Back", &FocusProbe::Back).op("Pause", &FocusProbe::Pause);
});

// A 1920x1080 canvas with a 3 x 2 grid of buttons:
//   TopLeft  TopMid  TopRight      (y 700)
//   BotLeft  BotMid  BotRight      (y 300)
// and a back button in the top-left corner.
class FocusTest : public testing_support::EngineTest {
 protected:
  // The probe has to exist before the first button, because button() stores its pointer in the
  // click binding. The back button is created ahead of the grid, which makes it the first sibling
  // and gives the starting-focus test something to pass over.
  void SetUp() override {
    canvas = engine_->createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    canvas->addComponent<engine::CanvasScaler>()->referenceResolution = {1920, 1080};
    probe = canvas->addComponent<FocusProbe>();
    backBtn = button("Back", {100, 1000}, "Back");
    backBtn->back = true;
    const char* names[2][3] = {{"TopLeft", "TopMid", "TopRight"},
                               {"BotLeft", "BotMid", "BotRight"}};
    // The columns fall at x = 560, 960 and 1360, so neighbours in a row are 400 apart and the
    // 200-wide buttons leave clear gaps.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col)
        button(names[row][col], {560.0f + 400.0f * static_cast<float>(col), row == 0 ? 700.0f : 300.0f},
               "A");
  }
  // Both anchors sit at the parent's lower-left corner, so positions are plain canvas coordinates
  // with y growing upwards. Each new button is the last sibling and is drawn over earlier ones
  // where they overlap. The monostate means that the operation takes no argument.
  Button* button(const std::string& name, Vec2 centre, const char* op) {
    GameObject* o = canvas->createChild(name);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = {200, 120};
    o->addComponent<engine::Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.push_back({probe, op, std::monostate{}});
    return b;
  }
  // The result of find is used directly, so the name must belong to a button that exists under the
  // canvas.
  Button* named(const std::string& name) {
    return engine_->find("/Canvas/" + name)->getComponent<Button>();
  }
  // Having no focus reads as an empty string, so tests can compare names without checking for
  // null.
  std::string focusedName() const {
    Button* b = nav.focused();
    return b ? b->gameObject().name() : "";
  }
  // These point at objects made through the engine; the fixture does not delete them.
  GameObject* canvas = nullptr;
  FocusProbe* probe = nullptr;
  Button* backBtn = nullptr;
  FocusNavigator nav;
};

// One row of the movement table. The name also becomes the test's suffix, so it must be unique and
// made of letters, digits or underscores.
struct MoveCase {
  const char* name;
  // Lets a failure print the case name in place of the struct's raw bytes.
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
  const char* from;
  FocusMove dir;
  const char* to;
};

class FocusMoves : public FocusTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(FocusMoves, GoToTheNearestButtonThatWay) {
  const MoveCase& c = GetParam();
  nav.setFocus(named(c.from));
  // True does not mean that the focus changed: the cases at the edge of the grid expect true with
  // the same button still focused.
  ASSERT_TRUE(nav.move(*engine_, c.dir, 1920, 1080));
  EXPECT_EQ(focusedName(), c.to);
}

// The corner case is diagonal: from TopLeft at (560, 700), Back at (100, 1000) lies 460 to the
// left and 300 up. It is still chosen, because no other button is higher.
INSTANTIATE_TEST_SUITE_P(
    Grid, FocusMoves,
    testing::Values(MoveCase{"RightAlongTheRow", "TopLeft", FocusMove::Right, "TopMid"},
                    MoveCase{"LeftAlongTheRow", "BotRight", FocusMove::Left, "BotMid"},
                    MoveCase{"DownKeepsTheColumn", "TopMid", FocusMove::Down, "BotMid"},
                    MoveCase{"UpKeepsTheColumn", "BotRight", FocusMove::Up, "TopRight"},
                    MoveCase{"RightAtTheEndStays", "TopRight", FocusMove::Right, "TopRight"},
                    MoveCase{"DownAtTheBottomStays", "BotLeft", FocusMove::Down, "BotLeft"},
                    MoveCase{"UpFromTheTopRowReachesTheCornerButton", "TopLeft", FocusMove::Up,
                             "Back"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SkipCase {
  const char* name;
  friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
  // A plain function pointer, so the lambdas below cannot capture; they receive the button and
  // canvas of the running test instead.
  void (*block)(Button& middle, GameObject& canvas);
};

class FocusSkips : public FocusTest, public testing::WithParamInterface<SkipCase> {};

// TopMid lies between the two ends of the row, so a move right from TopLeft that lands on TopRight
// proves it was passed over. Each case makes it unreachable in a different way, and the expected
// result is the same.
TEST_P(FocusSkips, ButtonsAClickCannotReach) {
  Button* mid = named("TopMid");
  GetParam().block(*mid, *canvas);
  nav.setFocus(named("TopLeft"));
  ASSERT_TRUE(nav.move(*engine_, FocusMove::Right, 1920, 1080));
  EXPECT_EQ(focusedName(), "TopRight");
  EXPECT_FALSE(engine::canTakeFocus(*engine_, *mid, 1920, 1080));
  // A focus that lands on such a button is dropped on the next refresh.
  nav.setFocus(mid);
  // The false matters: a refresh with true may choose a button when none is focused, as the
  // starting-focus test shows, and the result would then not be null.
  nav.refresh(*engine_, 1920, 1080, false);
  EXPECT_EQ(nav.focused(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Blocked, FocusSkips,
    testing::Values(
        SkipCase{"Hidden", [](Button& b, GameObject&) { b.gameObject().setActive(false); }},
        SkipCase{"NotInteractable", [](Button& b, GameObject&) { b.interactable = false; }},
        SkipCase{"Disabled", [](Button& b, GameObject&) { b.setEnabled(false); }},
        SkipCase{"CoveredByALock",
                 [](Button& b, GameObject& canvas) {
                   // A lock image drawn over the button (a later sibling), as on a locked level.
                   GameObject* lock = canvas.createChild("Lock");
                   // Copying the button's whole rectangle makes the lock cover it exactly,
                   // wherever the fixture places it.
                   auto* rt = lock->addComponent<engine::RectTransform>();
                   const auto* under = b.gameObject().getComponent<engine::RectTransform>();
                   rt->anchorMin = under->anchorMin;
                   rt->anchorMax = under->anchorMax;
                   rt->anchoredPosition = under->anchoredPosition;
                   rt->sizeDelta = under->sizeDelta;
                   lock->addComponent<engine::Image>();
                 }},
        SkipCase{"UnderACoverPanel",
                 [](Button&, GameObject& canvas) {
                   // Larger than the button but still clear of its neighbours: the half widths add
                   // up to 150 + 100 = 250, and the next centres are 400 away. Only TopMid is
                   // blocked.
                   GameObject* cover = canvas.createChild("Cover");
                   auto* rt = cover->addComponent<engine::RectTransform>();
                   rt->anchorMin = rt->anchorMax = {0, 0};
                   rt->anchoredPosition = {960, 700};
                   rt->sizeDelta = {300, 300};
                   cover->addComponent<engine::Image>();
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// With no focus, the direction is not applied: Down lands on TopLeft, not on the row below. A
// refresh with true picks the same start.
TEST_F(FocusTest, NothingFocusedStartsOnTheFirstButtonThatIsNotABackButton) {
  EXPECT_EQ(nav.focused(), nullptr);
  ASSERT_TRUE(nav.move(*engine_, FocusMove::Down, 1920, 1080));
  EXPECT_EQ(focusedName(), "TopLeft");
  nav.clear();
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(focusedName(), "TopLeft");
}

TEST_F(FocusTest, AFocusedSliderMovesByLeftAndRightAndLetsUpAndDownMoveOn) {
  // A volume slider (whole values 0..10) under the grid, with a button so it can take focus.
  Button* handle = button("Volume", {960, 100}, "A");
  auto* slider = handle->gameObject().addComponent<engine::Slider>();
  slider->setMaxValue(10);
  slider->setWholeNumbers(true);
  slider->setValue(4);
  nav.setFocus(handle);
  struct Step {
    FocusMove dir;
    float value;
    const char* focused;
  };
  for (Step s : {Step{FocusMove::Right, 5, "Volume"}, Step{FocusMove::Right, 6, "Volume"},
                 Step{FocusMove::Left, 5, "Volume"}, Step{FocusMove::Up, 5, "BotMid"}}) {
    ASSERT_TRUE(nav.move(*engine_, s.dir, 1920, 1080));
    EXPECT_EQ(slider->value(), s.value);
    EXPECT_EQ(focusedName(), s.focused);
  }
  // At its end the value stays; a slider that is not interactable lets the focus move on.
  nav.setFocus(handle);
  slider->setValue(10);
  nav.move(*engine_, FocusMove::Right, 1920, 1080);
  EXPECT_EQ(slider->value(), 10);
  slider->interactable = false;
  nav.move(*engine_, FocusMove::Left, 1920, 1080);
  EXPECT_EQ(slider->value(), 10);
  EXPECT_NE(focusedName(), "Volume");
}

// The two presses differ only in the focus they find. The first returns false and runs no handler,
// but leaves TopLeft focused, so the second has something to click.
TEST_F(FocusTest, PressClicksTheFocusedButtonOnly) {
  // Nothing focused: the first press only shows where the focus is.
  EXPECT_FALSE(nav.press(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "");
  EXPECT_EQ(focusedName(), "TopLeft");
  EXPECT_TRUE(nav.press(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "A");
}

TEST_F(FocusTest, BackPressesTheTopMostReachableBackButton) {
  EXPECT_TRUE(nav.back(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "Back");
  // A modal panel with its own back button, drawn later, wins.
  Button* modalBack = button("ModalBack", {1800, 1000}, "A");
  // It is bound to A, not Back, so the two back buttons would leave different traces in the probe.
  modalBack->back = true;
  EXPECT_EQ(engine::backButton(*engine_, 1920, 1080), modalBack);
  modalBack->gameObject().setActive(false);
  backBtn->gameObject().setActive(false);
  EXPECT_EQ(engine::backButton(*engine_, 1920, 1080), nullptr);
  // The probe still holds "Back" from the first press; without clearing it, the last check could
  // not show that nothing ran.
  probe->last.clear();
  // The six grid buttons are still reachable, but none is marked as back or bound to Pause, so
  // there is nothing for back to press.
  EXPECT_FALSE(nav.back(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "");
}

TEST_F(FocusTest, ScreenSizeDoesNotChangeTheOrder) {
  // All three sizes are 16:9 like the reference resolution, so the layout scales evenly, by 2/3, 1
  // and 2. The count of 7 is the six grid buttons plus Back, which focusableButtons includes.
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{1920, 1080}, Vec2{3840, 2160}}) {
    nav.setFocus(named("BotLeft"));
    nav.move(*engine_, FocusMove::Right, screen.x, screen.y);
    EXPECT_EQ(focusedName(), "BotMid") << screen.x;
    EXPECT_EQ(engine::focusableButtons(*engine_, screen.x, screen.y).size(), 7u) << screen.x;
  }
}

}  // namespace

namespace {

// The trigger is a change between two refreshes, from out of reach to reachable. Being reachable
// is not enough, which is why the player's later move to BotMid holds.
TEST_F(FocusTest, AnAutofocusButtonTakesTheFocusWhenItComesIntoReachOnly) {
  nav.setFocus(named("BotLeft"));
  Button* offer = button("Offer", {1600, 300}, "A");
  offer->autofocus = true;
  // Hidden before the first refresh, so that refresh sees it as out of reach and its later
  // appearance counts as a change.
  offer->gameObject().setActive(false);
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(focusedName(), "BotLeft");
  // It appears: the focus jumps to it once; the player can then move away and stay away.
  offer->gameObject().setActive(true);
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(focusedName(), "Offer");
  nav.setFocus(named("BotMid"));
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(focusedName(), "BotMid");
  // Gone and back again: it takes the focus again.
  offer->gameObject().setActive(false);
  // This refresh has to run while the button is hidden. If it were hidden and shown between two
  // refreshes, there would be no change to notice.
  nav.refresh(*engine_, 1920, 1080, true);
  offer->gameObject().setActive(true);
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(focusedName(), "Offer");
}

TEST_F(FocusTest, WithoutABackButtonBackPressesTheReachablePauseOrResumeButton) {
  backBtn->gameObject().setActive(false);
  // Every grid button is still bound to A, so the fallback finds no match and back reports false.
  EXPECT_FALSE(nav.back(*engine_, 1920, 1080));
  Button* pause = named("TopRight");
  // Replaces the whole list, so the button no longer runs A. The lookup below goes by the bound
  // operation, since the object is still named TopRight.
  pause->onClick = {{probe, "Pause", std::monostate{}}};
  EXPECT_EQ(engine::buttonBoundTo(*engine_, "Pause"), pause);
  // Covered (as under the pause menu), it is not pressed.
  GameObject* cover = canvas->createChild("Cover");
  // Anchors from 0 to 1 with a zero sizeDelta stretch the panel over the entire canvas, so every
  // button lies beneath it.
  auto* rt = cover->addComponent<engine::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  cover->addComponent<engine::Image>();
  probe->last.clear();
  EXPECT_FALSE(nav.back(*engine_, 1920, 1080));
  // Hiding the cover is the only change between the two calls, so reachability alone decides
  // whether Pause is pressed.
  cover->setActive(false);
  EXPECT_TRUE(nav.back(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "Pause");
}

}  // namespace

namespace {

// Input layers: a small box in a higher layer, away from the grid, takes every input from the
// grid (a modal box does not need to cover what it takes the input from); in the same layer,
// drawing order alone decides.
struct LayerCase {
  const char* name;
  friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
  const char* grid;  // the grid's layer ("" for the HUD)
  const char* box;   // the box's layer ("" for the HUD)
  bool gridReachable;
  bool boxReachable = true;
};

class FocusLayers : public FocusTest, public testing::WithParamInterface<LayerCase> {
 protected:
  static void mark(GameObject& o, const char* layer) {
    if (*layer) o.addComponent<engine::UiLayer>()->layer = layer;
  }
};

TEST_P(FocusLayers, OnlyTheTopLayerIsReached) {
  const LayerCase& c = GetParam();
  GameObject* grid = canvas->createChild("Grid");
  grid->addComponent<engine::RectTransform>()->anchorMax = {1, 1};
  grid->getComponent<engine::RectTransform>()->anchorMin = {0, 0};
  grid->getComponent<engine::RectTransform>()->sizeDelta = {0, 0};
  Button* mid = named("TopMid");
  for (Button* b : {mid, backBtn}) b->gameObject().setParent(grid, false);
  mark(*grid, c.grid);
  // The box comes before the grid in drawing order: its layer alone must put it on top.
  GameObject* box = engine_->createObject("BoxCanvas");
  box->addComponent<engine::Canvas>()->sortingOrder = -1;
  mark(*box, c.box);
  GameObject* okObj = box->createChild("Ok");
  auto* rt = okObj->addComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = {1700, 120};
  rt->sizeDelta = {200, 120};
  okObj->addComponent<engine::Image>();
  Button* ok = okObj->addComponent<Button>();
  ok->back = true;
  ok->onClick.push_back({probe, "A", std::monostate{}});

  EXPECT_EQ(engine::reachable(*engine_, *ok, 1920, 1080), c.boxReachable);
  EXPECT_EQ(engine::reachable(*engine_, *mid, 1920, 1080), c.gridReachable);
  EXPECT_EQ(engine::hitTestButton(*engine_, {960, 700}, 1920, 1080) == mid, c.gridReachable)
      << "a click on the grid";
  EXPECT_EQ(engine::backButton(*engine_, 1920, 1080), c.gridReachable ? backBtn : ok) << "Esc";
  nav.refresh(*engine_, 1920, 1080, true);
  if (!c.gridReachable) {
    EXPECT_EQ(nav.focused(), ok) << "the focus starts in the top layer";
    for (FocusMove m : {FocusMove::Up, FocusMove::Left})
      nav.move(*engine_, m, 1920, 1080);
    EXPECT_EQ(nav.focused(), ok) << "and cannot leave it";
  }
  // The box goes: everything is reached again.
  box->setActive(false);
  EXPECT_TRUE(engine::reachable(*engine_, *mid, 1920, 1080));
  EXPECT_EQ(engine::backButton(*engine_, 1920, 1080), backBtn);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, FocusLayers,
    testing::Values(LayerCase{"PanelOverTheHud", "", "panel", false},
                    LayerCase{"PopupOverAPanel", "panel", "popup", false},
                    LayerCase{"AdOverAPopup", "popup", "ad", false},
                    LayerCase{"AdOverTheHud", "", "ad", false},
                    LayerCase{"TwoPanelsShareTheInput", "panel", "panel", true},
                    LayerCase{"APanelUnderAPopupIsOutOfReach", "popup", "panel", true, false},
                    LayerCase{"AnUnknownLayerNameCountsAsAPanel", "", "dialog", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusTest, AButtonThatIsNotNavigableTakesClicksAndEscButNeverTheFocus) {
  backBtn->gameObject().setActive(false);
  Button* pause = named("BotRight");
  pause->onClick = {{probe, "Pause", std::monostate{}}};
  pause->navigable = false;
  for (Button* b : {named("TopLeft"), named("TopMid"), named("TopRight"), named("BotLeft"),
                    named("BotMid")})
    b->gameObject().setActive(false);
  // Enter and the arrows find nothing to press...
  nav.refresh(*engine_, 1920, 1080, true);
  EXPECT_EQ(nav.focused(), nullptr);
  EXPECT_FALSE(nav.move(*engine_, FocusMove::Right, 1920, 1080));
  EXPECT_FALSE(nav.press(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "");
  // ...a click and Esc do.
  EXPECT_EQ(engine::hitTestButton(*engine_, {1360, 300}, 1920, 1080), pause);
  EXPECT_TRUE(nav.back(*engine_, 1920, 1080));
  EXPECT_EQ(probe->last, "Pause");
}

}  // namespace
