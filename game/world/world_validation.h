// Content rules for the world's moving parts, run by `tuktuk --validate` on every shipped file:
//  - a TrafficManager has at least one route, and every route it lists is set and has at
//    least one waypoint;
//  - every TrafficCar has a positive turnRadius, and the route set on it in the scene (if any)
//    has at least one waypoint; a car no manager drives must have a route of its own;
//  - a MovingBarrier has its arm set.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_file.h"

namespace world_rules {

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors);

}  // namespace world_rules
