// Holds the multiplier of the level-clear bonus (the bonus pays RewardValue x 200 coins) and the
// caption of the bonus button, and starts the bonus video. One per gameplay scene, reached
// through RewardIndex::instance.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Text;
}

class RewardIndex : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RewardIndex";

  static inline RewardIndex* instance = nullptr;

  // The start value is the scene's (0 gives a bonus of 0) until Index2/3/4 picks one.
  int RewardValue = 0;
  engine::Text* RewardText = nullptr;

  RewardIndex();
  void Awake() override;
  void OnDestroy() override;

  void Index2();
  void Index3();
  void Index4();
  // Refreshes the caption and asks for the bonus video (LevelManager.Get2XReward).
  void updateReward();

  static void reflect(engine::TypeBuilder<RewardIndex>& t);

 private:
  void set(int value);
};
