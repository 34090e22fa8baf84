// 3D models: glTF binary files (content/models/NAME.glb) read with tinygltf into plain arrays
// the front end uploads, and the skeletons and clips of skinned models, posed here so that
// headless runs and tests know where every bone is without a GPU.
//
// Coordinates: glTF is right-handed; the game is left-handed (+X right, +Y up, +Z forward).
// Loading mirrors x (positions, normals, joint transforms, bind matrices) and turns the
// triangles back so that they face outwards, so a model authored facing +Z faces +Z here.
//
// Materials: every primitive keeps its glTF material's base colour (turned to the game's sRGB
// colours), except those whose material is named "Paint", which take the colour of the game
// material on the renderer that draws the model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace engine {

// Column-major 4x4 affine matrix (the layout GL takes).
struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Matrix4 trs(Vec3 t, Quat r, Vec3 s);
  Matrix4 operator*(const Matrix4& o) const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 transformVector(Vec3 v) const;
  Vec3 translation() const { return {m[12], m[13], m[14]}; }
};

struct ModelVertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
  float r, g, b;
  float paint;  // 1: coloured by the renderer's material; 0: by r, g, b
  float joints[4];
  float weights[4];
};

struct ModelNode {
  std::string name;
  int parent = -1;  // parents come before their children
  Vec3 translation;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

// One animated property of one node.
struct ModelChannel {
  enum class Path { Translation, Rotation, Scale };
  int node = -1;
  Path path = Path::Rotation;
  bool step = false;          // no interpolation between keys
  std::vector<float> times;   // seconds from the clip's start, ascending
  std::vector<float> values;  // 3 (translation, scale) or 4 (rotation x, y, z, w) per key
};

struct ModelClip {
  std::string name;
  float duration = 0;
  std::vector<ModelChannel> channels;
  // Whether the clip animates a node (layers blend only the nodes their clip moves).
  std::vector<bool> moves;  // by node
};

struct Model {
  std::string name;
  std::string file;
  // Static models: every primitive in model space, node transforms applied. Skinned models: the
  // bind pose; joints index `joints`.
  std::vector<ModelVertex> vertices;
  std::vector<std::uint32_t> indices;
  bool skinned = false;
  std::vector<ModelNode> nodes;
  std::vector<int> joints;              // skin joint -> node
  std::vector<Matrix4> inverseBind;     // by skin joint
  std::vector<ModelClip> clips;
  Vec3 boundsMin, boundsMax;            // of the vertices as loaded (the bind pose)

  const ModelClip* clip(const std::string& clipName) const;
  int node(const std::string& nodeName) const;
};

// Parses a .glb held in memory. False with `error` (what is wrong, without the file name) for
// anything that is not a complete, consistent glTF binary: bad header, truncated chunks, an
// accessor reaching outside its buffer, a joint index outside the skin, no triangles...
bool parseModel(const std::uint8_t* data, std::size_t size, Model* out, std::string* error);

// A model file past this size is refused unread (the shipped ones are under 150 KB).
inline constexpr std::size_t kMaxModelFileBytes = 8u << 20;
// Reads and parses a file; the error names the file. Regular files only: a FIFO, a device or a
// link to one is refused without blocking or reading it.
bool loadModelFile(const std::string& path, Model* out, std::string* error);

// content/models/NAME.glb under the content root, loaded once per file; nullptr with `error`
// when it is missing or does not parse (and again on every call: failures are remembered too).
const Model* findModel(const std::string& name, std::string* error = nullptr);
// How many model files findModel has read so far in this process (each file once).
std::uint64_t modelFilesRead();
std::string modelPath(const std::string& name);

// --- Posing ------------------------------------------------------------------------------

struct NodePose {
  Vec3 translation;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};
using Pose = std::vector<NodePose>;  // by node

Pose restPose(const Model& m);
// Samples a clip at `time` (wrapped into the clip when `loop`) over `pose`; nodes the clip does
// not move keep what `pose` holds.
void sampleClip(const Model& m, const ModelClip& c, float time, bool loop, Pose& pose);
// pose = pose + (other - pose) * w, per node; `mask` (by node, may be empty for all) limits it.
void blendPose(Pose& pose, const Pose& other, float w, const std::vector<bool>* mask = nullptr);
// Model-space transform of every node.
std::vector<Matrix4> nodeTransforms(const Model& m, const Pose& pose);
// The same into `out` (its memory reused).
void nodeTransforms(const Model& m, const Pose& pose, std::vector<Matrix4>& out);
// Skinning matrices (node transform times inverse bind) by skin joint.
std::vector<Matrix4> jointMatrices(const Model& m, const std::vector<Matrix4>& nodeWorld);

}  // namespace engine
