// The speed readout on the driving HUD: every frame `text` shows the vehicle's speed over the
// ground in whole km/h, written into `format` where it says "{0}" (the words come from the
// scene, so they can be translated with it). Without a vehicle or a text it shows nothing.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Text;
}
namespace vehicle {
class VehicleController;
}

class SpeedReadout : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SpeedReadout";
  SpeedReadout() { setHooks(kUpdate); }

  vehicle::VehicleController* vehicle = nullptr;
  engine::Text* text = nullptr;
  std::string format = "{0} km/h";

  void Update() override;
  // `format` with "{0}" replaced by `kmh` rounded to a whole number (every "{0}"; a
  // format without one is shown as it is).
  static std::string label(const std::string& format, float kmh);
  static void reflect(engine::TypeBuilder<SpeedReadout>& t);
};
