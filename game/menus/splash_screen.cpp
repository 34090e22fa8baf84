/*
 * Runs the splash scene and handles a lost connection. LoadingBar starts the ad manager, the bar's
 * animation and the routine that loads the menu; SplashScreen supplies that routine and its
 * delays. The bar and the load run on separate clocks, so the scene change does not wait for a
 * full bar. The two components meet through static instance pointers set in Awake, which must have
 * run before LoadingBar starts.
 */
#include "game/menus/splash_screen.h"

#include <cmath>

#include "game/core/scenes.h"
#include "game/services/ads_manager.h"
#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/tweens.h"
#include "platform/engine/ui.h"

namespace {
constexpr int kSplashFrameRate = 30;
// Longer than the default waits of 5 + 1 = 6 seconds, so with those the menu load is requested
// while the bar is still filling.
constexpr float kFillSeconds = 10;
constexpr float kCheckInternetSeconds = 5;
}  // namespace

SplashScreen::SplashScreen() {
  setHooks(0);
}

void SplashScreen::Awake() {
  instance = this;
}

void SplashScreen::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void SplashScreen::Start() {
  // LoadMainMenu waits in game time, so a time scale of 0 left by an earlier scene would hold the
  // splash forever.
  engine().time().setTimeScale(1);
  engine().time().setTargetFrameRate(kSplashFrameRate);
}

// Each delay is read when its wait begins, so a change to loadingTimeGdpr during the first wait
// still counts.
engine::Routine SplashScreen::LoadMainMenu() {
  co_await engine::WaitSeconds{loadingTime};
  co_await engine::WaitSeconds{loadingTimeGdpr};
  engine().loadScene(scenes::kMainMenu);
}

void LoadingBar::Awake() {
  instance = this;
}

void LoadingBar::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void LoadingBar::fillToEnd() {
  // A missing bar costs only the animation: Start goes on to schedule the menu load.
  if (!fillBar) {
    engine::log::warning("LoadingBar on " + gameObject().path() + ": no fillBar");
    return;
  }
  engine::tw::fillAmount(*fillBar, 1, kFillSeconds).onComplete([this] { falseLoadingBar(); });
}

void LoadingBar::Start() {
  if (AdsManager::Instance) AdsManager::Instance->initializeAd_showConsent();
  fillToEnd();
  if (SplashScreen::instance) {
    StartCoroutine(SplashScreen::instance->LoadMainMenu());
  } else {
    engine::log::warning("LoadingBar: no SplashScreen in the scene; the menu will not load");
  }
}

// Widening to double keeps the product exact before it is rounded: 0.125 gives 12.5 and shows "12
// %", while 0.375 gives 37.5 and shows "38 %".
std::string LoadingBar::percentFor(float fill) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  long v = std::lrint(static_cast<double>(fill) * 100.0);
  return std::to_string(v) + " %";
}

void LoadingBar::Update() {
  // Reads the bar itself each frame, so the text follows the animation without a timer of its own.
  if (fillBar && percentText) percentText->text = percentFor(fillBar->fillAmount());
}

void LoadingBar::falseLoadingBar() {
  if (loadingBar) loadingBar->setActive(false);
}

void LoadingBar::tryAgain() {
  if (engine::Device::internetReachable()) {
    if (InternetImage) InternetImage->setActive(false);
    isInternet = false;
    engine().time().setTimeScale(1);
    // Outside the splash scene a successful retry only hides the panel and lets time run again;
    // the bar and the menu load belong to the splash.
    if (engine().activeSceneIndex() != scenes::kSplash) return;
    fillToEnd();
    if (AdsManager::Instance) AdsManager::Instance->initializeAd_showConsent();
    if (SplashScreen::instance) StartCoroutine(SplashScreen::instance->LoadMainMenu());
    return;
  }
  // Stopping game time also holds the waits in LoadMainMenu, so the menu does not load while the
  // connection is missing.
  engine().time().setTimeScale(0);
  if (checkInternet) checkInternet->setActive(true);
  StartCoroutine(falseCheckInternet());
}

engine::Routine LoadingBar::falseCheckInternet() {
  // Must be real time: tryAgain has just set the time scale to 0, and a game-time wait would not
  // end.
  co_await engine::WaitRealtime{kCheckInternetSeconds};
  if (checkInternet) checkInternet->setActive(false);
}

static engine::TypeRegistrar<SplashScreen> regSplash("SplashScreen", [](auto& t) {
  using S = SplashScreen;
  t.field("Loading_FillBar", &S::Loading_FillBar)
      .field("loadingTime", &S::loadingTime)
      .field("loadingTimeGdpr", &S::loadingTimeGdpr);
});

static engine::TypeRegistrar<LoadingBar> regLoadingBar("LoadingBar", [](auto& t) {
  using L = LoadingBar;
  t.field("fillBar", &L::fillBar)
      .field("percentText", &L::percentText)
      .field("InternetImage", &L::InternetImage)
      .field("checkInternet", &L::checkInternet)
      .field("loadingBar", &L::loadingBar)
      .field("timer", &L::timer)
      .field("isInternet", &L::isInternet)
      .field("isFillBarFull", &L::isFillBarFull)
      .op("falseLoadingBar", &L::falseLoadingBar)
      .op("tryAgain", &L::tryAgain);
});
