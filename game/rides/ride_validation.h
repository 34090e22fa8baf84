// Content rules for rides and levels, run by `tuktuk --validate` on every shipped file:
//  - a ride has at least as many start poses, end poses and gate poses as passengers, and the
//    vehicle in the same file (RideManager's seats) at least as many seats;
//  - 0 <= MinFare <= MaxFare <= kMaxFare; TimeForRide within 10..500 s; every pose, camera, point
//  and minimap
//    marker of a ride is set;
//  - each level's target is above 0 and the MaxFares of its rides add up to at least the target;
//    a mode's four level tables have the same length;
//  - a level's spawn point lies at least kSpawnClearance outside every start point volume of
//    its rides (else the ride starts on the first physics step).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_file.h"

class Ride;

namespace ride_rules {

inline constexpr float kMinTimeForRide = 10;
inline constexpr float kMaxTimeForRide = 500;
// A fare past this is a typo (shipped rides pay up to a few hundred); it also keeps every sum
// of fares far inside the int range.
inline constexpr float kMaxFare = 1'000'000;
// Metres between a level's spawn point and the trigger volume of any of its rides' start points.
inline constexpr float kSpawnClearance = 5;

// What is wrong with a ride's fare range ("" when 0 <= MinFare <= MaxFare <= kMaxFare), naming
// the ride. Checked whenever a file builds a ride, so a level that breaks it is refused at load
// as well as by --validate: a negative fare would be paid as negative takings.
std::string fareProblem(const Ride& ride);

// The rule itself (registered with engine::addValidationRule at start-up).
void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors);

}  // namespace ride_rules
