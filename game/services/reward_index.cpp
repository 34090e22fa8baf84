/*
 * Keeps the bonus multiplier and the button caption in step, then hands the video request to
 * LevelManager by name. Picking an index stores the value and rewrites the caption, and
 * updateReward repeats the caption before making the request.
 */
#include "game/services/reward_index.h"

#include <cstdint>
#include <string>

#include "game/services/reward_dispatch.h"
#include "platform/engine/ui.h"

RewardIndex::RewardIndex() {
  setHooks(0);
}

void RewardIndex::Awake() {
  instance = this;
}
void RewardIndex::OnDestroy() {
  engine::releaseInstance(instance, this);
}

namespace {
// Widens to 64 bits before multiplying, so a large value cannot overflow int. A value of 3 yields
// 600 in the caption.
std::string caption(int value) {
  // Two blanks after "REWARD".
  return "GET REWARD  " + std::to_string(static_cast<std::int64_t>(value) * 200);
}
}  // namespace

// The value is stored even when no text is attached; only the caption is optional.
void RewardIndex::set(int value) {
  RewardValue = value;
  if (RewardText) RewardText->text = caption(value);
}

void RewardIndex::Index2() {
  set(2);
}
void RewardIndex::Index3() {
  set(3);
}
void RewardIndex::Index4() {
  set(4);
}

void RewardIndex::updateReward() {
  // RewardValue can also be changed through its reflected field, which bypasses set, so the
  // caption is rebuilt here.
  if (RewardText) RewardText->text = caption(RewardValue);
  rewards::callOn("LevelManager", "Get2XReward", {}, "bonus video");
}

void RewardIndex::reflect(engine::TypeBuilder<RewardIndex>& t) {
  t.field("RewardValue", &RewardIndex::RewardValue)
      .field("RewardText", &RewardIndex::RewardText)
      .op("Index2", &RewardIndex::Index2)
      .op("Index3", &RewardIndex::Index3)
      .op("Index4", &RewardIndex::Index4)
      .op("updateReward", &RewardIndex::updateReward);
}

static engine::TypeRegistrar<RewardIndex> regRewardIndex("RewardIndex", &RewardIndex::reflect);
