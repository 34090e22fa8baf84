// Saving frames as PNG files (screenshots, test failures).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// An RGBA8 image, top row first.
struct Image8 {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Pixel at (x, y) counted from the top-left corner.
  const std::uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                             4;
  }
};

// Creates missing parent folders; false with `error` naming the file when it cannot be written.
bool writePng(const std::string& path, const Image8& image, std::string* error);

// Flips rows read from OpenGL (bottom row first) into top-first order.
void flipRows(Image8& image);

}  // namespace desktop
