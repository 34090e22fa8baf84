/*
 * Fills the number slots of a format string with the vehicle's speed and passes the result to a
 * HUD text each frame.
 */
#include "game/vehicle/speed_readout.h"

#include <cmath>

#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

std::string SpeedReadout::label(const std::string& format, float kmh) {
  static const std::string kSlot = "{0}";
  // Zero, negative, infinite and NaN speeds all show as 0; 49.6 gives 50.
  const long whole = std::isfinite(kmh) && kmh > 0 ? std::lround(kmh) : 0;
  const std::string value = std::to_string(whole);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = format.find(kSlot); at != std::string::npos;
       at = format.find(kSlot, from)) {
    out += format.substr(from, at - from) + value;
    // Resuming after the slot means inserted digits are never searched again.
    from = at + kSlot.size();
  }
  return out + format.substr(from);
}

void SpeedReadout::Update() {
  if (!text || !vehicle) return;
  std::string shown = label(format, vehicle->speedKmh());
  // Assigned only on a change, so an unchanged whole number leaves the text untouched.
  if (text->text != shown) text->text = std::move(shown);
}

void SpeedReadout::reflect(engine::TypeBuilder<SpeedReadout>& t) {
  t.field("vehicle", &SpeedReadout::vehicle)
      .field("text", &SpeedReadout::text)
      .field("format", &SpeedReadout::format);
}

static engine::TypeRegistrar<SpeedReadout> regSpeedReadout("SpeedReadout", &SpeedReadout::reflect);
