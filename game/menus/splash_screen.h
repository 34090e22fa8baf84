// The splash scene (build index 0): a loading bar with its percentage while the ad manager
// starts (asking for consent first when none is stored), then the main menu.
//
//   SplashScreen  the timing: 5 s + 1 s of game time, then scene 1
//   LoadingBar    the bar, its " %" text, and the no-internet panel's try-again handler
//
// LoadingBar owns the wait-and-load routine, so it must sit on an object that stays shown for
// the whole splash: the consent form hides `loadingBar`, and a hidden owner stops its routines.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class SplashScreen : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SplashScreen";
  static inline SplashScreen* instance = nullptr;

  engine::Image* Loading_FillBar = nullptr;  // not driven
  float loadingTime = 5;
  float loadingTimeGdpr = 1;

  SplashScreen();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Waits loadingTime, then loadingTimeGdpr seconds of game time, then loads the main menu.
  engine::Routine LoadMainMenu();
};

class LoadingBar : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LoadingBar";
  static inline LoadingBar* instance = nullptr;

  engine::Image* fillBar = nullptr;
  engine::Text* percentText = nullptr;
  engine::GameObject* InternetImage = nullptr;
  engine::GameObject* checkInternet = nullptr;
  engine::GameObject* loadingBar = nullptr;
  float timer = 0;  // not used
  bool isInternet = false;
  bool isFillBarFull = false;  // not used

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void falseLoadingBar();
  void tryAgain();
  engine::Routine falseCheckInternet();

  // "57 %": the fill x 100 rounded half to even.
  static std::string percentFor(float fill);

 private:
  void fillToEnd();
};
