/*
 * Turns the bytes of a binary glTF file into a Model the game can draw, and poses that model from
 * its clips. A lookup by name loads a file once and remembers the result, failures included;
 * parsing checks the header, lets tinygltf read the structure, then converts it with x mirrored
 * and the nodes ordered parents first. Everything after that relies on this order and on the index
 * checks made during conversion. To draw a frame, start from the rest pose, sample or blend clips
 * into it, compute the node transforms, then derive the joint matrices.
 */
#include "platform/engine/model.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include "platform/engine/assets.h"
#include "platform/engine/bounded_file.h"

namespace engine {

// --- Matrix4 ---------------------------------------------------------------------------

Matrix4 Matrix4::trs(Vec3 t, Quat q, Vec3 s) {
  // Expects a unit quaternion. The matrix is stored column by column, so each group of four below
  // is a rotated axis times its own scale, and the translation fills entries 12 to 14. A point is
  // therefore scaled first, then rotated, then moved.
  float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 r;
  r.m = {(1 - 2 * (y * y + z * z)) * s.x,
         (2 * (x * y + z * w)) * s.x,
         (2 * (x * z - y * w)) * s.x,
         0,
         (2 * (x * y - z * w)) * s.y,
         (1 - 2 * (x * x + z * z)) * s.y,
         (2 * (y * z + x * w)) * s.y,
         0,
         (2 * (x * z + y * w)) * s.z,
         (2 * (y * z - x * w)) * s.z,
         (1 - 2 * (x * x + y * y)) * s.z,
         0,
         t.x,
         t.y,
         t.z,
         1};
  return r;
}

// The product applies `o` first and this matrix second, which is why nodeTransforms writes parent
// * local.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      // Column-major indexing: k * 4 + row walks along a row of this matrix while c * 4 + k walks
      // down a column of `o`.
      for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = v;
    }
  return r;
}

// Assumes an affine matrix: the bottom row is not read and there is no division by w.
Vec3 Matrix4::transformPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, as directions such as normals must not move with the origin.
// The result keeps the matrix's scale, so a caller that needs unit length normalises it.
Vec3 Matrix4::transformVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The first clip of that name wins when several share it. The pointer leads into this model's own
// clips, so it lasts only as long as they stay unchanged.
const ModelClip* Model::clip(const std::string& clipName) const {
  for (const auto& c : clips)
    if (c.name == clipName) return &c;
  return nullptr;
}

// Gives the index in the converted, parents-first order, not the node's number in the glTF file;
// -1 when no node has the name.
int Model::node(const std::string& nodeName) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == nodeName) return static_cast<int>(i);
  return -1;
}

namespace {

// Not derived from std::exception, so parseModel needs its own catch for it; there the text
// becomes the caller's error message.
struct ParseError {
  std::string what;
};

[[noreturn]] void fail(const std::string& what) {
  throw ParseError{what};
}

// glTF to game: mirror x.
Vec3 mirror(Vec3 v) {
  return {-v.x, v.y, v.z};
}
// A reflection in x keeps a rotation's x axis part and reverses the turn about y and z. A quarter
// turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). It must agree with the matrix
// version below, or skins and nodes would part ways.
Quat mirror(Quat q) {
  return {q.x, -q.y, -q.z, q.w};
}
Matrix4 mirror(const Matrix4& a) {
  Matrix4 r = a;
  // S * A * S with S = diag(-1, 1, 1, 1): negate row 0 and column 0, except their shared entry.
  for (int c = 0; c < 4; ++c) r.m[c * 4 + 0] = -r.m[c * 4 + 0];
  // Entry 0 lies in both the row and the column, so this second negation gives it back its sign.
  // The translation's x, entry 12, was turned by the first loop only.
  for (int row = 0; row < 4; ++row) r.m[0 * 4 + row] = -r.m[0 * 4 + row];
  return r;
}

// The standard sRGB curve: a straight line near black, a power curve above it. Input is clamped to
// 0..1 first; linear 0.5 comes out as about 0.735.
float linearToSrgb(double c) {
  c = std::clamp(c, 0.0, 1.0);
  double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<float>(s);
}

bool finite(float v) {
  return std::isfinite(v);
}

// The most values (floats) all of a model's accessors may hold together: a hostile file can
// name the same bytes from any number of accessors, so each read is charged against this before
// anything is allocated. The shipped models hold a few tens of thousands.
constexpr std::size_t kMaxModelValues = 4u << 20;
// An accessor without a buffer view is all zeros by the format's rules: no bytes back its count,
// so it is held to this many elements.
constexpr std::size_t kMaxUnbackedElements = 1u << 16;

// The shortest text that reads back to the same float ("7e+34", "1.5", "nan").
std::string numberText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the length has to come from the end pointer it
  // returns.
  return std::string(buf, r.ptr);
}

// Reads an accessor as floats (normalised integers scaled to 0..1, plain integers as they are),
// `comps` per element, checking that every byte it touches lies inside its buffer and that the
// values fit what is left of `budget`, all before allocating.
std::vector<float> readAccessor(const tinygltf::Model& g, int index, int comps, const char* what,
                                std::size_t& budget) {
  if (index < 0 || static_cast<std::size_t>(index) >= g.accessors.size())
    fail(std::string(what) + ": no accessor " + std::to_string(index));
  const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
  // The component count must match exactly, since callers index the result with a fixed step of
  // `comps`.
  int n = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  if (n != comps)
    fail(std::string(what) + ": accessor " + std::to_string(index) + " has " + std::to_string(n) +
         " components, expected " + std::to_string(comps));
  int csize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  if (csize <= 0) fail(std::string(what) + ": unknown component type");
  // An empty accessor gives an empty vector before any buffer is looked at, so callers must cope
  // with no values at all.
  if (a.count == 0) return {};
  auto charge = [&] {
    const auto c = static_cast<std::size_t>(comps);
    // Divides the budget instead of multiplying the count, which could overflow. With the full
    // 4,194,304 values left and 3 components, at most 1,398,101 elements pass.
    if (a.count > budget / c)
      fail(std::string(what) + ": accessor " + std::to_string(index) + " holds " +
           std::to_string(a.count) + " elements, more than the model's " +
           std::to_string(kMaxModelValues) + " values in all allow");
    budget -= a.count * c;
  };
  if (a.bufferView < 0) {  // all zeros by the format's rules (no sparse support)
    if (a.count > kMaxUnbackedElements)
      fail(std::string(what) + ": accessor " + std::to_string(index) + " has no buffer view and " +
           std::to_string(a.count) + " elements (at most " + std::to_string(kMaxUnbackedElements) +
           ")");
    // The charge comes before the allocation, here and in the buffer-backed case below, so a
    // refused count never reserves memory.
    charge();
    return std::vector<float>(a.count * static_cast<std::size_t>(comps), 0.0f);
  }
  if (static_cast<std::size_t>(a.bufferView) >= g.bufferViews.size())
    fail(std::string(what) + ": no buffer view " + std::to_string(a.bufferView));
  const tinygltf::BufferView& v = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= g.buffers.size())
    fail(std::string(what) + ": no buffer " + std::to_string(v.buffer));
  const std::vector<unsigned char>& buf = g.buffers[static_cast<std::size_t>(v.buffer)].data;
  std::size_t elem = static_cast<std::size_t>(csize) * static_cast<std::size_t>(comps);
  // A stride of 0 means the elements are tightly packed. Otherwise it is the distance between
  // element starts, larger when attributes are interleaved.
  std::size_t stride = v.byteStride ? v.byteStride : elem;
  if (stride < elem) fail(std::string(what) + ": stride shorter than an element");
  // The count is checked against the bytes present without multiplying anything out (a count
  // of 2^31 - 1 must not wrap round or allocate first).
  const bool viewFits = v.byteOffset <= buf.size() && v.byteLength <= buf.size() - v.byteOffset;
  const std::size_t room = viewFits && a.byteOffset <= v.byteLength ? v.byteLength - a.byteOffset : 0;
  // The last element needs only its own bytes, not a whole stride. With 40 bytes of room, 12-byte
  // elements and a stride of 16, (40 - 12) / 16 = 1 allows two elements: the second ends at byte
  // 28, a third would end at 44. The `room < elem` test comes first so that the subtraction cannot
  // wrap.
  if (!viewFits || a.byteOffset > v.byteLength || room < elem ||
      a.count - 1 > (room - elem) / stride)
    fail(std::string(what) + ": accessor " + std::to_string(index) + " reaches outside its buffer");
  const std::size_t start = v.byteOffset + a.byteOffset;
  charge();
  std::vector<float> out(a.count * static_cast<std::size_t>(comps), 0.0f);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = buf.data() + start + i * stride;
    for (int c = 0; c < comps; ++c) {
      const unsigned char* q = p + static_cast<std::size_t>(c * csize);
      float f = 0;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          // Copied bytewise, here and in the wider integer cases, because an element may start at
          // an address not aligned for its type.
          std::memcpy(&f, q, 4);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          f = a.normalized ? *q / 255.0f : static_cast<float>(*q);
          break;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
          // Signed normalised values are divided by 127, so -128 would give slightly less than -1;
          // the max holds it at -1. The signed short case does the same with 32767.
          f = a.normalized
                  ? std::max(static_cast<float>(static_cast<signed char>(*q)) / 127.0f, -1.0f)
                  : static_cast<float>(static_cast<signed char>(*q));
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t s;
          std::memcpy(&s, q, 2);
          f = a.normalized ? s / 65535.0f : static_cast<float>(s);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          std::int16_t s;
          std::memcpy(&s, q, 2);
          f = a.normalized ? std::max(static_cast<float>(s) / 32767.0f, -1.0f)
                           : static_cast<float>(s);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          std::uint32_t s;
          std::memcpy(&s, q, 4);
          f = static_cast<float>(s);
          break;
        }
        default:
          fail(std::string(what) + ": unsupported component type");
      }
      // Refusing NaN and infinity here means later code can compare, divide and take minima of
      // these values without checking for them again.
      if (!finite(f)) fail(std::string(what) + ": a value that is not a number");
      out[i * static_cast<std::size_t>(comps) + static_cast<std::size_t>(c)] = f;
    }
  }
  return out;
}

// Gives the indices as stored, counted from the primitive's own first vertex. It does not compare
// them with the vertex count; convert does that.
std::vector<std::uint32_t> readIndices(const tinygltf::Model& g, int index, std::size_t& budget) {
  if (index < 0 || static_cast<std::size_t>(index) >= g.accessors.size())
    fail("indices: no accessor " + std::to_string(index));
  // Unsigned whole numbers only: a signed, float or normalised accessor would hand out negative
  // or fractional vertex numbers.
  {
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
    const int t = a.componentType;
    if ((t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) ||
        a.normalized)
      fail("indices: accessor " + std::to_string(index) +
           " does not hold unsigned whole numbers (unsigned bytes, shorts or ints, not normalised)");
  }
  if (g.accessors[static_cast<std::size_t>(index)].componentType ==
      TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    // Read exactly, not through float (which rounds above 2^24).
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
    // Called for its checks and its charge against the budget; the values themselves are dropped.
    // Once it returns, the buffer view and buffer numbers used below are known to be valid and
    // every read stays inside the buffer.
    std::vector<float> check = readAccessor(g, index, 1, "indices", budget);  // bounds
    if (a.bufferView < 0) return std::vector<std::uint32_t>(check.size(), 0);  // all zeros
    const tinygltf::BufferView& v = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const auto& buf = g.buffers[static_cast<std::size_t>(v.buffer)].data;
    // Must follow the same stride rule as readAccessor, since the bounds were checked with that
    // one.
    std::size_t stride = v.byteStride ? v.byteStride : 4;
    std::vector<std::uint32_t> out(a.count);
    for (std::size_t i = 0; i < a.count; ++i)
      std::memcpy(&out[i], buf.data() + v.byteOffset + a.byteOffset + i * stride, 4);
    return out;
  }
  // Bytes and shorts go up to 65535, which a float holds exactly, so the trip through float loses
  // nothing.
  std::vector<float> f = readAccessor(g, index, 1, "indices", budget);
  std::vector<std::uint32_t> out(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) out[i] = static_cast<std::uint32_t>(f[i]);
  return out;
}

// A node gives its transform either as one matrix or as separate parts. Both end up as
// translation, rotation and scale, because clips replace those parts one by one. A part that the
// node leaves out keeps NodePose's initial value.
NodePose localPose(const tinygltf::Node& n) {
  NodePose p;
  if (n.matrix.size() == 16) {
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
    p.translation = {m[12], m[13], m[14]};
    Vec3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
    // The lengths of the matrix's three axis columns are the scales. They are divided out below to
    // leave a plain rotation, so a length near zero has to be refused first.
    p.scale = {c0.length(), c1.length(), c2.length()};
    if (p.scale.x < 1e-8f || p.scale.y < 1e-8f || p.scale.z < 1e-8f)
      fail("a node matrix without scale");
    c0 = c0 / p.scale.x, c1 = c1 / p.scale.y, c2 = c2 / p.scale.z;
    // Rotation matrix to quaternion.
    float tr = c0.x + c1.y + c2.z;
    Quat q;
    // Each branch computes the quaternion's largest part first and divides by it, which avoids
    // dividing by nearly zero. The identity has trace 3, so s = 4 and w = 1; a half turn about x
    // has trace -1 and takes the next branch, with s = 4 and x = 1.
    if (tr > 0) {
      float s = std::sqrt(tr + 1) * 2;
      q = {(c1.z - c2.y) / s, (c2.x - c0.z) / s, (c0.y - c1.x) / s, 0.25f * s};
    } else if (c0.x > c1.y && c0.x > c2.z) {
      float s = std::sqrt(1 + c0.x - c1.y - c2.z) * 2;
      q = {0.25f * s, (c1.x + c0.y) / s, (c2.x + c0.z) / s, (c1.z - c2.y) / s};
    } else if (c1.y > c2.z) {
      float s = std::sqrt(1 + c1.y - c0.x - c2.z) * 2;
      q = {(c1.x + c0.y) / s, 0.25f * s, (c2.y + c1.z) / s, (c2.x - c0.z) / s};
    } else {
      float s = std::sqrt(1 + c2.z - c0.x - c1.y) * 2;
      q = {(c2.x + c0.z) / s, (c2.y + c1.z) / s, 0.25f * s, (c0.y - c1.x) / s};
    }
    p.rotation = q.normalized();
  } else {
    if (n.translation.size() == 3)
      p.translation = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                       static_cast<float>(n.translation[2])};
    if (n.rotation.size() == 4)
      p.rotation = Quat{static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                        static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])}
                       .normalized();
    if (n.scale.size() == 3)
      p.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                 static_cast<float>(n.scale[2])};
  }
  // Checked after the narrowing, as the file's numbers are doubles and one that is finite there
  // may not fit a float.
  if (!finite(p.translation.x) || !finite(p.translation.y) || !finite(p.translation.z) ||
      !finite(p.rotation.x) || !finite(p.rotation.y) || !finite(p.rotation.z) ||
      !finite(p.rotation.w) || !finite(p.scale.x) || !finite(p.scale.y) || !finite(p.scale.z))
    fail("node \"" + n.name + "\" has a transform that is not a number");
  // The scale is left alone: mirroring an axis does not change how much things stretch along it.
  p.translation = mirror(p.translation);
  p.rotation = mirror(p.rotation);
  return p;
}

// The steps depend on each other: nodes come first, because the skin, the meshes and the clips
// translate their node numbers through `newIndex`, and unskinned meshes need the rest transforms.
// It throws ParseError part way through, so `out` is only usable when it returns.
void convert(const tinygltf::Model& g, Model& out) {
  std::size_t budget = kMaxModelValues;
  // Nodes, parents first: walk from the roots (nodes nobody names as a child).
  std::vector<int> parentOf(g.nodes.size(), -1);
  for (std::size_t i = 0; i < g.nodes.size(); ++i)
    for (int c : g.nodes[i].children) {
      if (c < 0 || static_cast<std::size_t>(c) >= g.nodes.size()) fail("a node's child is missing");
      // Also refuses a child listed twice and a node that is its own child. With at most one
      // parent per node, the walk below can add each node only once and is sure to end.
      if (parentOf[static_cast<std::size_t>(c)] != -1 || static_cast<std::size_t>(c) == i)
        fail("node " + std::to_string(c) + " has two parents");
      parentOf[static_cast<std::size_t>(c)] = static_cast<int>(i);
    }
  std::vector<int> order, newIndex(g.nodes.size(), -1);
  for (std::size_t i = 0; i < g.nodes.size(); ++i)
    if (parentOf[i] == -1) order.push_back(static_cast<int>(i));
  // `order` grows while it is walked, so this must stay an index loop. If node 2 is the root, 0
  // its child and 1 the child of 0, the order becomes 2, 0, 1 and newIndex becomes 1, 2, 0.
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto i = static_cast<std::size_t>(order[k]);
    newIndex[i] = static_cast<int>(k);
    for (int c : g.nodes[i].children) order.push_back(c);
  }
  // Nodes in a loop all have a parent, so no root leads to them and they are missing from the
  // order.
  if (order.size() != g.nodes.size()) fail("the nodes form a loop");
  out.nodes.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const tinygltf::Node& n = g.nodes[static_cast<std::size_t>(order[k])];
    ModelNode& m = out.nodes[k];
    m.name = n.name;
    int p = parentOf[static_cast<std::size_t>(order[k])];
    m.parent = p < 0 ? -1 : newIndex[static_cast<std::size_t>(p)];
    NodePose lp = localPose(n);
    m.translation = lp.translation;
    m.rotation = lp.rotation;
    m.scale = lp.scale;
  }
  std::vector<Matrix4> rest = nodeTransforms(out, restPose(out));

  // One skin (the first a mesh uses).
  int skinIndex = -1;
  for (const auto& n : g.nodes)
    if (n.mesh >= 0 && n.skin >= 0) {
      skinIndex = n.skin;
      break;
    }
  if (skinIndex >= 0) {
    if (static_cast<std::size_t>(skinIndex) >= g.skins.size()) fail("a mesh names a missing skin");
    const tinygltf::Skin& s = g.skins[static_cast<std::size_t>(skinIndex)];
    if (s.joints.empty()) fail("a skin without joints");
    for (int j : s.joints) {
      if (j < 0 || static_cast<std::size_t>(j) >= g.nodes.size()) fail("a skin joint is missing");
      // Joints keep the skin's order, because the vertices name them by position in this list;
      // only the node each one points to is renumbered.
      out.joints.push_back(newIndex[static_cast<std::size_t>(j)]);
    }
    if (s.inverseBindMatrices >= 0) {
      std::vector<float> ibm = readAccessor(g, s.inverseBindMatrices, 16, "inverse bind matrices", budget);
      // Together with the check above this gives exactly one matrix per joint, which jointMatrices
      // relies on when it indexes both lists with the same number.
      if (ibm.size() != s.joints.size() * 16) fail("inverse bind matrices do not match the joints");
      for (std::size_t j = 0; j < s.joints.size(); ++j) {
        Matrix4 m;
        std::copy(ibm.begin() + static_cast<long>(j * 16),
                  ibm.begin() + static_cast<long>(j * 16 + 16), m.m.begin());
        out.inverseBind.push_back(mirror(m));
      }
    } else {
      out.inverseBind.assign(s.joints.size(), Matrix4{});
    }
    out.skinned = true;
  }

  // Meshes.
  for (std::size_t gi = 0; gi < g.nodes.size(); ++gi) {
    const tinygltf::Node& n = g.nodes[gi];
    if (n.mesh < 0) continue;
    if (static_cast<std::size_t>(n.mesh) >= g.meshes.size()) fail("a node names a missing mesh");
    // A mesh bound to a different skin than the chosen one is handled as unskinned.
    bool skinnedHere = out.skinned && n.skin == skinIndex;
    // `rest` is in the new node order while `gi` counts in the file's order, hence the lookup.
    const Matrix4& world = rest[static_cast<std::size_t>(newIndex[gi])];
    for (const tinygltf::Primitive& p : g.meshes[static_cast<std::size_t>(n.mesh)].primitives) {
      // An unset mode counts as triangles. Points, lines, strips and fans are skipped without an
      // error.
      if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) continue;
      auto attr = [&](const char* k) {
        auto it = p.attributes.find(k);
        return it == p.attributes.end() ? -1 : it->second;
      };
      int posIdx = attr("POSITION");
      if (posIdx < 0) fail("a primitive without positions");
      std::vector<float> pos = readAccessor(g, posIdx, 3, "positions", budget);
      std::size_t count = pos.size() / 3;
      std::vector<float> nrm, uv, jnt, wgt;
      if (attr("NORMAL") >= 0) nrm = readAccessor(g, attr("NORMAL"), 3, "normals", budget);
      if (attr("TEXCOORD_0") >= 0)
        uv = readAccessor(g, attr("TEXCOORD_0"), 2, "texture coordinates", budget);
      if (skinnedHere) {
        if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0)
          fail("a skinned primitive without joints");
        jnt = readAccessor(g, attr("JOINTS_0"), 4, "joints", budget);
        wgt = readAccessor(g, attr("WEIGHTS_0"), 4, "weights", budget);
      }
      // Every attribute must cover all vertices, or the loop below would read past its end. An
      // empty normal or texture list is allowed and means a default: normals point up, and the
      // coordinates stay 0.
      if ((!nrm.empty() && nrm.size() != count * 3) || (!uv.empty() && uv.size() != count * 2) ||
          (skinnedHere && (jnt.size() != count * 4 || wgt.size() != count * 4)))
        fail("a primitive's attributes have different counts");
      float cr = 1, cg = 1, cb = 1, paint = 0;
      if (p.material >= 0) {
        if (static_cast<std::size_t>(p.material) >= g.materials.size()) fail("a missing material");
        const tinygltf::Material& m = g.materials[static_cast<std::size_t>(p.material)];
        const auto& f = m.pbrMetallicRoughness.baseColorFactor;
        // glTF stores this factor in linear light, while the vertices carry it sRGB-encoded. A
        // material without the factor leaves the colour white.
        if (f.size() >= 3)
          cr = linearToSrgb(f[0]), cg = linearToSrgb(f[1]), cb = linearToSrgb(f[2]);
        // Accepts "Paint" and names with a dotted suffix such as "Paint.001", but not "Painted".
        if (m.name == "Paint" || m.name.rfind("Paint.", 0) == 0) paint = 1;
      }
      // All primitives share one vertex list, while their indices start from 0 each, so this
      // offset is added to every index below.
      auto base = static_cast<std::uint32_t>(out.vertices.size());
      for (std::size_t i = 0; i < count; ++i) {
        ModelVertex v{};
        Vec3 pp = mirror(Vec3{pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]});
        Vec3 nn =
            nrm.empty() ? Vec3{0, 1, 0} : mirror(Vec3{nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]});
        // Unskinned vertices are fixed in place with the node's rest transform. Skinned ones stay
        // in the skin's bind space, where the joint matrices expect them, and their mesh node's
        // own transform is not applied.
        if (!skinnedHere) {
          pp = world.transformPoint(pp);
          nn = world.transformVector(nn).normalized();
        }
        v.px = pp.x, v.py = pp.y, v.pz = pp.z;
        v.nx = nn.x, v.ny = nn.y, v.nz = nn.z;
        if (!uv.empty()) v.u = uv[i * 2], v.v = uv[i * 2 + 1];
        v.r = cr, v.g = cg, v.b = cb, v.paint = paint;
        if (skinnedHere) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) {
            float j = jnt[i * 4 + static_cast<std::size_t>(k)];
            float w = wgt[i * 4 + static_cast<std::size_t>(k)];
            if (w < 0) fail("a negative joint weight");
            // Compared as floats, never converted first: a joint of 7e34 is no integer.
            if (w > 0 && !(j >= 0 && j < static_cast<float>(out.joints.size()) &&
                           j == std::floor(j)))
              fail("vertex " + std::to_string(i) + " names joint " + numberText(j) +
                   ", not one of the skin's " + std::to_string(out.joints.size()) + " joints");
            // A slot with no weight may hold any joint number, since it has no effect; it is set
            // to 0 so that what is stored is always a valid index.
            v.joints[k] = w > 0 ? j : 0;
            v.weights[k] = w;
            sum += w;
          }
          // Scales the weights to add up to 1: 0.5 and 0.25 become about 0.667 and 0.333. A vertex
          // whose weights are all zero keeps them, which avoids dividing by zero.
          if (sum > 0)
            for (float& w : v.weights) w /= sum;
        }
        out.vertices.push_back(v);
      }
      std::vector<std::uint32_t> idx;
      if (p.indices >= 0) {
        idx = readIndices(g, p.indices, budget);
      } else {
        // Without an index list the vertices are taken three by three in the order they are
        // stored.
        idx.resize(count);
        for (std::size_t i = 0; i < count; ++i) idx[i] = static_cast<std::uint32_t>(i);
      }
      if (idx.size() % 3 != 0) fail("a triangle list whose length is not a multiple of 3");
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        for (int k = 0; k < 3; ++k)
          if (idx[i + static_cast<std::size_t>(k)] >= count) fail("an index past the vertices");
        // The x mirror turns the winding round: put it back.
        out.indices.insert(out.indices.end(),
                           {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
      }
    }
  }
  // Having at least one triangle also proves that there is a vertex, which the next line reads
  // without asking.
  if (out.indices.empty()) fail("no triangles");
  out.boundsMin = out.boundsMax = {out.vertices[0].px, out.vertices[0].py, out.vertices[0].pz};
  for (const auto& v : out.vertices) {
    out.boundsMin = {std::min(out.boundsMin.x, v.px), std::min(out.boundsMin.y, v.py),
                     std::min(out.boundsMin.z, v.pz)};
    out.boundsMax = {std::max(out.boundsMax.x, v.px), std::max(out.boundsMax.y, v.py),
                     std::max(out.boundsMax.z, v.pz)};
  }

  // Clips.
  for (const tinygltf::Animation& a : g.animations) {
    ModelClip c;
    c.name = a.name;
    // One flag per node in the new order, set only for nodes that a stored channel drives, so it
    // lines up with the mask that blendPose takes.
    c.moves.assign(out.nodes.size(), false);
    // Start beyond any sensible time, the wrong way round, so that the first channel replaces
    // both.
    float t0 = 1e30f, t1 = -1e30f;
    for (const tinygltf::AnimationChannel& ch : a.channels) {
      if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= g.nodes.size())
        fail("clip \"" + a.name + "\" animates a missing node");
      if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
        fail("clip \"" + a.name + "\" names a missing sampler");
      ModelChannel mc;
      if (ch.target_path == "translation")
        mc.path = ModelChannel::Path::Translation;
      else if (ch.target_path == "rotation")
        mc.path = ModelChannel::Path::Rotation;
      else if (ch.target_path == "scale")
        mc.path = ModelChannel::Path::Scale;
      else
        continue;  // morph weights: not used
      const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
      mc.node = newIndex[static_cast<std::size_t>(ch.target_node)];
      // Anything other than STEP is played as straight interpolation, cubic splines included: only
      // their key values are kept.
      mc.step = s.interpolation == "STEP";
      bool cubic = s.interpolation == "CUBICSPLINE";
      int comps = mc.path == ModelChannel::Path::Rotation ? 4 : 3;
      mc.times = readAccessor(g, s.input, 1, "clip times", budget);
      std::vector<float> vals = readAccessor(g, s.output, comps, "clip values", budget);
      std::size_t keys = mc.times.size();
      // Skips a channel without keys, so each stored one has at least one, as front(), back() and
      // sampleClip require.
      if (keys == 0) continue;
      // A cubic spline stores three entries per key: in-tangent, value, out-tangent. Two rotation
      // keys therefore need 2 * 4 * 3 = 24 numbers.
      if (vals.size() != keys * static_cast<std::size_t>(comps) * (cubic ? 3 : 1))
        fail("clip \"" + a.name + "\": values do not match its times");
      // sampleClip finds its keys by binary search, which needs ascending times. Equal neighbours
      // are allowed.
      for (std::size_t k = 1; k < keys; ++k)
        if (mc.times[k] < mc.times[k - 1]) fail("clip \"" + a.name + "\": times go backwards");
      for (std::size_t k = 0; k < keys; ++k) {
        // For a cubic rotation, key 1 is at (1 * 3 + 1) * 4 = 16: past the 12 numbers of key 0 and
        // the 4 of its own in-tangent.
        std::size_t at = (cubic ? k * 3 + 1 : k) * static_cast<std::size_t>(comps);
        if (comps == 3) {
          Vec3 v{vals[at], vals[at + 1], vals[at + 2]};
          if (mc.path == ModelChannel::Path::Translation) v = mirror(v);
          mc.values.insert(mc.values.end(), {v.x, v.y, v.z});
        } else {
          Quat q = mirror(Quat{vals[at], vals[at + 1], vals[at + 2], vals[at + 3]}.normalized());
          mc.values.insert(mc.values.end(), {q.x, q.y, q.z, q.w});
        }
      }
      t0 = std::min(t0, mc.times.front());
      t1 = std::max(t1, mc.times.back());
      c.moves[static_cast<std::size_t>(mc.node)] = true;
      c.channels.push_back(std::move(mc));
    }
    // A clip with nothing playable is dropped whole, so looking up its name finds nothing.
    if (c.channels.empty()) continue;
    for (auto& ch : c.channels)
      for (float& t : ch.times) t -= t0;
    c.duration = std::max(0.0f, t1 - t0);
    out.clips.push_back(std::move(c));
  }
}

// The name becomes part of a file path, so leaving out dots and slashes keeps it a plain file name
// inside the models folder.
bool validName(const std::string& n) {
  if (n.empty() || n.size() > 100) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// Must report success although it stores nothing, since a false would make tinygltf reject the
// whole model.
bool ignoreImages(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                  const unsigned char*, int, void*) {
  return true;  // models carry colours, not pictures
}

// A model is one .glb: its buffers and pictures never come from other files (a hostile uri could
// name /dev/zero, a FIFO or anything readable).
// Says yes, so that the read below is asked and refuses with the reason.
bool anyFileExists(const std::string&, void*) {
  return true;
}
std::string keepPath(const std::string& path, void*) {
  return path;
}
bool noFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err = "\"" + path + "\" is another file; a model's data must be inside its .glb";
  return false;
}
bool noFileWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "models are never written";
  return false;
}

}  // namespace

// Builds the result in a local model and moves it over at the end, so on failure `*out` is left as
// it was. `error` may be null.
bool parseModel(const std::uint8_t* data, std::size_t size, Model* out, std::string* error) {
  auto setError = [&](const std::string& e) {
    if (error) *error = e;
    return false;
  };
  // 20 bytes are the 12-byte file header and the 8-byte header of the first chunk. The length
  // check also has to precede the reads at offsets 0 and 8.
  if (!data || size < 20)
    return setError("too short for a glTF binary (" + std::to_string(size) + " bytes)");
  if (std::memcmp(data, "glTF", 4) != 0) return setError("not a glTF binary (no \"glTF\" header)");
  // The loader takes the length as an unsigned int, so a larger size would be cut short in the
  // cast below.
  if (size > UINT_MAX) return setError("too large");
  std::uint32_t declared;
  std::memcpy(&declared, data + 8, 4);
  if (declared != size)
    return setError("the header says " + std::to_string(declared) + " bytes, the file has " +
                    std::to_string(size) + " (truncated?)");
  if (size > kMaxModelFileBytes)
    return setError("larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
  // Whatever goes wrong, out of memory included, is this file's error, never the game's end.
  try {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(ignoreImages, nullptr);
    loader.SetFsCallbacks({anyFileExists, keepPath, noFileRead, noFileWrite, nullptr});
    tinygltf::Model g;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&g, &err, &warn, data, static_cast<unsigned int>(size))) {
      while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
      return setError(err.empty() ? "unreadable glTF" : err);
    }
    Model m;
    convert(g, m);
    *out = std::move(m);
    return true;
  } catch (const ParseError& e) {
    return setError(e.what);
  } catch (const std::bad_alloc&) {
    return setError("it asks for more memory than there is (a count or size far past its bytes?)");
  } catch (const std::exception& e) {
    return setError(std::string("unreadable: ") + e.what());
  } catch (...) {
    return setError("unreadable glTF");
  }
}

// Adds to parseModel the reading, capped at the largest model size, and the path in front of each
// message. A missing file gets its own wording.
bool loadModelFile(const std::string& path, Model* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string e;
  switch (readRegularFile(path, kMaxModelFileBytes, &bytes, &e)) {
    case FileRead::Ok:
      break;
    case FileRead::Missing:
      if (error) *error = path + ": no such model file";
      return false;
    default:
      if (error) *error = path + ": " + e;
      return false;
  }
  if (!parseModel(bytes.data(), bytes.size(), out, &e)) {
    if (error) *error = path + ": " + e;
    return false;
  }
  // Has to follow the parse, which replaces the whole model and would wipe a path set earlier.
  out->file = path;
  return true;
}

std::string modelPath(const std::string& name) {
  return contentRoot() + "/models/" + name + ".glb";
}

namespace {
std::uint64_t gModelFilesRead = 0;
}  // namespace

std::uint64_t modelFilesRead() {
  return gModelFilesRead;
}

// Returns a pointer that stays valid for the rest of the run: entries are never removed from
// `cache`, and a std::map does not move its elements when others are added. Null means that the
// model could not be had, with the reason in `error`.
const Model* findModel(const std::string& name, std::string* error) {
  struct Entry {
    std::unique_ptr<Model> model;
    std::string error;
  };
  static std::map<std::string, Entry> cache;
  // Asked every frame (visibility bounds): a name already looked up under the same content
  // root is answered without building its path.
  static std::map<std::string, const Entry*, std::less<>> byName;
  static std::string byNameRoot;
  if (byNameRoot != contentRoot()) {
    // Only the short names depend on the root. `cache` is keyed by full path, so models from an
    // earlier root stay loaded and are found again if it comes back.
    byName.clear();
    byNameRoot = contentRoot();
  }
  if (auto known = byName.find(name); known != byName.end()) {
    if (!known->second->model && error) *error = known->second->error;
    return known->second->model.get();
  }
  // A refused name is stored in neither map, so it is checked again at each call.
  if (!validName(name)) {
    if (error) *error = "model \"" + name + "\": a model name is letters, digits, _ and - only";
    return nullptr;
  }
  std::string path = modelPath(name);
  auto it = cache.find(path);
  if (it == cache.end()) {
    Entry e;
    auto m = std::make_unique<Model>();
    // Counts attempts, so a missing or broken file adds one as well.
    ++gModelFilesRead;
    if (loadModelFile(path, m.get(), &e.error)) {
      m->name = name;
      e.model = std::move(m);
    }
    // Stored whether or not the load worked. A failed file is thus not read again; its saved error
    // is handed out instead.
    it = cache.emplace(path, std::move(e)).first;
  }
  byName.emplace(name, &it->second);
  if (!it->second.model && error) *error = it->second.error;
  return it->second.model.get();
}

// --- Posing ------------------------------------------------------------------------------

Pose restPose(const Model& m) {
  Pose p(m.nodes.size());
  for (std::size_t i = 0; i < m.nodes.size(); ++i)
    p[i] = {m.nodes[i].translation, m.nodes[i].rotation, m.nodes[i].scale};
  return p;
}

namespace {
Quat nlerp(Quat a, Quat b, float t) {
  // q and -q are the same rotation, so one is flipped if needed to blend along the shorter way
  // round.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  // A straight mix of two unit quaternions is too short: halfway between rotations 90 degrees
  // apart it has length 0.92. Normalising makes it a rotation again.
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t}
      .normalized();
}
}  // namespace

// Overwrites only the parts that the clip has channels for; the rest of `pose` stays as the caller
// left it, so clips can be layered. A pose of the wrong size is first reset to the rest pose.
void sampleClip(const Model& m, const ModelClip& c, float time, bool loop, Pose& pose) {
  if (pose.size() != m.nodes.size()) pose = restPose(m);
  float t = time;
  // A negative or non-finite time plays as the start of the clip.
  if (!std::isfinite(t) || t < 0) t = 0;
  // With a duration of 2, time 5 becomes 1 when looping and 2 when not. A looping clip at exactly
  // 2 is back at 0.
  if (c.duration > 0) t = loop ? std::fmod(t, c.duration) : std::min(t, c.duration);
  for (const ModelChannel& ch : c.channels) {
    const std::size_t keys = ch.times.size();
    // k1 is the first key later than t and k0 the one before it. For keys at 0, 1, 2 and t = 1.5
    // that gives k1 = 2, k0 = 1 and f = 0.5. Before the first key or from the last one on, both
    // end up the same and that key's value is held.
    std::size_t k1 = static_cast<std::size_t>(
        std::upper_bound(ch.times.begin(), ch.times.end(), t) - ch.times.begin());
    std::size_t k0 = k1 == 0 ? 0 : k1 - 1;
    if (k1 >= keys) k1 = keys - 1;
    float f = 0;
    // A stepped channel keeps f at 0 and so holds the earlier key until the next one is reached.
    if (k1 != k0 && !ch.step) {
      float span = ch.times[k1] - ch.times[k0];
      f = span > 0 ? std::clamp((t - ch.times[k0]) / span, 0.0f, 1.0f) : 0;
    }
    NodePose& np = pose[static_cast<std::size_t>(ch.node)];
    if (ch.path == ModelChannel::Path::Rotation) {
      const float* a = &ch.values[k0 * 4];
      const float* b = &ch.values[k1 * 4];
      np.rotation = nlerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, f);
    } else {
      const float* a = &ch.values[k0 * 3];
      const float* b = &ch.values[k1 * 3];
      Vec3 v = lerp(Vec3{a[0], a[1], a[2]}, Vec3{b[0], b[1], b[2]}, f);
      if (ch.path == ModelChannel::Path::Translation)
        np.translation = v;
      else
        np.scale = v;
    }
  }
}

// Weight 0 keeps `pose`, 1 takes `other`; a weight that is not finite counts as 0. Nodes whose
// mask entry is false are left alone, while nodes past the mask's end are blended. If the poses
// differ in size, only the nodes both have are touched.
void blendPose(Pose& pose, const Pose& other, float w, const std::vector<bool>* mask) {
  w = std::clamp(std::isfinite(w) ? w : 0.0f, 0.0f, 1.0f);
  std::size_t n = std::min(pose.size(), other.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (mask && i < mask->size() && !(*mask)[i]) continue;
    pose[i].translation = lerp(pose[i].translation, other[i].translation, w);
    pose[i].rotation = nlerp(pose[i].rotation, other[i].rotation, w);
    pose[i].scale = lerp(pose[i].scale, other[i].scale, w);
  }
}

// Works in a single pass because convert puts parents before children, so the parent's matrix is
// already final when a child needs it. The caller's vector is reused, which saves an allocation
// when it is kept between frames.
void nodeTransforms(const Model& m, const Pose& pose, std::vector<Matrix4>& world) {
  world.resize(m.nodes.size());
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    // A pose shorter than the node list is allowed; the nodes past its end get a default NodePose.
    const NodePose& p = i < pose.size() ? pose[i] : NodePose{};
    Matrix4 local = Matrix4::trs(p.translation, p.rotation, p.scale);
    int parent = m.nodes[i].parent;
    world[i] = parent >= 0 ? world[static_cast<std::size_t>(parent)] * local : local;
  }
}

std::vector<Matrix4> nodeTransforms(const Model& m, const Pose& pose) {
  std::vector<Matrix4> world;
  nodeTransforms(m, pose, world);
  return world;
}

// `nodeWorld` must come from nodeTransforms for the same model, with one matrix per node. Each
// product first takes a bind-space vertex into the joint's own space, then out to where the joint
// is now. A model without a skin gives an empty list.
std::vector<Matrix4> jointMatrices(const Model& m, const std::vector<Matrix4>& nodeWorld) {
  std::vector<Matrix4> out(m.joints.size());
  for (std::size_t j = 0; j < m.joints.size(); ++j)
    out[j] = nodeWorld[static_cast<std::size_t>(m.joints[j])] * m.inverseBind[j];
  return out;
}

}  // namespace engine
