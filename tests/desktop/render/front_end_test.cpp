// The front end in a (hidden) window: clicks and touches reach the top-most shown, interactable
// button; Esc presses the scene's pause button; images fill and the save notices show.
#include <SDL.h>
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "game/level/level_manager.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/desktop/render/render_fixture.h"

namespace render_test {
namespace {

using engine::Vec2;

struct PauseProbe : engine::Component {
  int paused = 0, resumed = 0;
  void Pause() { ++paused; }
  void Resume() { ++resumed; }
};
engine::TypeRegistrar<PauseProbe> regProbe("DesktopTestPauseProbe", [](auto& t) {
  t.op("Pause", &PauseProbe::Pause).op("Resume", &PauseProbe::Resume);
});

class FrontEndTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    canvas_ = engine_->createObject("Canvas");
    canvas_->addComponent<engine::Canvas>();
    canvas_->addComponent<engine::CanvasScaler>()->referenceResolution = {1280, 720};
  }
  void TearDown() override {
    physics_.reset();  // before the engine it is a module of
    RenderTest::TearDown();
  }
  void start(const std::string& notice = "", std::function<void(float)> demoDriver = {}) {
    desktop::FrontEndOptions o;
    o.audio = false;
    o.notice = notice;
    o.demoDriver = std::move(demoDriver);
    front_ = std::make_unique<desktop::FrontEnd>(*engine_, *window_, o);
    std::string err;
    ASSERT_TRUE(front_->init(&err)) << err;
  }
  engine::GameObject* image(const std::string& name, engine::GameObject* parent, Vec2 pos,
                            Vec2 size, engine::Color c) {
    engine::GameObject* o = parent->createChild(name);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    o->addComponent<engine::Image>()->color = c;
    return o;
  }
  engine::Button* button(const std::string& name, Vec2 pos, Vec2 size) {
    return image(name, canvas_, pos, size, {1, 1, 1, 1})->addComponent<engine::Button>();
  }
  // Window points have their origin at the top left.
  void click(float x, float yFromBottom, bool touch = false) {
    int w = 0, h = 0;
    window_->drawableSize(&w, &h);
    SDL_Event e{};
    if (touch) {
      e.tfinger.x = x / static_cast<float>(w);
      e.tfinger.y = 1 - yFromBottom / static_cast<float>(h);
      e.tfinger.fingerId = 3;
      e.type = SDL_FINGERDOWN;
      front_->handleEvent(e);
      e.type = SDL_FINGERUP;
      front_->handleEvent(e);
      return;
    }
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(static_cast<float>(h) - yFromBottom);
    e.type = SDL_MOUSEBUTTONDOWN;
    front_->handleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    front_->handleEvent(e);
  }
  static bool clicked(const engine::Button* b) { return b->pressedUntil > 0; }

  // The driving screen the front end looks for: the player's vehicle, the main camera and the
  // level's driving canvas with its controller buttons.
  struct DrivingScene {
    vehicle::VehicleController* car;
    engine::Camera* cam;
    LevelManager* level;
  };
  DrivingScene drivingScene() {
    physics_ = std::make_unique<engine::PhysicsWorld>(*engine_);
    DrivingScene d;
    d.car = engine_->createObject("Car")->addComponent<vehicle::VehicleController>();
    d.cam = engine_->createObject("Cam")->addComponent<engine::Camera>();
    d.level = engine_->createObject("Level")->addComponent<LevelManager>();
    d.level->DrivingCanvas = canvas_->createChild("DrivingCanvas");
    d.level->ControllerButtons = d.level->DrivingCanvas->createChild("ControllerButtons");
    return d;
  }
  engine::GameObject* canvas_ = nullptr;
  std::unique_ptr<desktop::FrontEnd> front_;
  std::unique_ptr<engine::PhysicsWorld> physics_;
};

TEST_F(FrontEndTest, ClicksAndTouchesReachTheTopMostInteractableButton) {
  // 320 x 180 window, canvas referenced at 1280 x 720: a scale of 1/4.
  engine::Button* back = button("Back", {0, 0}, {1280, 720});
  engine::Button* front = button("Front", {400, 200}, {400, 200});
  start();
  click(150, 75);  // the middle of Front in window pixels
  EXPECT_TRUE(clicked(front));
  EXPECT_FALSE(clicked(back));
  front->pressedUntil = 0;
  click(20, 20, true);
  EXPECT_TRUE(clicked(back)) << "a touch outside Front reaches the button under it";
  EXPECT_FALSE(clicked(front));
  back->pressedUntil = 0;
  front->interactable = false;
  click(150, 75, true);
  EXPECT_FALSE(clicked(front));
  EXPECT_FALSE(clicked(back)) << "a disabled button on top swallows the click";
}

TEST_F(FrontEndTest, AClickLandsOnlyWhereItWasPressed) {
  engine::Button* a = button("A", {0, 0}, {400, 400});
  start();
  int w = 0, h = 0;
  window_->drawableSize(&w, &h);
  SDL_Event e{};
  e.button.button = SDL_BUTTON_LEFT;
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.x = 20;
  e.button.y = h - 20;
  front_->handleEvent(e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 300;  // dragged off before letting go
  front_->handleEvent(e);
  EXPECT_FALSE(clicked(a));
}

TEST_F(FrontEndTest, EscapePressesPauseThenResume) {
  auto* probe = engine_->createObject("Level")->addComponent<PauseProbe>();
  engine::Button* pause = button("PauseButton", {1180, 620}, {100, 100});
  pause->onClick.push_back({probe, "Pause", {}});
  engine::Button* resume = button("ResumeButton", {500, 300}, {200, 100});
  resume->onClick.push_back({probe, "Resume", {}});
  resume->gameObject().setActive(false);
  start();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  front_->handleEvent(e);
  EXPECT_EQ(probe->paused, 1);
  // The game hides the pause button and shows the menu.
  pause->gameObject().setActive(false);
  resume->gameObject().setActive(true);
  e.key.repeat = 1;
  front_->handleEvent(e);
  EXPECT_EQ(probe->resumed, 0) << "a held key repeats nothing";
  e.key.repeat = 0;
  front_->handleEvent(e);
  EXPECT_EQ(probe->resumed, 1);
}

TEST_F(FrontEndTest, OnScreenControlsGoWithTheDrivingCanvasAndTheBoardingButtons) {
  auto [car, cam, lm] = drivingScene();
  start();
  EXPECT_TRUE(front_->drivingControlsShown());
  lm->ControllerButtons->setActive(false);  // passengers boarding
  EXPECT_FALSE(front_->drivingControlsShown());
  lm->ControllerButtons->setActive(true);
  lm->DrivingCanvas->setActive(false);  // arrival, clear or fail
  EXPECT_FALSE(front_->drivingControlsShown());
  lm->DrivingCanvas->setActive(true);
  cam->farClipPlane = 1;  // paused
  EXPECT_FALSE(front_->drivingControlsShown());
}

TEST_F(FrontEndTest, TheMinimapZoomsByKeyPadButtonTapAndWheelWhileDriving) {
  auto [car, cam, lm] = drivingScene();
  start();
  ASSERT_TRUE(front_->drivingControlsShown());
  float& radius = front_->minimap().radius;
  ASSERT_EQ(radius, 60);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_M;
  front_->handleEvent(e);
  EXPECT_EQ(radius, 120) << "M";
  e.key.repeat = 1;
  front_->handleEvent(e);
  EXPECT_EQ(radius, 120) << "a held key repeats nothing";
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
  front_->handleEvent(pad);
  EXPECT_EQ(radius, 240) << "pad Y";
  // A tap (or a click) on the map, in the top left of the 320 x 180 window.
  int w = 0, h = 0;
  window_->drawableSize(&w, &h);
  engine::Rect area = desktop::minimapArea(w, h);
  click(area.x + area.w / 2, area.y + area.h / 2, true);
  EXPECT_EQ(radius, 30) << "a tap on the map wraps round to the nearest";
  EXPECT_FALSE(front_->onScreenControlsShown()) << "the tap went to the map, not the road";
  click(area.x + area.w / 2, area.y + area.h / 2);
  EXPECT_EQ(radius, 60) << "a click";
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  front_->handleEvent(wheel);
  EXPECT_FLOAT_EQ(radius, 75) << "the wheel";
  // Paused (no map drawn): M belongs to the menus and does nothing.
  cam->farClipPlane = 1;
  e.key.repeat = 0;
  front_->handleEvent(e);
  EXPECT_FLOAT_EQ(radius, 75);
}

// F8 or the pad's Back button hands the wheel to the demo driver, from the road or any other
// screen; it drives every frame until F8 or Back again or until the player drives.
TEST_F(FrontEndTest, F8OrPadBackHandsTheWheelToTheDemoUntilThePlayerDrives) {
  auto [car, cam, lm] = drivingScene();
  int demoFrames = 0;
  start("", [&](float) { ++demoFrames; });
  ASSERT_TRUE(front_->drivingControlsShown());
  auto key = [&](SDL_Scancode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = k;
    front_->handleEvent(e);
  };
  auto pad = [&](Uint8 button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    front_->handleEvent(e);
  };
  front_->applyDrivingInputs(0.02f);
  EXPECT_EQ(demoFrames, 0);

  key(SDL_SCANCODE_F8, true);
  key(SDL_SCANCODE_F8, false);
  EXPECT_TRUE(front_->demoDriving()) << "F8";
  front_->applyDrivingInputs(0.02f);
  front_->applyDrivingInputs(0.02f);
  EXPECT_EQ(demoFrames, 2);
  // The player steers: the wheel is theirs again, and their input reaches the vehicle.
  key(SDL_SCANCODE_A, true);
  front_->applyDrivingInputs(0.02f);
  EXPECT_FALSE(front_->demoDriving());
  EXPECT_EQ(demoFrames, 2);
  EXPECT_LT(car->steering, 0);
  key(SDL_SCANCODE_A, false);

  pad(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_TRUE(front_->demoDriving()) << "pad Back";
  front_->applyDrivingInputs(0.02f);
  EXPECT_EQ(demoFrames, 3);
  pad(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_FALSE(front_->demoDriving()) << "pad Back again";
  front_->applyDrivingInputs(0.02f);
  EXPECT_EQ(demoFrames, 3);

  // Off the road (the driving canvas hidden: bargaining, a menu) Back still switches it, and
  // the demo drives there too (it makes the fare offer itself).
  lm->DrivingCanvas->setActive(false);
  ASSERT_FALSE(front_->drivingControlsShown());
  pad(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_TRUE(front_->demoDriving());
  front_->applyDrivingInputs(0.02f);
  EXPECT_EQ(demoFrames, 4);
  key(SDL_SCANCODE_F8, true);
  EXPECT_FALSE(front_->demoDriving()) << "F8 again";
}

TEST_F(FrontEndTest, ImagesFillHorizontallyAndRadially) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  auto* bar =
      image("Bar", canvas_, {0, 0}, {1280, 360}, {1, 0, 0, 1})->getComponent<engine::Image>();
  bar->filled = true;
  bar->setFillAmount(0.5f);
  auto* dial =
      image("Dial", canvas_, {0, 360}, {1280, 360}, {0, 1, 0, 1})->getComponent<engine::Image>();
  dial->filled = true;
  dial->fillMethod = engine::Image::FillMethod::Radial360;
  dial->setFillAmount(0.25f);  // the quarter clockwise from the top: the upper right
  start();
  desktop::Framebuffer fb;
  std::string err;
  ASSERT_TRUE(fb.create(320, 180, &err)) << err;
  fb.bind();
  front_->render(320, 180);
  desktop::Image8 img = desktop::readPixels(320, 180);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  keep(img, "fills");
  EXPECT_TRUE(near(rgb(img, 60, 150), {255, 0, 0}, 2)) << "left half of the bar";
  EXPECT_TRUE(near(rgb(img, 260, 150), {0, 0, 0}, 2)) << "right half unfilled";
  EXPECT_TRUE(near(rgb(img, 200, 20), {0, 255, 0}, 2)) << "upper right quarter of the dial";
  EXPECT_TRUE(near(rgb(img, 120, 20), {0, 0, 0}, 2)) << "upper left not reached";
}

TEST_F(FrontEndTest, TheSaveNoticeShowsUntilClicked) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  start("Your saved progress could not be read, so the game starts afresh.");
  EXPECT_TRUE(front_->noticeShown());
  desktop::Image8 img = front_->capture();
  keep(img, "notice");
  ASSERT_EQ(img.width, 320);
  // The banner is dark red at the top middle, with white text somewhere on it.
  auto c = rgb(img, 26, 16);  // on the banner, left of the text
  EXPECT_GT(c[0], 80);
  EXPECT_LT(c[2], 40);
  int bright = 0;
  for (int x = 30; x < 290; ++x)
    for (int y = 6; y < 28; ++y)
      if (rgb(img, x, y)[2] > 200) ++bright;
  EXPECT_GT(bright, 20) << "the sentence is drawn";
  click(160, 180 - 14);
  EXPECT_FALSE(front_->noticeShown());
}

// Where the notice banner (dark red) lies in a picture, and the white (text) pixels on its rows
// and off them.
struct Banner {
  int top = -1, bottom = -1;  // rows, from the top; -1 when there is no banner
  int red = 0, whiteOn = 0, whiteOff = 0;
};
Banner findBanner(const desktop::Image8& img) {
  Banner b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.at(x, y);
      if (p[0] > 80 && p[1] < 40 && p[2] < 40) {
        ++b.red;
        if (b.top < 0) b.top = y;
        b.bottom = y;
      }
    }
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.at(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200)
        ++(y >= b.top && y <= b.bottom ? b.whiteOn : b.whiteOff);
    }
  return b;
}

// A save that fails while playing: the player is told in the window until the progress is
// saved (retried about once a second), and the sentence fits its banner.
TEST_F(FrontEndTest, TheUnsavedProgressNoticeShowsWhileSavesFailAndGoesOnceSaved) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  const std::string dir =
      std::filesystem::temp_directory_path() / ("tt-unsaved-notice-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/prefs.sqlite";
  auto db = engine::PrefsDatabase::openFile(file, nullptr);
  engine::PreferenceStore::use(db.get());
  ASSERT_TRUE(engine::PreferenceStore::SetInt("Coins", 10));
  // Another program holds the file's write lock: every save fails (after the store's one-second
  // wait) until it lets go.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  start();
  EXPECT_FALSE(engine::PreferenceStore::SetInt("Coins", 25));

  std::ostringstream out, err;
  std::istringstream play("wait 0.2\n");
  ASSERT_EQ(front_->runScript(play, "play", out, err), 0) << err.str();
  EXPECT_TRUE(front_->noticeShown());
  EXPECT_THAT(front_->notice(), ::testing::StartsWith("Progress could not be saved to " + file));
  desktop::Image8 img = front_->capture();
  keep(img, "unsaved-notice");
  ASSERT_EQ(img.height, 180);
  // The banner lies along the top, inside the window; the sentence is drawn on it, all of it.
  Banner banner = findBanner(img);
  EXPECT_GT(banner.red, 2000);
  EXPECT_GT(banner.top, 0) << "the banner is cut by the window's edge";
  EXPECT_LT(banner.bottom, img.height / 2);
  EXPECT_GT(banner.whiteOn, 60) << "the sentence is drawn";
  EXPECT_EQ(banner.whiteOff, 0) << "the sentence runs off its banner";

  // The lock goes: the next retry saves it and the notice goes.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  std::istringstream later("wait 1.5\n");
  ASSERT_EQ(front_->runScript(later, "later", out, err), 0) << err.str();
  EXPECT_FALSE(front_->noticeShown());
  EXPECT_EQ(db->get("Coins"), 25);
  EXPECT_EQ(findBanner(front_->capture()).red, 0);
  engine::PreferenceStore::use(nullptr);
  std::filesystem::remove_all(dir);
}

// Texts are laid out and rasterised once into the text atlas and drawn from there while they
// stay the same; a full atlas starts afresh without changing what is drawn.
TEST_F(FrontEndTest, TextsAreLaidOutOnceAndDrawTheSameFromTheAtlas) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  engine::GameObject* label = image("Label", canvas_, {0, 0}, {1280, 720}, {0, 0, 0, 0});
  auto* text = label->addComponent<engine::Text>();
  text->text = "Fare <color=#ffa800>40</color> coins";
  text->fontSize = 120;
  start();
  desktop::UiRenderer& ui = front_->ui();
  desktop::Image8 first = front_->capture();
  keep(first, "text");
  int bright = 0;
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 180; ++y)
      if (rgb(first, x, y)[0] > 200) ++bright;
  EXPECT_GT(bright, 50) << "the text is drawn";
  const std::uint64_t layouts = ui.layoutsMade(), pieces = ui.piecesRasterised();
  for (int i = 0; i < 3; ++i) front_->capture();
  EXPECT_EQ(ui.layoutsMade(), layouts) << "an unchanged text is not laid out again";
  EXPECT_EQ(ui.piecesRasterised(), pieces) << "nor rasterised again";

  text->text = "Fare <color=#ffa800>45</color> coins";
  desktop::Image8 changed = front_->capture();
  EXPECT_EQ(ui.layoutsMade(), layouts + 1) << "a changed text is laid out again";
  EXPECT_NE(changed.rgba, first.rgba);

  // Enough other texts to fill the atlas several times over.
  ui.begin(320, 180);
  for (int i = 0; i < 1500; ++i)
    ui.text("filler text number " + std::to_string(i), {1, 1, 1, 1}, false, {0, 0, 320, 180}, 60,
            4);
  ui.end();
  text->text = "Fare <color=#ffa800>40</color> coins";
  const std::uint64_t before = ui.piecesRasterised();
  desktop::Image8 again = front_->capture();
  EXPECT_GT(ui.piecesRasterised(), before) << "the atlas was started afresh";
  EXPECT_EQ(again.rgba, first.rgba) << "the same text draws the same after the atlas refilled";
}

// Depth: a rounded panel casts a soft shadow below it (not above) and is lighter at the top; a
// button stands on a darker edge and sinks onto it while pressed; the focus ring follows the
// button's rounded corners instead of squaring them off.
TEST_F(FrontEndTest, PanelsCastShadowsButtonsStandOnAnEdgeAndTheFocusRingIsRounded) {
  engine::Camera* cam = addCamera({0, 0, 0}, {0, 0, 0});
  cam->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
  // Canvas units are 4 per pixel of the 320 x 180 window.
  engine::GameObject* panel = image("Panel", canvas_, {80, 360}, {480, 240}, {0.9f, 0.9f, 0.9f, 1});
  panel->getComponent<engine::Image>()->sprite = "panel";
  engine::Button* b = button("Button", {720, 120}, {400, 120});
  b->gameObject().getComponent<engine::Image>()->sprite = "button";
  b->gameObject().getComponent<engine::Image>()->color = {0.2f, 0.6f, 1.0f, 1};
  start();
  front_->scene().settings().sky = false;  // an even background to measure the shadow against
  desktop::Image8 img = front_->capture();
  keep(img, "depth");
  const std::array<int, 3> grey = rgb(img, 3, 3);  // the background, far from everything
  ASSERT_TRUE(near(rgb(img, 316, 3), grey, 2)) << "an even background";
  // The panel spans x 20..140, rows (from the top) 30..90.
  EXPECT_TRUE(near(rgb(img, 80, 27), grey, 3)) << "no shadow above the panel";
  EXPECT_LT(rgb(img, 80, 92)[1], grey[1] - 10) << "a shadow just below it";
  EXPECT_GT(rgb(img, 80, 33)[0], rgb(img, 80, 87)[0] + 8) << "lighter at the top than the bottom";
  // The button spans x 180..280, rows 120..150; its darker edge shows just below the face.
  auto face = rgb(img, 230, 135), side = rgb(img, 230, 151);
  EXPECT_GT(face[2], side[2] + 40) << "a darker edge under the face";
  EXPECT_GT(side[2], grey[2] + 20) << "of the button's own colour, not the background";
  EXPECT_TRUE(near(rgb(img, 230, 121), rgb(img, 230, 126), 25)) << "the face's top row";
  b->pressedUntil = 1e9;
  desktop::Image8 pressed = front_->capture();
  EXPECT_TRUE(near(rgb(pressed, 230, 121), grey, 12)) << "pressed, the face sinks off its top row";
  b->pressedUntil = 0;

  // Focus by key; the ring round the button.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
  front_->handleEvent(e);
  ASSERT_EQ(front_->focusedButton(), b);
  desktop::Image8 ring = front_->capture();
  keep(ring, "focus-ring");
  auto yellowish = [](std::array<int, 3> c) { return c[0] > 180 && c[1] > 150 && c[2] < 90; };
  bool edge = false;
  for (int y = 112; y < 120; ++y) edge = edge || yellowish(rgb(ring, 230, y));
  EXPECT_TRUE(edge) << "the ring runs along the top edge";
  EXPECT_TRUE(near(rgb(ring, 172, 112), grey, 6)) << "but rounds the corner instead of filling it";
}

// The graphics setting as the window draws it: low draws the world at fewer pixels and
// stretches it over the whole window (not into a corner), high smooths a slanted edge that
// low leaves hard, and low's shorter reach leaves out what stands far away.
TEST_F(FrontEndTest, GraphicsLevelsScaleSmoothAndShortenTheWorldOnTheWholeWindow) {
  engine::Camera* cam = addCamera({0, 2, 0}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  cam->farClipPlane = 300;
  // A white board turned 30 degrees, filling the middle of the view, and a red post far away.
  addMesh("Board", "box", {1, 1, 1}, {0, 2, 10}, {6, 3, 0.1f}, {0, 0, 30});
  addMesh("FarPost", "box", {1, 0, 0}, {-60, 2, 250}, {20, 40, 1});
  start();
  front_->scene().settings().sky = false;
  front_->scene().settings().fog = false;
  auto shot = [&](int level) {
    engine::applyGraphicsLevel(engine_->quality(), level);
    return front_->capture();
  };
  desktop::Image8 high = shot(2), low = shot(0);
  keep(high, "graphics-high");
  keep(low, "graphics-low");
  ASSERT_EQ(low.width, high.width);
  // The board's middle is white in both: low's smaller picture fills the window.
  EXPECT_TRUE(near(rgb(low, 160, 90), {255, 255, 255}, 3));
  EXPECT_TRUE(near(rgb(high, 160, 90), {255, 255, 255}, 3));
  EXPECT_TRUE(near(rgb(low, 310, 170), {0, 0, 0}, 3)) << "nothing drawn out of place";
  // Along the board's slanted top edge high has in-between greys, low (no smoothing) few.
  auto greys = [](const desktop::Image8& img) {
    int n = 0;
    for (int x = 110; x < 210; ++x)
      for (int y = 40; y < 90; ++y) {
        int v = rgb(img, x, y)[1];
        n += v > 40 && v < 215;
      }
    return n;
  };
  EXPECT_GT(greys(high), 40) << "smoothed edge";
  // Against the same full-size picture without smoothing (stretching blurs too, so low is no
  // yardstick): its edge is hard.
  engine::applyGraphicsLevel(engine_->quality(), 2);
  engine_->quality().multisample = 0;
  desktop::Image8 hard = front_->capture();
  EXPECT_LT(greys(hard), greys(high) / 2) << "unsmoothed, the edge has hardly any greys";
  // The post 250 m away: inside high's reach (300 m), beyond low's (180 m).
  auto redAnywhere = [](const desktop::Image8& img) {
    for (int x = 0; x < 320; x += 2)
      for (int y = 0; y < 180; y += 2)
        if (near(rgb(img, x, y), {255, 0, 0}, 30)) return true;
    return false;
  };
  EXPECT_TRUE(redAnywhere(high));
  EXPECT_FALSE(redAnywhere(low));
}

// A scene's first drawn frame readies the pictures and font sizes of its hidden panels too, so
// opening one later reads no file and opens no font in a playing frame.
TEST_F(FrontEndTest, TheFirstFrameReadiesWhatHiddenPanelsWillShow) {
  addCamera({0, 0, 0}, {0, 0, 0});
  engine::GameObject* panel = image("Later", canvas_, {0, 0}, {400, 300}, {1, 1, 1, 1});
  panel->getComponent<engine::Image>()->sprite = "dest_hospital";
  panel->createChild("Caption")->addComponent<engine::Text>()->fontSize = 77;
  panel->setActive(false);
  start();
  desktop::UiPainter fresh;
  desktop::UiRenderer spare;
  std::string err;
  ASSERT_TRUE(spare.init(front_->ui().fontFile(), &err)) << err;
  EXPECT_GE(fresh.prewarm(*engine_, spare, 320, 180), 2) << "a picture and a size to ready";
  front_->capture();  // the scene's first frame
  EXPECT_EQ(front_->painter().prewarm(*engine_, front_->ui(), 320, 180), 0)
      << "the first frame readied them already";
}

// A clip keeps drawing inside its rectangle until it is cleared, within one batch.
TEST_F(FrontEndTest, ClipLimitsDrawingToItsRectangle) {
  start();
  desktop::UiRenderer& ui = front_->ui();
  desktop::Framebuffer fb;
  std::string err;
  ASSERT_TRUE(fb.create(320, 180, &err)) << err;
  fb.bind();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ui.begin(320, 180);
  ui.clip({100.5f, 50, 40, 30});
  ui.rect({0, 0, 320, 180}, {1, 0, 0, 1});
  ui.clearClip();
  ui.rect({0, 0, 20, 20}, {0, 1, 0, 1});
  ui.end();
  desktop::Image8 img = desktop::readPixels(320, 180);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  keep(img, "clip");
  // Rows are top first: y = 50..79 from the bottom is 100..129 from the top.
  EXPECT_TRUE(near(rgb(img, 100, 100), {255, 0, 0}, 2)) << "inside, the clip's first column";
  EXPECT_TRUE(near(rgb(img, 139, 129), {255, 0, 0}, 2)) << "inside, the last column and row";
  EXPECT_TRUE(near(rgb(img, 99, 110), {0, 0, 0}, 2)) << "left of the clip";
  EXPECT_TRUE(near(rgb(img, 140, 110), {0, 0, 0}, 2)) << "right of the clip";
  EXPECT_TRUE(near(rgb(img, 120, 130), {0, 0, 0}, 2)) << "below the clip";
  EXPECT_TRUE(near(rgb(img, 10, 170), {0, 255, 0}, 2)) << "after clearClip, anywhere";
}

}  // namespace
}  // namespace render_test
