// 4x4 matrices for the renderer, column-major as OpenGL takes them.
//
// The world is left-handed (+Z forward); OpenGL's clip space wants a right-handed view looking
// down -Z. viewMatrix() folds the flip of Z into the view, so projections are the usual GL ones
// and a point straight ahead of the camera lands in the middle of the screen.
#pragma once

#include <array>

#include "platform/base/math.h"

namespace desktop {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  static Mat4 identity() { return {}; }
  static Mat4 translation(engine::Vec3 t);
  static Mat4 rotation(engine::Quat q);
  static Mat4 scale(engine::Vec3 s);
  // Translation x rotation x scale.
  static Mat4 trs(engine::Vec3 t, engine::Quat q, engine::Vec3 s);
  static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ);

  Mat4 operator*(const Mat4& o) const;
  engine::Vec3 transformPoint(engine::Vec3 p) const;   // w = 1, no divide
  engine::Vec3 transformVector(engine::Vec3 v) const;  // w = 0
  // Clip coordinates of a point (x, y, z, w).
  std::array<float, 4> clip(engine::Vec3 p) const;
  engine::Vec3 column(int c) const { return {at(0, c), at(1, c), at(2, c)}; }
};

// World to GL view space for an eye at `position` with `rotation` (see the note above).
Mat4 viewMatrix(engine::Vec3 position, engine::Quat rotation);

}  // namespace desktop
