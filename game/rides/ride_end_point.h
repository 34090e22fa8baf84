// The trigger volume at a ride's destination. Shown (with its minimap marker) once the ride
// has been set up; the vehicle entering it ends the ride, once.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace minimap {
class MinimapMarker;
}

class RideEndPoint : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RideEndPoint";

  minimap::MinimapMarker* minimap_Item = nullptr;

  RideEndPoint();
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;

  bool armed() const { return RunTriggers; }

  static void reflect(engine::TypeBuilder<RideEndPoint>& t);

 private:
  bool RunTriggers = true;
};
