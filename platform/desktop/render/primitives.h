// The primitive meshes a MeshRenderer names, built on the CPU.
//
// Every primitive fits the unit cube [-0.5, 0.5]^3 at scale 1 (matching the engine's bounding
// sphere of 0.5 x |scale|), so a prefab's scale is the object's size in metres:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 1, along Y
//   capsule   diameter 1, height 1, along Y; the caps stay round under a taller Y scale (see
//             capsule() below)
//   wedge     a ramp: full floor, full back face at -Z, sloping down to the floor's +Z edge
//   plane     1 x 1 in XZ at y = 0, facing +Y
// Texture coordinates run 0..1 over each face (per metre of the unit shape).
#pragma once

#include <string_view>
#include <vector>

namespace desktop {

struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<unsigned> indices;  // triangles, counter-clockwise seen from outside
};

enum class Primitive { Box, Sphere, Cylinder, Capsule, Wedge, Plane };

// nullopt-like: false when the name is not one of the six.
bool primitiveFromName(std::string_view name, Primitive* out);

MeshData box();
MeshData sphere(int slices = 24, int stacks = 16);
MeshData cylinder(int slices = 24);
// `heightOverWidth` is the object's Y scale over its larger horizontal scale; the caps are
// squashed in unit space by its inverse so that, once scaled, they are half-spheres.
MeshData capsule(float heightOverWidth = 2.0f, int slices = 20, int capStacks = 6);
MeshData wedge();
MeshData plane();

MeshData build(Primitive p);

// A camera-facing quad of side 1 centred on the origin (particles, billboards).
MeshData quad();

}  // namespace desktop
