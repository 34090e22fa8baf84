/*
 * Builds unit-sized triangle meshes on the CPU as a vertex list and an index list. Flat faces go
 * through addQuad and addFlatTri, round shapes through ring, stitch and disc, and all of these end
 * in addTri, which picks the winding from the vertex normals. Normals therefore have to be right
 * before a triangle is added. The helpers append to the mesh they are given and take their first
 * index from its vertex count, so parts can be added one after another.
 */
#include "platform/desktop/render/primitives.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

constexpr float kPi = 3.14159265358979323846f;

struct V3 {
  float x, y, z;
};
V3 sub(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 crossV(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dotV(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero-length vector comes back unchanged instead of being divided into NaNs.
V3 norm(V3 a) {
  float l = std::sqrt(dotV(a, a));
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

void addVertex(MeshData& m, V3 p, V3 n, float u, float v) {
  m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
}

// A triangle whose winding agrees with its outward normal (cross(b - a, c - a) along n).
void addTri(MeshData& m, unsigned a, unsigned b, unsigned c) {
  const Vertex& va = m.vertices[a];
  const Vertex& vb = m.vertices[b];
  const Vertex& vc = m.vertices[c];
  V3 e1 = sub({vb.px, vb.py, vb.pz}, {va.px, va.py, va.pz});
  V3 e2 = sub({vc.px, vc.py, vc.pz}, {va.px, va.py, va.pz});
  // The summed vertex normals stand for the outward side. A negative dot product means the corners
  // run clockwise seen from there, and swapping two of them turns the triangle round; one without
  // area gives zero and is left alone.
  V3 n{va.nx + vb.nx + vc.nx, va.ny + vb.ny + vc.ny, va.nz + vb.nz + vc.nz};
  if (dotV(crossV(e1, e2), n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// A flat quad from four corners in order round its edge.
void addQuad(MeshData& m, V3 a, V3 b, V3 c, V3 d) {
  // The normal comes from the corner order and addTri follows it, so the corners must run
  // counter-clockwise seen from outside. With a to b along +X and a to d along +Y it is +Z.
  V3 n = norm(crossV(sub(b, a), sub(d, a)));
  auto base = static_cast<unsigned>(m.vertices.size());
  addVertex(m, a, n, 0, 0);
  addVertex(m, b, n, 1, 0);
  addVertex(m, c, n, 1, 1);
  addVertex(m, d, n, 0, 1);
  addTri(m, base, base + 1, base + 2);
  addTri(m, base, base + 2, base + 3);
}

// Here outward only picks the sign of the normal, so the corners may come in either order. The
// wedge's +X side first computes (-1, 0, 0), which is negated, and addTri then swaps two indices
// to match.
void addFlatTri(MeshData& m, V3 a, V3 b, V3 c, V3 outward) {
  V3 n = norm(crossV(sub(b, a), sub(c, a)));
  if (dotV(n, outward) < 0) n = {-n.x, -n.y, -n.z};
  auto base = static_cast<unsigned>(m.vertices.size());
  addVertex(m, a, n, 0, 0);
  addVertex(m, b, n, 1, 0);
  addVertex(m, c, n, 0, 1);
  addTri(m, base, base + 1, base + 2);
}

// A ring of vertices round the Y axis; returns the index of its first vertex.
unsigned ring(MeshData& m, int slices, float y, float radius, float ny, float v) {
  auto first = static_cast<unsigned>(m.vertices.size());
  // One vertex more than there are slices: the first and last share a place but carry u = 0 and u
  // = 1, so the texture closes without running backwards. 24 slices give 25 vertices.
  for (int i = 0; i <= slices; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
    float s = std::sin(a), c = std::cos(a);
    // ny is the Y part of a unit normal and this is what remains for X and Z: 0.6 leaves 0.8. The
    // max keeps rounding from asking for the root of a negative number.
    float horiz = std::sqrt(std::max(0.0f, 1 - ny * ny));
    addVertex(m, {radius * s, y, radius * c}, norm({s * horiz, ny, c * horiz}),
              static_cast<float>(i) / static_cast<float>(slices), v);
  }
  return first;
}

// Joins two rings with two triangles per slice. Both must have been made with this same slice
// count, since vertices are paired by position.
void stitch(MeshData& m, unsigned lower, unsigned upper, int slices) {
  for (int i = 0; i < slices; ++i) {
    auto a = lower + static_cast<unsigned>(i), b = upper + static_cast<unsigned>(i);
    addTri(m, a, a + 1, b + 1);
    addTri(m, a, b + 1, b);
  }
}

// The disc has its own rim vertices with a vertical normal, so it meets a cylinder's side in a
// hard edge instead of being shaded smoothly round it.
void disc(MeshData& m, int slices, float y, float radius, float ny) {
  auto centre = static_cast<unsigned>(m.vertices.size());
  addVertex(m, {0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
  for (int i = 0; i <= slices; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
    float s = std::sin(a), c = std::cos(a);
    addVertex(m, {radius * s, y, radius * c}, {0, ny, 0}, 0.5f + 0.5f * s, 0.5f + 0.5f * c);
  }
  for (int i = 0; i < slices; ++i) {
    unsigned a = centre + 1 + static_cast<unsigned>(i);
    addTri(m, centre, a, a + 1);
  }
}

}  // namespace

// Names must match exactly, in lower case, and out is left untouched when none does. "quad" gives
// the horizontal Plane, not the upright mesh that quad() makes.
bool primitiveFromName(std::string_view name, Primitive* out) {
  static constexpr std::pair<std::string_view, Primitive> kNames[] = {
      {"box", Primitive::Box},         {"cube", Primitive::Box},
      {"sphere", Primitive::Sphere},   {"cylinder", Primitive::Cylinder},
      {"capsule", Primitive::Capsule}, {"wedge", Primitive::Wedge},
      {"plane", Primitive::Plane},     {"quad", Primitive::Plane}};
  for (auto& [n, p] : kNames)
    if (n == name) {
      *out = p;
      return true;
    }
  return false;
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +Z
  addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -Z
  addQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // +X
  addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -X
  addQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // +Y
  addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -Y
  return m;
}

MeshData sphere(int slices, int stacks) {
  MeshData m;
  slices = std::max(slices, 3);
  stacks = std::max(stacks, 2);
  unsigned prev = 0;
  // Rings run from the south pole to the north, one more than there are stacks. The pole rings
  // shrink to about zero radius, so half the triangles beside them have practically no area.
  for (int j = 0; j <= stacks; ++j) {
    float t = static_cast<float>(j) / static_cast<float>(stacks);
    float phi = -kPi / 2 + kPi * t;
    unsigned r = ring(m, slices, 0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi), t);
    if (j > 0) stitch(m, prev, r, slices);
    prev = r;
  }
  return m;
}

MeshData cylinder(int slices) {
  MeshData m;
  slices = std::max(slices, 3);
  unsigned lo = ring(m, slices, -0.5f, 0.5f, 0, 0);
  unsigned hi = ring(m, slices, 0.5f, 0.5f, 0, 1);
  stitch(m, lo, hi, slices);
  disc(m, slices, 0.5f, 0.5f, 1);
  disc(m, slices, -0.5f, 0.5f, -1);
  return m;
}

MeshData capsule(float heightOverWidth, int slices, int capStacks) {
  MeshData m;
  slices = std::max(slices, 3);
  capStacks = std::max(capStacks, 1);
  // In unit space the caps are 0.5 wide and 0.5 / heightOverWidth tall: once the object's
  // taller Y scale is applied they come out round. A squat capsule is a sphere.
  float ratio = std::max(1.0f, heightOverWidth);
  float capH = 0.5f / ratio;
  float bodyTop = 0.5f - capH;
  unsigned prev = 0;
  bool first = true;
  auto addRow = [&](float phi, float centreY, float t) {
    float y = centreY + capH * std::sin(phi);
    unsigned r = ring(m, slices, y, 0.5f * std::cos(phi), std::sin(phi), t);
    if (!first) stitch(m, prev, r, slices);
    prev = r;
    first = false;
  };
  for (int j = 0; j <= capStacks; ++j)
    addRow(-kPi / 2 + (kPi / 2) * static_cast<float>(j) / static_cast<float>(capStacks), -bodyTop,
           0.5f * static_cast<float>(j) / static_cast<float>(capStacks) * capH * 2);
  // The lower cap's last row and this cap's first are both at full radius, and stitching them
  // makes the straight body. At a ratio of 2 the body runs from y = -0.25 to 0.25.
  for (int j = 0; j <= capStacks; ++j)
    addRow((kPi / 2) * static_cast<float>(j) / static_cast<float>(capStacks), bodyTop,
           1.0f - capH + capH * static_cast<float>(j) / static_cast<float>(capStacks));
  return m;
}

MeshData wedge() {
  MeshData m;
  const float h = 0.5f;
  addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // floor
  addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // back (-Z)
  addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, -h}, {-h, h, -h});    // slope
  addFlatTri(m, {h, -h, -h}, {h, -h, h}, {h, h, -h}, {1, 0, 0});
  addFlatTri(m, {-h, -h, -h}, {-h, h, -h}, {-h, -h, h}, {-1, 0, 0});
  return m;
}

MeshData plane() {
  MeshData m;
  addQuad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
  // Face +Y whatever order the corners came in.
  for (Vertex& v : m.vertices) {
    v.nx = 0;
    v.ny = 1;
    v.nz = 0;
    v.u = v.px + 0.5f;
    v.v = v.pz + 0.5f;
  }
  // The triangles are added again because addTri winds them by the normals, which have just been
  // set.
  m.indices.clear();
  addTri(m, 0, 1, 2);
  addTri(m, 0, 2, 3);
  return m;
}

MeshData quad() {
  MeshData m;
  addQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
  return m;
}

// Uses the default slice counts, and a capsule of 2:1. A value outside the enum gives a box.
MeshData build(Primitive p) {
  switch (p) {
    case Primitive::Box:
      return box();
    case Primitive::Sphere:
      return sphere();
    case Primitive::Cylinder:
      return cylinder();
    case Primitive::Capsule:
      return capsule();
    case Primitive::Wedge:
      return wedge();
    case Primitive::Plane:
      return plane();
  }
  return box();
}

}  // namespace desktop
