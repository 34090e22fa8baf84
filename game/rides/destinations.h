// Where a ride goes. The value picks the destination picture shown while bargaining
// (RideManager::DestinationSprites is indexed by it), so the numbers must not change.
#pragma once

enum class Destinations : int {
  BigBazaar = 0,
  Farm = 1,
  Hospital = 2,
  MiniBazaar = 3,
  Mosque = 4,
  School = 5,
  Tree = 6,
};
