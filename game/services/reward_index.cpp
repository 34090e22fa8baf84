#include "game/services/reward_index.h"

#include "platform/engine/registry.h"

void RewardIndex::Awake() {
  instance = this;
}
void RewardIndex::OnDestroy() {
  engine::releaseInstance(instance, this);
}

static engine::TypeRegistrar<RewardIndex> regRewardIndex("RewardIndex", [](auto& t) {
  t.field("RewardValue", &RewardIndex::RewardValue);
});
