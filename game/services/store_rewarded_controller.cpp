#include "game/services/store_rewarded_controller.h"

#include "platform/engine/registry.h"

using S = StoreRewardedController;

static engine::TypeRegistrar<S> regStoreRewardedController("StoreRewardedController", [](auto& t) {
  t.staticField("Gold1TimeWatched", &S::Gold1TimeWatched)
      .staticField("Gold2TimeWatched", &S::Gold2TimeWatched)
      .staticField("Gold3TimeWatched", &S::Gold3TimeWatched)
      .staticField("UnlockAllLevelsTimesWatched", &S::UnlockAllLevelsTimesWatched)
      .staticField("UnlockAllInventoryTimesWatched", &S::UnlockAllInventoryTimesWatched)
      .staticField("UnlockAllGameTimesWatched", &S::UnlockAllGameTimesWatched);
});
