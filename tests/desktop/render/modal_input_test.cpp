// Every modal of the game, in the shipped scene where it comes up, against every input: a key,
// a pad button, a click and a touch reach the modal's own controls and nothing it covers; no
// key drives the tuk-tuk under it; Space and Enter never press the HUD's pause button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/core/scenes.h"
#include "game/level/level_manager.h"
#include "platform/ads/simulation.h"
#include "platform/ads/ui_surface.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/desktop/render/render_fixture.h"

namespace render_test {
namespace {

using engine::Button;
using engine::GameObject;

enum class Via { Keyboard, Pad, Mouse, Touch };

const char* viaName(Via v) {
  switch (v) {
    case Via::Keyboard:
      return "Keyboard";
    case Via::Pad:
      return "Pad";
    case Via::Mouse:
      return "Mouse";
    case Via::Touch:
      return "Touch";
  }
  return "?";
}

constexpr const char* kAdClose = "/SimulatedAds/FullScreen/CloseButton";
constexpr const char* kHudPause = "/Canvas/GameplayPanel/PauseButton";
constexpr const char* kHorn = "/Canvas/DrivingCanvas/HornButton";

struct Modal {
  const char* name;
  int scene;
  // Brings the modal up (again, when a press closed it).
  void (*open)(engine::Engine&);
  // The button Enter, Space and the pad's A press; nullptr: none (they do nothing).
  const char* accept;
  // The button Esc and the pad's B press; nullptr: none.
  const char* back;
  // A control of the modal that a click or a touch presses.
  const char* pointer;
  // A banner is not a modal: the HUD keeps its input and the tuk-tuk drives.
  bool modal = true;
  // A HUD button the modal covers or sits beside (an ad's close button lies on the pause
  // button's corner: there the horn is the one under it).
  const char* under = kHudPause;
  // What the pad's Start presses (it pauses and resumes the game).
  const char* start = nullptr;
};

bool same(const char* a, const char* b) {
  return a && b && std::string_view(a) == b;
}

void showAd(adsim::Format f) {
  adsim::Simulation& sim = adsim::Simulation::get();
  if (!sim.fullScreenUp()) sim.showFullScreen(f, "Simulated Mediation", "unit", {});
}
void call(engine::Engine& e, const char* type, const char* op, engine::OpArg arg = {}) {
  engine::Component* c = e.findComponentByTypeName(type, false);
  ASSERT_NE(c, nullptr) << type;
  std::string err;
  ASSERT_TRUE(engine::callOp(*c, op, arg, &err)) << type << "." << op << ": " << err;
}
void showObject(engine::Engine& e, const char* path) {
  GameObject* o = e.find(path);
  ASSERT_NE(o, nullptr) << path;
  o->setActive(true);
}

const Modal kModals[] = {
    {"Interstitial", scenes::kGameplay,
     [](engine::Engine&) { showAd(adsim::Format::Interstitial); }, kAdClose, kAdClose, kAdClose,
     true, kHorn},
    {"RewardedVideo", scenes::kGameplay, [](engine::Engine&) { showAd(adsim::Format::Rewarded); },
     kAdClose, kAdClose, kAdClose, true, kHorn},
    {"AppOpenAd", scenes::kGameplay, [](engine::Engine&) { showAd(adsim::Format::AppOpen); },
     kAdClose, kAdClose, kAdClose, true, kHorn},
    {"InterstitialInTheMenu", scenes::kMainMenu,
     [](engine::Engine&) { showAd(adsim::Format::Interstitial); }, kAdClose, kAdClose, kAdClose},
    {"Banner", scenes::kGameplay,
     [](engine::Engine&) {
       auto& sim = adsim::Simulation::get();
       int id = sim.addBanner(adsim::Format::Banner, "Simulated Mediation", "unit",
                              adsim::BannerPosition::TopCenter, 320, 50);
       sim.setBannerShown(id, true);
     },
     nullptr, kHudPause, kHudPause, false, kHudPause, kHudPause},
    {"MediumRectangle", scenes::kGameplay,
     [](engine::Engine&) {
       auto& sim = adsim::Simulation::get();
       int id = sim.addBanner(adsim::Format::MRec, "Simulated Network B", "unit",
                              adsim::BannerPosition::BottomRight, 300, 250);
       sim.setBannerShown(id, true);
     },
     nullptr, kHudPause, kHudPause, false, kHudPause, kHudPause},
    {"Tutorial", scenes::kGameplay,
     [](engine::Engine& e) { showObject(e, "/Canvas/TutorialInfoPanel"); },
     "/Canvas/TutorialInfoPanel/CloseButton", "/Canvas/TutorialInfoPanel/CloseButton",
     "/Canvas/TutorialInfoPanel/CloseButton"},
    {"Pause", scenes::kGameplay,
     [](engine::Engine& e) {
       if (!e.find("/Canvas/PausePanel")->activeInHierarchy()) call(e, "LevelManager", "Pause");
     },
     "/Canvas/PausePanel/ResumeButton", "/Canvas/PausePanel/ResumeButton",
     "/Canvas/PausePanel/ResumeButton", true, kHudPause, "/Canvas/PausePanel/ResumeButton"},
    {"LevelClear", scenes::kGameplay,
     [](engine::Engine& e) { showObject(e, "/Canvas/LevelClearPanel"); },
     "/Canvas/LevelClearPanel/rewardPanel/Index2", nullptr, "/Canvas/LevelClearPanel/HomeButton"},
    {"LevelFail", scenes::kGameplay,
     [](engine::Engine& e) {
       e.find("/Canvas/LoadingPanel")->setActive(false);  // a restart's cover
       showObject(e, "/Canvas/LevelFailPanel");
     },
     "/Canvas/LevelFailPanel/RestartButton", nullptr, "/Canvas/LevelFailPanel/SkipButton"},
    {"StorePopup", scenes::kMainMenu,
     [](engine::Engine& e) {
       if (!e.find("/Canvas/StorePanel")->activeInHierarchy()) call(e, "MainManager", "_On_Store");
       showObject(e, "/Canvas/RewardedPopup");
     },
     "/Canvas/RewardedPopup/Box/WatchAgainButton", "/Canvas/RewardedPopup/Box/CloseButton",
     "/Canvas/RewardedPopup/Box/CloseButton"},
    {"RatePopup", scenes::kMainMenu,
     [](engine::Engine& e) {
       e.find("/Canvas/CustomRateUsPanelThanks")->setActive(false);  // a 1-star rating's
       if (!e.find("/Canvas/CustomRateUsPanel")->activeInHierarchy())
         call(e, "MainManager", "_OnCustomRateUs");
     },
     "/Canvas/CustomRateUsPanel/Box/Stars/Star_1", "/Canvas/CustomRateUsPanel/Box/BackButton",
     "/Canvas/CustomRateUsPanel/Box/Stars/Star_5"},
};

struct ModalCase {
  const Modal* modal;
  Via via;
  friend void PrintTo(const ModalCase& c, std::ostream* os) {
    *os << c.modal->name << " " << viaName(c.via);
  }
};

std::vector<ModalCase> allCases() {
  std::vector<ModalCase> out;
  for (const Modal& m : kModals)
    for (Via v : {Via::Keyboard, Via::Pad, Via::Mouse, Via::Touch}) out.push_back({&m, v});
  return out;
}

class ModalInput : public RenderTest, public testing::WithParamInterface<ModalCase> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
    engine::Device::setHeadless(true);        // links are recorded, not opened
    engine::Device::overrideInternet(false);  // no "LOADING AD" cover after a pause
    adsim::Simulation::get().reset();
    adsim::Simulation::get().setSurface(std::make_unique<adsim::UiSurface>(*engine_));
    scenes::install(*engine_);
    physics_ = std::make_unique<engine::PhysicsWorld>(*engine_);
    front_ = std::make_unique<desktop::FrontEnd>(*engine_, *window_,
                                                 desktop::FrontEndOptions{.audio = false});
    std::string err;
    ASSERT_TRUE(front_->init(&err)) << err;
  }
  void TearDown() override {
    front_.reset();
    adsim::Simulation::get().reset();
    physics_.reset();
    RenderTest::TearDown();
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      front_->applyDrivingInputs(1.0f / 60);
      engine_->frame(1.0 / 60);
      adsim::Simulation::get().tick(engine_->time().realtimeSinceStartup());
    }
  }
  void load(int scene) {
    // Past the first-time tutorial (its own row opens it) and the gameplay's loading cover.
    engine::PreferenceStore::SetInt("FirstTimeGameplay", 0);
    std::string err;
    ASSERT_TRUE(engine_->loadSceneNow(scene, &err)) << err;
    frames(scene == scenes::kGameplay ? 150 : 10);
  }
  Button* button(const char* path) {
    GameObject* o = engine_->find(path);
    return o ? o->getComponent<Button>() : nullptr;
  }
  void clearPresses() {
    for (Button* b : engine_->findObjectsOfType<Button>(true)) b->pressedUntil = 0;
  }
  static bool pressed(const Button* b) { return b && b->pressedUntil > 0; }
  // The buttons pressed since clearPresses(), by path.
  std::vector<std::string> presses() {
    std::vector<std::string> out;
    for (Button* b : engine_->findObjectsOfType<Button>(true))
      if (pressed(b)) out.push_back(b->gameObject().path());
    // The ad's close button goes with the ad it closed.
    if (adUp_ && !adsim::Simulation::get().fullScreenUp()) out.push_back(kAdClose);
    return out;
  }
  void key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    front_->handleEvent(e);
  }
  void tapKey(SDL_Scancode sc) {
    key(sc, true);
    key(sc, false);
  }
  void padButton(Uint8 b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = b;
    front_->handleEvent(e);
    e.type = SDL_CONTROLLERBUTTONUP;
    front_->handleEvent(e);
  }
  // A click or a touch at a screen point (origin bottom-left, drawable pixels).
  void pointAt(engine::Vec2 p, bool touch) {
    int w = 0, h = 0;
    window_->drawableSize(&w, &h);
    SDL_Event e{};
    if (touch) {
      e.tfinger.x = p.x / static_cast<float>(w);
      e.tfinger.y = 1 - p.y / static_cast<float>(h);
      e.tfinger.fingerId = 5;
      e.type = SDL_FINGERDOWN;
      front_->handleEvent(e);
      e.type = SDL_FINGERUP;
      front_->handleEvent(e);
      return;
    }
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(static_cast<float>(h) - p.y);
    e.type = SDL_MOUSEBUTTONDOWN;
    front_->handleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    front_->handleEvent(e);
  }
  engine::Vec2 centreOf(const char* path) {
    int w = 0, h = 0;
    window_->drawableSize(&w, &h);
    engine::Rect r;
    GameObject* o = engine_->find(path);
    EXPECT_TRUE(o && engine::screenRectOf(*o, static_cast<float>(w), static_cast<float>(h), &r))
        << path;
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // Opens the modal afresh with no press recorded.
  void reopen(const Modal& m) {
    m.open(*engine_);
    frames(2);
    clearPresses();
    adUp_ = adsim::Simulation::get().fullScreenUp();
  }
  // The one press an input made: `want` (or nothing when null), and never the HUD's pause.
  void expectOnly(const char* want, const std::string& what) {
    std::vector<std::string> got = presses();
    std::vector<std::string> expected;
    if (want) expected.push_back(want);
    EXPECT_EQ(got, expected) << what;
  }

  std::unique_ptr<engine::PhysicsWorld> physics_;
  std::unique_ptr<desktop::FrontEnd> front_;
  bool adUp_ = false;
};

TEST_P(ModalInput, TheTopLayerTakesTheInput) {
  const Modal& m = *GetParam().modal;
  const Via via = GetParam().via;
  load(m.scene);
  reopen(m);
  vehicle::VehicleController* car = nullptr;
  if (m.scene == scenes::kGameplay) {
    car = engine_->findObjectOfType<vehicle::VehicleController>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(front_->drivingControlsShown(), !m.modal) << "driving under it";
  }
  switch (via) {
    case Via::Keyboard: {
      if (car) {
        // Held (as when the modal comes up under the player's finger).
        front_->keyboard().set(desktop::Key::W, true);
        frames(1);
        EXPECT_EQ(car->throttle > 0, !m.modal) << "W drives only when nothing covers the HUD";
        front_->keyboard().set(desktop::Key::W, false);
        frames(1);
        clearPresses();
      }
      struct {
        SDL_Scancode key;
        const char* want;
        const char* name;
      } keys[] = {{SDL_SCANCODE_SPACE, m.modal ? m.accept : nullptr, "Space"},
                  {SDL_SCANCODE_RETURN, m.modal ? m.accept : nullptr, "Enter"},
                  {SDL_SCANCODE_ESCAPE, m.back, "Esc"}};
      for (const auto& k : keys) {
        reopen(m);
        tapKey(k.key);
        expectOnly(k.want, k.name);
        if (car && same(k.want, kHudPause)) call(*engine_, "LevelManager", "Resume");
      }
      break;
    }
    case Via::Pad: {
      struct {
        Uint8 button;
        const char* want;
        const char* name;
      } buttons[] = {{SDL_CONTROLLER_BUTTON_A, m.modal ? m.accept : nullptr, "A"},
                     {SDL_CONTROLLER_BUTTON_B, m.modal ? m.back : nullptr, "B"},
                     {SDL_CONTROLLER_BUTTON_START, m.start, "Start"}};
      for (const auto& b : buttons) {
        if (m.scene != scenes::kGameplay && b.button == SDL_CONTROLLER_BUTTON_START) continue;
        reopen(m);
        padButton(b.button);
        expectOnly(b.want, b.name);
        if (car && same(b.want, kHudPause)) call(*engine_, "LevelManager", "Resume");
      }
      break;
    }
    case Via::Mouse:
    case Via::Touch: {
      const bool touch = via == Via::Touch;
      if (car) {
        // The HUD's button under the modal takes nothing.
        reopen(m);
        pointAt(centreOf(m.under), touch);
        expectOnly(m.modal ? nullptr : m.under, std::string("on ") + m.under);
        if (!m.modal) call(*engine_, "LevelManager", "Resume");
        // A press on the world brings the on-screen driving controls only over the HUD.
        reopen(m);
        pointAt({20, 60}, touch);
        frames(1);
        EXPECT_EQ(front_->onScreenControlsShown(), !m.modal) << "a press on the road";
        tapKey(SDL_SCANCODE_LEFT);  // the keys take the on-screen controls away again
      }
      reopen(m);
      pointAt(centreOf(m.pointer), touch);
      expectOnly(m.pointer, "on the modal's own control");
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModal, ModalInput, testing::ValuesIn(allCases()),
                         [](const auto& info) {
                           return std::string(info.param.modal->name) + "_" +
                                  viaName(info.param.via);
                         });

// The full-screen ad draws over a banner asked for after it (children draw in their order).
TEST_F(ModalInput, AFullScreenAdStaysOverABannerShownAfterIt) {
  load(scenes::kGameplay);
  showAd(adsim::Format::Interstitial);
  auto& sim = adsim::Simulation::get();
  int id = sim.addBanner(adsim::Format::MRec, "Simulated Network B", "unit",
                         adsim::BannerPosition::Centered, 300, 250);
  sim.setBannerShown(id, true);
  frames(1);
  GameObject* root = engine_->find("/SimulatedAds");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->child(root->childCount() - 1)->name(), "FullScreen");
  EXPECT_EQ(engine::topInputLayer(*engine_), engine::InputLayer::Ad);
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// While the passengers board (the driving buttons hidden, nothing but the HUD up), a second
// Space or Enter after the offer, or the pad's A, presses nothing: the pause button is pressed
// by Esc, Start or a click only.
TEST_F(ModalInput, AfterTheOfferSpaceEnterAndPadANeverPause) {
  load(scenes::kGameplay);
  LevelManager* lm = LevelManager::instance;
  ASSERT_NE(lm, nullptr);
  lm->ControllerButtons->setActive(false);
  frames(1);
  ASSERT_FALSE(front_->drivingControlsShown());
  for (SDL_Scancode k : {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE}) {
    clearPresses();
    tapKey(k);
    expectOnly(nullptr, SDL_GetScancodeName(k));
  }
  clearPresses();
  padButton(SDL_CONTROLLER_BUTTON_A);
  expectOnly(nullptr, "pad A");
  EXPECT_FALSE(lm->PausePanel->activeInHierarchy());
  tapKey(SDL_SCANCODE_ESCAPE);
  expectOnly(kHudPause, "Esc");
  EXPECT_TRUE(lm->PausePanel->activeInHierarchy());
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// The tutorial names the controls of whatever the player touched last: a pad button, a click
// or a tap, a key.
TEST_F(ModalInput, TheTutorialNamesTheControlsOfTheInputInUse) {
  load(scenes::kGameplay);
  showObject(*engine_, "/Canvas/TutorialInfoPanel");
  auto* keys = engine_->find("/Canvas/TutorialInfoPanel/Keys")->getComponent<engine::Text>();
  auto* names = engine_->find("/Canvas/TutorialInfoPanel/Keys")->getComponent<engine::DeviceText>();
  ASSERT_NE(names, nullptr);
  frames(1);
  EXPECT_EQ(keys->text, names->keyboard);
  padButton(SDL_CONTROLLER_BUTTON_DPAD_UP);
  frames(1);
  EXPECT_EQ(keys->text, names->pad);
  pointAt({5, 5}, true);
  frames(1);
  EXPECT_EQ(keys->text, names->touch);
  tapKey(SDL_SCANCODE_DOWN);
  frames(1);
  EXPECT_EQ(keys->text, names->keyboard);
  EXPECT_NE(names->pad, names->keyboard);
  EXPECT_NE(names->touch, names->pad);
}

}  // namespace
}  // namespace render_test
