// Draws the glTF models of mesh renderers (engine/model.h): static models instanced by model,
// skinned figures one by one with their joint matrices in the vertex shader (posed from their
// animator and rig layers, engine/model_pose.h). Parts named "Paint" take the renderer's
// material colour and texture; the rest keep the model's colours. Lighting, shadows and fog
// are the scene renderer's, handed over for each pass.
//
// A model that is missing or does not load is not drawn here: add() says so (with one warning
// per model) and the scene renderer draws a magenta box in its place.
#pragma once

#include <map>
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

  const Gpu& gpuFor(const engine::Model& m);
  void fill(Instance& inst, const Mat4& world, const engine::Material* mat);
  void drawStatic(const std::map<StaticKey, std::vector<Instance>>& batches, bool shadow);
  void drawFigures(bool shadow, const ShaderProgram& prog);

  ShaderProgram lit_, litSkinned_, depth_, depthSkinned_;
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
};

}  // namespace desktop
