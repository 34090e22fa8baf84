// Draws the simulated ads as UI objects of the engine, on a canvas of their own above every
// other ("/SimulatedAds", persistent, sorting order 1000), so the window's UI painter draws them
// and its hit test, focus ring and back key reach their buttons — and headless runs have the same
// objects to print and press, without a window.
//
// Every ad says plainly that it is a simulated ad and which network served it. Full-screen ads
// cover the screen (and swallow clicks meant for the game) and carry a close button, marked as
// the screen's back button; a rewarded video counts down to its reward, and closing it before
// the end says that no reward is given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ads/simulation.h"
#include "platform/engine/component.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace adsim {

// The close button's target (and, on banners, the click).
class SimulatedAdControl : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SimulatedAdControl";
  SimulatedAdControl();
  void Close();
  void CloseDebugger();
};

class UiSurface : public Surface {
 public:
  explicit UiSurface(engine::Engine& engine) : engine_(engine) {}
  ~UiSurface() override;
  void sync(const std::vector<AdView>& views) override;
  void debugger(bool shown, const std::vector<std::string>& lines) override;

  static constexpr const char* kRootName = "SimulatedAds";

 private:
  engine::GameObject* root();
  engine::GameObject* makeBanner(const AdView& v);
  engine::GameObject* makeFullScreen(const AdView& v);
  void updateFullScreen(engine::GameObject& obj, const AdView& v);

  engine::Engine& engine_;
  engine::GameObject* root_ = nullptr;
  std::weak_ptr<void> rootAlive_;
  struct Shown {
    engine::GameObject* obj;
    std::weak_ptr<void> alive;
    std::string key;  // what it shows; a change rebuilds it
  };
  std::map<int, Shown> shown_;
  float fontScale_ = 1;
  engine::GameObject* debugger_ = nullptr;
  std::weak_ptr<void> debuggerAlive_;
};

// The title an ad carries: "SIMULATED AD", "SIMULATED INTERSTITIAL AD", ...
std::string adTitle(Format f);
// The countdown line of a rewarded video: "Reward in 12 s" (seconds rounded up), then
// "Reward earned".
std::string countdownText(const AdView& v);

}  // namespace adsim
