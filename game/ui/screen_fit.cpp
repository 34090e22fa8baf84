/*
 * Sizes two pieces of UI from the device's screen in their Start methods. Neither component asks
 * for per-frame hooks, so a later change of resolution or density is not followed. A missing scene
 * reference is logged and the layout stays as it was.
 */
#include "game/ui/screen_fit.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace {
// The density at which one density-independent pixel is one physical pixel.
constexpr float kBaselineDpi = 160;
}  // namespace

SetCanvasSize::SetCanvasSize() {
  setHooks(0);
}

void SetCanvasSize::Start() {
  if (!CanvasScalar) {
    engine::log::warning("SetCanvasSize on " + gameObject().path() + ": no CanvasScalar");
    return;
  }
  CanvasScalar->referenceResolution = {static_cast<float>(engine::Device::screenWidth()),
                                       static_cast<float>(engine::Device::screenHeight())};
}

AdaptiveBannerBG::AdaptiveBannerBG() {
  setHooks(0);
}

// A 320 x 50 banner on a 480 dpi screen gives 960 x 150 pixels.
engine::Vec2 AdaptiveBannerBG::sizeFor(engine::Vec2 bannerDp, float dpi) {
  // NaN fails every comparison, so it needs the isfinite test; a density that cannot be used
  // becomes 0 and keeps NaN or infinity out of the layout.
  if (!std::isfinite(dpi) || dpi < 0) dpi = 0;
  return {bannerDp.x * dpi / kBaselineDpi, bannerDp.y * dpi / kBaselineDpi};
}

void AdaptiveBannerBG::Start() {
  if (!RectBG) {
    engine::log::warning("AdaptiveBannerBG on " + gameObject().path() + ": no RectBG");
    return;
  }
  auto* rt = RectBG->gameObject().getComponent<engine::RectTransform>();
  if (!rt) return;
  rt->sizeDelta = sizeFor(BannerSize, engine::Device::screenDpi());
}

static engine::TypeRegistrar<SetCanvasSize> regSetCanvasSize("SetCanvasSize", [](auto& t) {
  t.field("CanvasScalar", &SetCanvasSize::CanvasScalar);
});
static engine::TypeRegistrar<AdaptiveBannerBG> regBannerBG("AdaptiveBannerBG", [](auto& t) {
  t.field("BannerSize", &AdaptiveBannerBG::BannerSize).field("RectBG", &AdaptiveBannerBG::RectBG);
});
