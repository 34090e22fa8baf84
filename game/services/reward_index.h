// Holds the multiplier of the level-clear bonus (the bonus pays RewardValue x 200 coins).
// One per gameplay scene, reached through RewardIndex::instance.
#pragma once

#include "platform/engine/component.h"

class RewardIndex : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RewardIndex";

  static inline RewardIndex* instance = nullptr;

  // 0 until the bonus panel picks 2, 3 or 4.
  int RewardValue = 0;

  void Awake() override;
  void OnDestroy() override;
};
