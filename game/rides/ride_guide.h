// Guidance to the next fare: after a drop-off the waiting caller nearest by road (straight
// over the ground where no road graph is loaded) is marked on the minimap; the minimap shows a
// marker beyond its edge as an arrow on the edge with the distance. The mark goes when any ride
// of the level starts.
#pragma once

#include "platform/base/math.h"

class Ride;
namespace engine {
class GameObject;
}

namespace ride_guide {

// The marker's look on the minimap: a green dot, a little larger than the destination's.
inline constexpr const char* kIcon = "passenger";
inline constexpr engine::Color kColor{0.25f, 0.85f, 0.35f, 1};
inline constexpr float kSize = 1.2f;

// Marks the waiting ride below `ridesParent` nearest to `from` (its caller, passenger 0) and
// returns it; nullptr, and no mark, when none waits.
Ride* markNearest(engine::GameObject* ridesParent, engine::Vec3 from);
// Takes the mark off every ride below `ridesParent`.
void clear(engine::GameObject* ridesParent);
// The ride below `ridesParent` whose caller is marked now, or nullptr.
Ride* marked(engine::GameObject* ridesParent);

}  // namespace ride_guide
