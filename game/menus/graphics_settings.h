// The graphics setting on the settings screen: low, medium or high (shadows, the resolution
// the town is drawn at, smoothed edges, how far the view reaches; see applyGraphicsLevel).
// Saved as a preference, applied at once, and shown on its button ("HIGH") under the caption
// GRAPHICS.
#pragma once

#include "platform/engine/component.h"

namespace engine {
class Text;
}

class GraphicsSettings : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GraphicsSettings";

  // The button's caption; may be unset.
  engine::Text* Label = nullptr;

  GraphicsSettings() { setHooks(0); }
  void Start() override;

  // low -> medium -> high -> low
  void Cycle();
  void SetLevel(int level);
  int level() const { return level_; }
  void describe(nlohmann::json& j) const override;

 private:
  void apply();
  int level_ = 2;
};
