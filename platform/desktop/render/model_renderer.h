// Draws the glTF models of mesh renderers (engine/model.h): static models instanced by model,
// skinned figures one by one with their joint matrices in the vertex shader (posed from their
// animator and rig layers, engine/model_pose.h). Parts named "Paint" take the renderer's
// material colour and texture; the rest keep the model's colours. Lighting, shadows and fog
// are the scene renderer's, handed over for each pass.
//
// A model that is missing or does not load is not drawn here: add() says so (with one warning
// per model) and the scene renderer draws a magenta box in its place.
//
// Static scenery: an unskinned model whose object has stood still for a couple of seconds is
// baked once into one world-space vertex buffer (its material's colour and settings with it).
// Each frame the indices of the baked models that are seen are gathered into one list, so all
// of them draw in one call per texture, and their shadows in one more. One that moves or
// changes its material is taken out again; one that did so twice after being baked never goes
// back. One not baked is streamed instead: transformed on the CPU each frame into one buffer
// and drawn in one call per texture too. Only the wind canopy (its wave needs the model's own
// coordinates) is drawn instanced. Culling stays per object. Baked and streamed triangles are
// turned to wind the way their normals face, so their back faces are culled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/render/gl_util.h"
#include "platform/desktop/render/mat4.h"
#include "platform/base/math.h"
#include "platform/engine/model_pose.h"

namespace engine {
class MeshRenderer;
struct Material;
struct Model;
}  // namespace engine

namespace desktop {

// What the lit pass needs, as the scene renderer set it up.
struct ModelLighting {
  Mat4 viewProj, lightVP;
  float time = 0;
  int shadowMode = 0;
  float shadowTexel = 0;
  engine::Vec3 sunDir, sunColor, ambSky, ambGround, eye, fogColor;
  float fogStart = 0, fogEnd = 0;
  bool fog = false;
};

class ModelRenderer {
 public:
  static constexpr int kMaxJoints = 64;

  ModelRenderer() = default;
  ~ModelRenderer();
  ModelRenderer(const ModelRenderer&) = delete;
  ModelRenderer& operator=(const ModelRenderer&) = delete;

  bool init(std::string* error);
  void beginFrame();
  // Queues a renderer's model. False when the model does not load.
  bool add(const engine::MeshRenderer& r, const Mat4& world, GLuint texture, bool visible,
           bool caster);
  // Bounds of the renderer's model in its object's space (false: none).
  static bool bounds(const engine::MeshRenderer& r, engine::Vec3* centre, float* radius);

  void drawShadows(const Mat4& lightVP, float time);
  void draw(const ModelLighting& l);

  int drawCalls() const { return drawCalls_; }
  // Models drawn from the baked scenery this frame, and baked in all.
  int bakedDrawn() const { return bakedDrawn_; }
  int bakedCount() const { return bakedCount_; }
  int figures() const { return static_cast<int>(figureCount_); }

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct Instance {
    float model[16];
    float color[4];
    float params[4];   // wave speed, wave height, texture offset u, v
    float params2[4];  // tiling u, v, unlit, has material
  };
  struct StaticKey {
    const engine::Model* model;
    GLuint texture;
    bool mirrored;
    auto operator<=>(const StaticKey&) const = default;
  };
  struct Figure {
    const engine::Model* model;
    GLuint texture;
    bool mirrored, visible, caster;
    Instance inst;
    std::vector<float> joints;  // 16 per joint
  };

  // One baked vertex: world position and normal, texture coordinates, the model's colour, and
  // the material's colour and settings (as the instance attributes would carry them).
  struct BakedVertex {
    float px, py, pz, nx, ny, nz, u, v, r, g, b, paint;
    float color[4], params[4], params2[4];
  };
  struct Record {
    std::weak_ptr<void> alive;
    std::uint64_t stamp = 0;
    int stillFrames = 0;
    int movesAfterBake = 0;
    bool baked = false;
    Instance inst;  // what was baked
    const engine::Model* model = nullptr;
    GLuint texture = 0;
    std::uint32_t firstIndex = 0, indexCount = 0, vertexCount = 0;
  };
  // Frames a model must stand still before it is baked, and moves after which it never is.
  static constexpr int kSettleFrames = 120;
  static constexpr int kMaxMoves = 2;

  const Gpu& gpuFor(const engine::Model& m);
  // Whether `r` is drawn from the baked scenery (queued for this frame when it is).
  bool addBaked(const engine::MeshRenderer& r, const engine::Model& m, const Mat4& world,
                const Instance& inst, GLuint texture, bool mirrored, bool visible, bool caster);
  void bake(Record& rec, const engine::Model& m, const Mat4& world, bool mirrored);
  // The model's vertices in the world, with the instance's material, appended to a buffer.
  static void appendWorld(const engine::Model& m, const Mat4& world, bool mirrored,
                          const Instance& inst, std::vector<BakedVertex>& verts,
                          std::vector<std::uint32_t>& idx);
  void addMoving(const engine::Model& m, const Mat4& world, const Instance& inst, GLuint texture,
                 bool mirrored, bool visible, bool caster);
  void unbake(Record& rec);
  // Drops what was baked for renderers gone, and packs the buffer when half of it is unused.
  void sweepBaked();
  bool ensureBakedGpu();
  void drawBaked(bool shadow);
  void fill(Instance& inst, const Mat4& world, const engine::Material* mat);
  void drawStatic(const std::map<StaticKey, std::vector<Instance>>& batches, bool shadow);
  void drawFigures(bool shadow, const ShaderProgram& prog);

  ShaderProgram lit_, litSkinned_, depth_, depthSkinned_;
  std::string fs_;  // the lit fragment shader, kept for the baked scenery's, built when needed
  std::unordered_map<const engine::Model*, Gpu> gpu_;
  std::set<std::string> warned_;
  GLuint instanceVbo_ = 0;
  bool ready_ = false;
  int drawCalls_ = 0;
  std::map<StaticKey, std::vector<Instance>> opaque_, casters_;
  // This frame's figures are the first figureCount_; the rest keep their memory for later.
  std::vector<Figure> skinned_;
  std::size_t figureCount_ = 0;
  engine::PoseScratch poseScratch_;
  std::vector<engine::Matrix4> nodes_;

  std::unordered_map<const engine::MeshRenderer*, Record> records_;
  std::vector<BakedVertex> bakedVerts_;
  std::vector<std::uint32_t> bakedIdx_;
  std::size_t bakedWaste_ = 0;  // vertices no longer used by any record
  std::size_t gpuVerts_ = 0;    // vertices in the baked buffer on the GPU
  bool bakedDirty_ = false;     // the GPU buffer must be loaded again from the start
  std::map<GLuint, std::vector<std::uint32_t>> bakedVisible_;  // this frame's, by texture
  std::vector<std::uint32_t> bakedCasters_;
  // This frame's static models that move (or have not settled): transformed on the CPU and
  // streamed, so that they too draw in one call.
  std::vector<BakedVertex> movingVerts_;
  std::vector<std::uint32_t> movingIdx_;
  std::map<GLuint, std::vector<std::uint32_t>> movingVisible_;
  std::vector<std::uint32_t> movingCasters_;
  GLuint movingVao_ = 0, movingVbo_ = 0;
  bool movingUploaded_ = false;
  ShaderProgram litBaked_, depthBaked_;
  bool bakedShaders_ = false, bakedShadersFailed_ = false;
  GLuint bakedVao_ = 0, bakedVbo_ = 0, bakedIbo_ = 0;
  std::size_t bakedVboCapacity_ = 0;
  std::uint64_t frame_ = 0;
  int bakedDrawn_ = 0, bakedCount_ = 0;
};

}  // namespace desktop
