// What a camera's picture holds, worked out from its pose and field of view: for the scene
// tests that check what the player sees.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/render.h"

namespace camera_view {

using engine::Quat;
using engine::Vec3;

// A box's share of the picture of `cam`, as a rectangle in normalised device coordinates
// (-1..1 each way) that holds its projection; false when no part of it is in front of the
// near plane or it falls wholly outside the picture.
struct Rect {
  float x0, y0, x1, y1;
};

inline bool project(const engine::Camera& cam, const engine::BoxCollider& box, Rect* out) {
  const engine::Transform& ct = cam.gameObject().transform();
  const Quat inv = ct.rotation().inverse();
  const Vec3 eye = ct.position();
  const engine::Transform& bt = box.gameObject().transform();
  const Vec3 h = box.size * 0.5f;
  std::array<Vec3, 8> c;
  for (int i = 0; i < 8; ++i) {
    Vec3 local{(i & 1 ? h.x : -h.x), (i & 2 ? h.y : -h.y), (i & 4 ? h.z : -h.z)};
    c[static_cast<std::size_t>(i)] = inv * (bt.transformPoint(box.center + local) - eye);
  }
  const float tanY = std::tan(cam.fieldOfView * 0.5f * engine::kDeg2Rad);
  const float tanX = tanY * cam.aspect;
  const float nearZ = cam.nearClipPlane;
  bool any = false;
  Rect r{1e9f, 1e9f, -1e9f, -1e9f};
  auto add = [&](Vec3 p) {
    const float x = p.x / (p.z * tanX), y = p.y / (p.z * tanY);
    r.x0 = std::min(r.x0, x);
    r.x1 = std::max(r.x1, x);
    r.y0 = std::min(r.y0, y);
    r.y1 = std::max(r.y1, y);
    any = true;
  };
  // The twelve edges, cut at the near plane.
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (a & bit) continue;
      Vec3 p = c[static_cast<std::size_t>(a)], q = c[static_cast<std::size_t>(a | bit)];
      if (p.z < nearZ && q.z < nearZ) continue;
      if (p.z < nearZ) p = p + (q - p) * ((nearZ - p.z) / (q.z - p.z));
      if (q.z < nearZ) q = q + (p - q) * ((nearZ - q.z) / (p.z - q.z));
      add(p);
      add(q);
    }
  if (!any) return false;
  r = {std::max(r.x0, -1.0f), std::max(r.y0, -1.0f), std::min(r.x1, 1.0f), std::min(r.y1, 1.0f)};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  *out = r;
  return true;
}

// Share of the picture covered by the union of the rectangles, on a 96 x 54 grid.
inline float covered(const std::vector<Rect>& rects) {
  constexpr int kW = 96, kH = 54;
  int n = 0;
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) {
      const float x = -1 + (2.0f * static_cast<float>(i) + 1) / kW;
      const float y = -1 + (2.0f * static_cast<float>(j) + 1) / kH;
      for (const Rect& r : rects)
        if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) {
          ++n;
          break;
        }
    }
  return static_cast<float>(n) / (kW * kH);
}

// Where the segment from `a` to `b` enters the box, or false when it misses it.
inline bool segmentHitsBox(Vec3 a, Vec3 b, const engine::BoxCollider& box) {
  const engine::Transform& t = box.gameObject().transform();
  const Vec3 o = t.inverseTransformPoint(a) - box.center;
  const Vec3 d = t.inverseTransformPoint(b) - box.center - o;
  const Vec3 h = box.size * 0.5f;
  float tin = 0, tout = 1;
  const float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z}, hc[3] = {h.x, h.y, h.z};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(dc[i]) < 1e-9f) {
      if (std::abs(oc[i]) > hc[i]) return false;
      continue;
    }
    float t1 = (-hc[i] - oc[i]) / dc[i], t2 = (hc[i] - oc[i]) / dc[i];
    if (t1 > t2) std::swap(t1, t2);
    tin = std::max(tin, t1);
    tout = std::min(tout, t2);
    if (tin > tout) return false;
  }
  return true;
}

// Inside the picture of `cam` (normalised device coordinates within -1..1).
inline bool inPicture(const engine::Camera& cam, Vec3 p) {
  const engine::Transform& ct = cam.gameObject().transform();
  const Vec3 v = ct.rotation().inverse() * (p - ct.position());
  if (v.z < cam.nearClipPlane) return false;
  const float tanY = std::tan(cam.fieldOfView * 0.5f * engine::kDeg2Rad);
  return std::abs(v.y / (v.z * tanY)) <= 1 && std::abs(v.x / (v.z * tanY * cam.aspect)) <= 1;
}

}  // namespace camera_view
