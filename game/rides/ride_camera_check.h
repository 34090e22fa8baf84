// The bargaining shots, checked by `tuktuk --validate` on the file that holds the level manager:
// for every RideCamera of every level, the tuk-tuk at the ride's pick-up pose
// (TukTukStartPosition) and the waiting passengers lie inside the view at the bargaining field of
// view, the camera is not inside the tuk-tuk nor passes through it on its straight one-second
// swing from the chase view (the scene's ChaseCamera distance and height behind the pose), and
// no solid scenery (houses, landmarks, trunks,
// walls) stands in the line of sight. Each problem names the level's file and the ride.
#pragma once

#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/scene_file.h"

namespace ride_camera_check {

// The view the driving camera takes for bargaining (RideManager tweens it to 20 degrees).
inline constexpr float kFieldOfView = 20;  // vertical, degrees
// Checked at 4:3 so that the shot holds in the narrowest of the usual window shapes (the window
// is 16:9 at its smallest and wider shapes see more).
inline constexpr float kAspect = 4.0f / 3.0f;
inline constexpr float kNearClip = 0.3f;
// The tuk-tuk's box in its own frame (the prefab's body and canopy, roof included).
inline constexpr engine::Vec3 kVehicleCentre{0, 1.05f, 0.05f};
inline constexpr engine::Vec3 kVehicleHalf{0.75f, 1.05f, 1.45f};
// A waiting passenger, feet to head.
inline constexpr float kPassengerHeight = 1.7f;

// The rule itself (registered with the engine's validation rules at start-up).
void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors);

}  // namespace ride_camera_check
