// Content rules for the garage and the player's look, run by `tuktuk --validate`:
//  - a GarageManager has a price for every vehicle (VehiclePrices at least as long as Vehicles)
//    and one info panel, lock marker and select button per vehicle;
//  - a CarManager's per-vehicle material lists (body, both canopies, trim) are equally long.
// The menu's vehicle list and the gameplay's material lists come from one generator table
// (content/generator/vehicles.py); the scene tests hold the two files to the same length.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_file.h"

namespace garage_rules {

void check(const std::string& file, const std::vector<engine::GameObject*>& roots,
           std::vector<engine::SceneError>& errors);

}  // namespace garage_rules
