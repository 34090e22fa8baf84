// The layout report: what the player sees, element by element, measured with the window's font.
#include "platform/text/ui_layout.h"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/session.h"
#include "platform/engine/ui.h"
#include "platform/text/font_metrics.h"
#include "tests/support/engine_fixture.h"

namespace uitext {
namespace {

using engine::GameObject;

// A menu of 1920 x 1080 canvas units on a 960 x 540 screen (scale 0.5): a panel with a button,
// a text too long for its box, and a pop-up drawn over the right half.
class UiLayoutTest : public testing_support::EngineTest {
 protected:
  // The member initialiser reads the current content root before the body replaces it, so the
  // destructor can put it back and later tests in the same process don't inherit this one.
  UiLayoutTest() : savedRoot_(engine::contentRoot()) {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    canvas_ = engine_->createObject("Canvas");
    canvas_->addComponent<engine::Canvas>();
    canvas_->addComponent<engine::CanvasScaler>()->referenceResolution = {1920, 1080};
    canvas_->addComponent<engine::RectTransform>();
    // Anchors from {0, 0} to {1, 1} with a zero size stretch the panel over the whole canvas, so
    // its children's anchors count from the screen's own edges.
    GameObject* panel = ui(canvas_, "Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel->addComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
    GameObject* play = ui(panel, "Play", {0, 1}, {0, 1}, {300, -200}, {400, 120});
    play->addComponent<engine::Image>();
    play->addComponent<engine::Button>();
    label(ui(play, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 120}), "PLAY", 40, 4);
    // On screen the box is 100 x 30 pixels and the font 20 pixels, or 10 at half size, which is
    // still too large for this sentence.
    label(ui(panel, "Long", {0, 0}, {0, 0}, {300, 100}, {200, 60}),
          "A TITLE FAR TOO LONG FOR ITS BOX EVEN AT HALF ITS SIZE, SO IT RUNS OUT", 40, 3);
    // Anchored from the middle to the right edge, it covers x 480 to 960 on the screen. Play ends
    // at x 250 and Long at x 200, so both stay clear of it.
    GameObject* popup = ui(canvas_, "Popup", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0});
    popup->addComponent<engine::Image>()->color = {0, 0, 0, 0.8f};
    GameObject* ok = ui(popup, "Ok", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    ok->addComponent<engine::Image>();
    ok->addComponent<engine::Button>();
    // Centred 300 units in from the top right corner, it takes x 760 to 860 and y 125 to 175 in
    // pixels, wholly beneath the pop-up. It is created after the pop-up but belongs to the panel,
    // so it is still drawn before it.
    GameObject* under = ui(panel, "Under", {1, 1}, {1, 1}, {-300, -300}, {200, 100});
    under->addComponent<engine::Image>();
    under->addComponent<engine::Button>()->interactable = false;
  }
  ~UiLayoutTest() override { engine::setContentRoot(savedRoot_); }

  // Anchors are fractions of the parent counted from its bottom left, hence the negative y offsets
  // of elements hung from the top. The size is added to the span between the anchors.
  GameObject* ui(GameObject* parent, const char* name, engine::Vec2 amin, engine::Vec2 amax,
                 engine::Vec2 pos, engine::Vec2 size) {
    GameObject* o = parent->createChild(name);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
  }
  void label(GameObject* o, const char* s, int size, int alignment) {
    auto* t = o->addComponent<engine::Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = alignment;
  }
  // Returns a reference into the caller's vector, so it must not outlive that vector. A missing
  // path records a failure and yields a shared blank element, which lets the remaining checks run.
  const LayoutElement& find(const std::vector<LayoutElement>& els, const std::string& path) {
    for (const auto& e : els)
      if (e.path == path) return e;
    ADD_FAILURE() << "no element " << path;
    static LayoutElement none;
    return none;
  }

  std::string savedRoot_;
  GameObject* canvas_ = nullptr;
};

TEST_F(UiLayoutTest, ElementsComeInDrawOrderInScreenPixelsFromTheTopLeft) {
  FontMetrics* font = sharedUiFont();
  ASSERT_NE(font, nullptr);
  auto els = uiLayout(*engine_, 960, 540, *font);
  std::vector<std::string> order;
  for (const auto& e : els) order.push_back(e.path + " " + e.kind);
  // The order follows the hierarchy, parent before children and siblings in turn, not the order of
  // creation. The canvas itself has no entry.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "/Canvas/Panel panel", "/Canvas/Panel/Play button",
                       "/Canvas/Panel/Play/Label text", "/Canvas/Panel/Long text",
                       "/Canvas/Panel/Under button", "/Canvas/Popup panel",
                       "/Canvas/Popup/Ok button"}));
  // Play: centred 300 units from the left and 200 from the top, at half scale.
  const LayoutElement& play = find(els, "/Canvas/Panel/Play");
  // The left edge is (300 - 400 / 2) * 0.5 = 50, and the top edge is (200 - 120 / 2) * 0.5 = 70.
  EXPECT_FLOAT_EQ(play.rect.x, 50);
  EXPECT_FLOAT_EQ(play.rect.y, 70);
  EXPECT_FLOAT_EQ(play.rect.w, 200);
  EXPECT_FLOAT_EQ(play.rect.h, 60);
  EXPECT_TRUE(play.interactable);
  // A button that can't be pressed is still listed as a button; only this flag tells it apart.
  EXPECT_FALSE(find(els, "/Canvas/Panel/Under").interactable);
}

TEST_F(UiLayoutTest, TextBoxesAreTheDrawnGlyphsAtTheScaledFontSize) {
  FontMetrics* font = sharedUiFont();
  ASSERT_NE(font, nullptr);
  auto els = uiLayout(*engine_, 960, 540, *font);
  // Centred in its button, as wide and tall as the font draws "PLAY" at 20 px.
  const LayoutElement& label = find(els, "/Canvas/Panel/Play/Label");
  EXPECT_EQ(label.text, "PLAY");
  // The exact width at 20 pixels, 40 units at half scale, also shows that a text which fits is not
  // shrunk.
  EXPECT_FLOAT_EQ(label.textRect.w, font->width("PLAY", 20));
  EXPECT_FLOAT_EQ(label.textRect.h, font->glyphHeight(20));
  EXPECT_NEAR(label.textRect.x + label.textRect.w / 2, label.rect.x + label.rect.w / 2, 1);
  EXPECT_NEAR(label.textRect.y + label.textRect.h / 2, label.rect.y + label.rect.h / 2, 1);
  // Wrapped into more lines than its box holds even shrunk to half its size: the glyphs run
  // out of it below.
  const LayoutElement& lng = find(els, "/Canvas/Panel/Long");
  EXPECT_GT(lng.textRect.y + lng.textRect.h, lng.rect.y + lng.rect.h + 10);
  // Wrapping keeps the lines within the box's width, so the overflow is only vertical.
  EXPECT_LE(lng.textRect.w, lng.rect.w + 1);
}

TEST_F(UiLayoutTest, WhatALayerAboveCoversIsBlockedButALabelOnItsButtonIsNot) {
  FontMetrics* font = sharedUiFont();
  ASSERT_NE(font, nullptr);
  auto els = uiLayout(*engine_, 960, 540, *font);
  struct Case {
    const char* path;
    bool blocked;
  };
  // Only Under lies beneath another branch of the tree. Play and Popup have their own children
  // drawn over them, which must not count as blocking.
  for (Case c : {Case{"/Canvas/Panel/Play", false}, Case{"/Canvas/Panel/Play/Label", false},
                 Case{"/Canvas/Panel/Long", false}, Case{"/Canvas/Panel/Under", true},
                 Case{"/Canvas/Popup", false}, Case{"/Canvas/Popup/Ok", false}})
    EXPECT_EQ(find(els, c.path).blocked, c.blocked) << c.path;
  // Without the pop-up the button under it is reachable again.
  engine_->find("/Canvas/Popup")->setActive(false);
  // The temporary vector lives until the end of this full expression, so reading the flag through
  // the returned reference is valid here. Under is still not interactable, so the two flags are
  // independent.
  EXPECT_FALSE(find(uiLayout(*engine_, 960, 540, *font), "/Canvas/Panel/Under").blocked);
}

TEST_F(UiLayoutTest, PrintLayoutIsOneLineOnTheDeviceScreenAndTakesNoMoreWords) {
  // The command takes its screen size from the device, not from arguments, so the size is set here
  // to match the other tests and reset at the end because it is shared state.
  engine::Device::reset();
  engine::Device::overrideScreen(960, 540, 96);
  std::ostringstream out, err;
  engine::ScriptSession session(*engine_, out, err);
  ASSERT_EQ(session.runText("print layout\n"), 0) << err.str();
  std::string line = out.str();
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // check.
  EXPECT_EQ(line.rfind("{\"ref\":\"layout\"", 0), 0u) << line;
  // The parser throws on anything but white space after the first value, so the output must hold a
  // single JSON object.
  auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["screen"], nlohmann::json::array({960, 540}));
  EXPECT_EQ(j["elements"].size(), 7u);
  // Entries keep the draw order: index 2 is Play's label, and index 0 is the panel, which has no
  // text key.
  EXPECT_EQ(j["elements"][2]["text"], "PLAY");
  EXPECT_EQ(j["elements"][2]["text_rect"].size(), 4u);
  EXPECT_FALSE(j["elements"][0].contains("text"));

  std::ostringstream out2, err2;
  engine::ScriptSession bad(*engine_, out2, err2);
  // The surplus word makes the script fail with 2 instead of 0, and the message must name the
  // command.
  EXPECT_EQ(bad.runText("print layout now\n"), 2);
  EXPECT_NE(err2.str().find("print layout"), std::string::npos) << err2.str();
  engine::Device::reset();
}

}  // namespace
}  // namespace uitext
