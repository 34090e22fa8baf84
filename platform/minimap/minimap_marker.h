// Minimap markers: a marker on an object shows on the minimap while the object is shown (and
// the marker enabled). The front end draws the player and every shown marker.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace minimap {

class MinimapMarker : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MinimapMarker";
  MinimapMarker();
  ~MinimapMarker() override;

  engine::Color color{1.0f, 0.66f, 0.0f, 1.0f};
  std::string icon = "destination";  // picture name for the front end
  float size = 1;                    // relative to the minimap's standard marker
  // Icons that point the way their object faces (arrows) turn with it.
  bool rotateWithObject = false;

  engine::Vec3 worldPosition() const;
  // Heading in degrees (0 along +Z, clockwise seen from above).
  float heading() const;

  // Every shown marker, in the order they were shown.
  static const std::vector<MinimapMarker*>& shown();
  // Shown markers within `radius` metres of `center` over the ground (the minimap's view).
  static std::vector<MinimapMarker*> near(engine::Vec3 center, float radius);

  void OnEnable() override;
  void OnDisable() override;
  void describe(nlohmann::json& j) const override;
};

}  // namespace minimap
