// What a finished rewarded video grants, by reward type (game/core/reward_types.h). The grant
// runs on the live manager of its class in the current scene; a type whose manager is not in
// the scene (possible only through a request that sets no type, MainManager.WatchVedi0Ad) is
// skipped with a warning instead of reaching a manager that is gone.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace rewards {

// Grants `type`; false when nothing was granted (outside 1..17, or no live target).
bool grant(int type);
// As grant(), for RewarderAds: rows 1 to 14 only.
bool grantFirstFourteen(int type);

// Coins through MainManager._GiveCoinsOnAd / _GiveCoinsOnSpin when the menu is there (it also
// refreshes the coin texts), else straight into "Coins".
void giveCoinsOnAd(int amount);
void giveCoinsOnSpin(int amount);

// Runs operation `op` of the scene's live component of type `typeName`; false (with a warning
// naming `why`) when there is none or it has no such operation.
bool callOn(const char* typeName, const char* op, const engine::OpArg& arg, const std::string& why);

}  // namespace rewards

// A second dispatcher that grants by the number stored on its own object (rows 1 to 14).
class RewarderAds : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RewarderAds";
  static inline RewarderAds* instance = nullptr;
  int option = 0;
  RewarderAds();
  void Awake() override;
  void OnDestroy() override;
  void AdFinished();
};
