// Fitting the UI to the screen, once, when the component first becomes active:
//   SetCanvasSize     the canvas scaler's reference resolution = the screen size in pixels
//   AdaptiveBannerBG  a background the size of an ad banner given in density-independent
//                     pixels (width x dpi / 160, height x dpi / 160); a 0-dpi screen gives 0
#pragma once

#include "platform/base/math.h"
#include "platform/engine/component.h"

namespace engine {
class CanvasScaler;
class Image;
}  // namespace engine

class SetCanvasSize : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SetCanvasSize";
  engine::CanvasScaler* CanvasScalar = nullptr;
  SetCanvasSize();
  void Start() override;
};

class AdaptiveBannerBG : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdaptiveBannerBG";
  engine::Vec2 BannerSize{};
  engine::Image* RectBG = nullptr;
  AdaptiveBannerBG();
  void Start() override;
  // The background size in pixels for a banner size and a screen density.
  static engine::Vec2 sizeFor(engine::Vec2 bannerDp, float dpi);
};
