/*
 * Paints small square greyscale images by formula. Each pattern is a function from a pixel to a
 * brightness, held with its name in one table. A lookup by name runs the matching function over
 * the whole image, and the list of names is read from the same table. The randomness is a hash of
 * pixel or cell coordinates, so a pattern comes out the same on each call.
 */
#include "platform/desktop/render/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace desktop {

namespace {

constexpr int kSize = 128;

// Unsigned arithmetic lets the products wrap, where signed overflow would be undefined. The shifts
// fold high bits down, which matters because rnd() keeps just the low 16.
std::uint32_t hash2(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float rnd(int x, int y) {
  return static_cast<float>(hash2(x, y) & 0xFFFF) / 65535.0f;
}

// Value noise that wraps at `period` cells.
float smoothNoise(float u, float v, int period) {
  float x = u * period, y = v * period;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Wrapping the cell index makes the right edge read the left edge's values (with period 8, cell
  // 8 is cell 0), so the texture tiles without a seam.
  auto at = [&](int i, int j) {
    return rnd(((i % period) + period) % period, ((j % period) + period) % period);
  };
  // These weights are flat at 0 and 1, which hides creases at the cell borders.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

using Shade = std::function<float(float u, float v, int x, int y)>;

Image8 paint(const Shade& f) {
  Image8 img;
  img.width = img.height = kSize;
  img.rgba.resize(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Sampling at pixel centres keeps u and v strictly inside 0 to 1, so u * 4 truncates to
      // 0..3.
      float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
      float g = std::clamp(f(u, v, x, y), 0.0f, 1.0f);
      auto b = static_cast<std::uint8_t>(std::lround(g * 255));
      std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * kSize + x) * 4;
      p[0] = p[1] = p[2] = b;
      p[3] = 255;
    }
  return img;
}

struct Entry {
  const char* name;
  Shade shade;
};

const std::vector<Entry>& table() {
  static const std::vector<Entry> t = {
      {"stripes",
       [](float u, float v, int, int) { return std::fmod(u + v, 0.25f) < 0.125f ? 1.0f : 0.82f; }},
      {"checker",
       [](float u, float v, int, int) {
         return ((static_cast<int>(u * 4) + static_cast<int>(v * 4)) & 1) ? 1.0f : 0.55f;
       }},
      {"arrow",
       [](float u, float v, int, int) {
         // A chevron: |u - 0.5| within a band below the tip that moves up with v.
         float d = std::fabs(u - 0.5f);
         // Equal t means v falls as d grows, so the band peaks at the middle. At u = 0.5 it covers
         // v from 0.15 to 0.3 and again from 0.65 to 0.8.
         float t = std::fmod(v + d, 0.5f);
         return (t > 0.15f && t < 0.3f && d < 0.35f) ? 1.0f : 0.25f;
       }},
      {"road",
       [](float u, float v, int x, int y) {
         float g = 0.35f + 0.06f * rnd(x, y);
         if (u < 0.04f || u > 0.96f) return 0.92f;
         if (std::fabs(u - 0.5f) < 0.02f && std::fmod(v, 0.5f) < 0.25f) return 0.95f;
         return g;
       }},
      {"bricks",
       [](float u, float v, int x, int y) {
         float row = v * 8;
         int r = static_cast<int>(row);
         // Odd rows shift by half a brick.
         float col = u * 4 + ((r & 1) ? 0.5f : 0.0f);
         bool mortar = row - r < 0.12f || col - std::floor(col) < 0.06f;
         return mortar ? 0.95f : 0.72f + 0.1f * rnd(x / 8, y / 8);
       }},
      {"windows",
       [](float u, float v, int, int) {
         float cu = u * 3 - std::floor(u * 3), cv = v * 3 - std::floor(v * 3);
         bool glass = cu > 0.25f && cu < 0.75f && cv > 0.3f && cv < 0.8f;
         if (!glass) return 1.0f;
         return (cu > 0.48f && cu < 0.52f) ? 0.9f : 0.38f;
       }},
      {"grass", [](float u, float v, int x,
                   int y) { return 0.78f + 0.14f * smoothNoise(u, v, 8) + 0.08f * rnd(x, y); }},
      {"noise", [](float u, float v, int, int) { return 0.7f + 0.3f * smoothNoise(u, v, 16); }},
      {"wood",
       [](float u, float v, int, int) {
         // 24 half-waves make 12 whole ones, so the grain meets itself when tiled.
         return 0.75f + 0.2f * std::sin((v * 24 + 3 * smoothNoise(u, v, 4)) * 3.14159f);
       }},
  };
  return t;
}

}  // namespace

bool proceduralTexture(const std::string& name, Image8* out) {
  for (const Entry& e : table())
    if (name == e.name) {
      *out = paint(e.shade);
      // Without a match `*out` is left untouched.
      return true;
    }
  return false;
}

std::vector<std::string> proceduralTextureNames() {
  std::vector<std::string> names;
  for (const Entry& e : table()) names.emplace_back(e.name);
  return names;
}

}  // namespace desktop
