// The textures a material may name ("texture": "road"). They are drawn by code, so the content
// ships no image files; a PNG in content/textures/NAME.png takes precedence when present.
//
//   stripes   diagonal white and light-grey bands (canopies, awnings)
//   checker   a 4 x 4 checkerboard
//   arrow     a white chevron pointing along +V (scrolled by "_MainTex" for guide arrows)
//   road      asphalt with a dashed white centre line along V and solid edge lines
//   bricks    running-bond bricks
//   windows   a facade: wall with a 3 x 3 grid of darker windows
//   grass     speckled green-grey noise (tinted by the material colour)
//   noise     soft grey noise
//   wood      horizontal grain
// Textures are greyscale-ish and tinted by the material's colour.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/render/png_writer.h"

namespace desktop {

// false when `name` is none of the above.
bool proceduralTexture(const std::string& name, Image8* out);
std::vector<std::string> proceduralTextureNames();

}  // namespace desktop
