// Content rule of `tuktuk --validate`: every level of the gameplay scene can be won by driving.
//  - the spawn point, every ride's start and end point and the vehicle's poses there lie on a
//    road of the road graph (within kPointMargin of its surface), the passengers' poses beside
//    one (within kPoseMargin), and the points are reachable by road from the spawn;
//  - the MaxFares of the rides that can be reached add up to at least the level's target;
//  - in the time mode every TimeForRide is at least the ride's route at 70 % of the vehicle's
//    top speed, plus the passengers' boarding time;
//  - no two levels, of either mode, are the same set of rides (start and end points).
// Each problem names the level's file (levels/classic_N.json, levels/time_N.json) and the ride.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_file.h"

namespace winnability {

inline constexpr float kPointMargin = 1.5f;  // metres beside the road surface
inline constexpr float kPoseMargin = 6.0f;   // passengers wait on the pavement
inline constexpr float kTimeSpeedShare = 0.7f;
// Seconds from the offer to the release with n passengers (RideManager boards passenger i
// in i + 2 s).
inline float boardingSeconds(int passengers) {
  return static_cast<float>(passengers) + 2.0f;
}

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors);

}  // namespace winnability
