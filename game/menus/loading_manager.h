// The loading scene (build index 2), between the menu and the gameplay: a cover and an
// interstitial when online, the banners, 4 s of game time, then the gameplay scene.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class LoadingManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LoadingManager";
  static inline LoadingManager* instance = nullptr;

  engine::Image* Loading_FillBar = nullptr;  // not driven by the routine
  float waitTime = 0;                        // not used
  engine::GameObject* LoadingAd_Panel = nullptr;
  engine::Text* LoadingAd_PanelText = nullptr;
  float LoadingAd_Panel_Time = 1.25f;  // not used

  LoadingManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Routine ShowintAd();
};
