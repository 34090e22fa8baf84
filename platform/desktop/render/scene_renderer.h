// Draws the 3D world of the engine's scene as its main camera sees it: primitive meshes with
// their materials (colour, procedural texture, "_MainTex" offset, the "_WaveSpeed"/"_WaveHeight"
// canopy wave), a directional sun with hard shadows when the quality setting asks, fog, and the
// particle systems.
//
// What the camera says is honoured: its field of view, near and far planes (a far plane of 1
// draws no world, only the background colour), background colour and per-layer cull distances.
// With fog on, what lies wholly beyond the fog's end (where it would be the sky's colour over the
// sky) is left out.
//
// Material conventions the renderer reads besides the colour and texture:
//   shader "unlit"           no lighting or shadow (lamps, brake lights, UI-like signs)
//   floats "_TileX"/"_TileY" texture repeats over a face (default 1)
//   a colour alpha below 1    drawn blended after the opaque world, farthest first
//
// Needs a current OpenGL 3.3 core context for init() and every draw.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/render/gl_util.h"
#include "platform/desktop/render/mat4.h"
#include "platform/desktop/render/model_renderer.h"
#include "platform/desktop/render/particles.h"
#include "platform/base/math.h"

namespace engine {
class Camera;
class Engine;
class GameObject;
struct Material;
}  // namespace engine

namespace desktop {

struct RenderSettings {
  bool fog = true;
  float fogStart = 70;  // metres from the eye
  float fogEnd = 380;
  int shadowMapSize = 2048;
  float shadowRadius = 45;  // half-size of the shadowed square round the view
  engine::Color ambientSky{0.50f, 0.55f, 0.65f, 1};
  engine::Color ambientGround{0.32f, 0.30f, 0.28f, 1};
  // The sky behind the world: the camera's background colour at the horizon (the colour the
  // fog melts into, so the two meet without a seam), deepening overhead to that colour times
  // `skyZenith` (a black background stays black), with the sun's disc and glow where the
  // light comes from. Off, the sky is the background colour.
  bool sky = true;
  engine::Color skyZenith{0.55f, 0.68f, 0.93f, 1};
  float sunDiscDegrees = 1.6f;  // the disc's radius as seen
};

struct FrameStats {
  int drawCalls = 0;
  int instances = 0;      // meshes drawn in the main pass
  int culled = 0;         // meshes left out (outside the view or beyond their layer's distance)
  int shadowCasters = 0;  // meshes drawn into the shadow map
  int particles = 0;
  int bakedModels = 0;    // static models drawn from the baked scenery
  bool shadows = false;
};

// What the last drawn view was (for the minimap and tests).
struct ViewInfo {
  bool valid = false;
  Mat4 view, projection;
  engine::Vec3 eye;
  float farClip = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles the shaders and builds the meshes; false with `error` when the context cannot.
  bool init(std::string* error);

  // Simulates the particle systems by `dt` seconds of game time.
  void updateParticles(engine::Engine& engine, float dt);

  // Clears the bound framebuffer's viewport (0, 0, width, height) to the camera's background
  // and draws the world into it. With no camera it clears to a dark grey.
  void drawWorld(engine::Engine& engine, int width, int height);

  RenderSettings& settings() { return settings_; }
  const FrameStats& stats() const { return stats_; }
  const ViewInfo& lastView() const { return view_; }
  ParticleField& particles() { return particles_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
  };
  struct Instance {
    float model[16];
    float color[4];
    float params[4];   // wave speed, wave height, texture offset u, v
    float params2[4];  // tiling u, v, unlit, unused
  };
  struct BatchKey {
    int mesh;
    GLuint texture;
    bool mirrored;
    auto operator<=>(const BatchKey&) const = default;
  };
  struct Transparent {
    BatchKey key;
    Instance inst;
    float distance;
  };

  void walk(const engine::GameObject& obj, const Mat4& parent, const engine::Camera& cam);
  int meshFor(const std::string& name, const engine::Vec3& scale);
  GpuMesh upload(const struct MeshData& data);
  GLuint textureFor(const std::string& name);
  void fillInstance(Instance& inst, const Mat4& world, const engine::Material* m);
  void setInstanceAttributes(std::size_t byteOffset);
  void drawBatches(const std::map<BatchKey, std::vector<Instance>>& batches, bool shadowPass);
  void drawSky(engine::Quat rot, const engine::Camera& cam, engine::Color horizon);
  void drawParticles(const Mat4& viewProj, engine::Vec3 right, engine::Vec3 up, engine::Vec3 eye,
                     engine::Color fog, float fogStart, float fogEnd);
  bool setupShadows(engine::Engine& engine, engine::Vec3 eye, engine::Vec3 forward, Mat4* lightVP);

  RenderSettings settings_;
  FrameStats stats_;
  ViewInfo view_;
  ParticleField particles_;
  ModelRenderer models_;

  ShaderProgram lit_, depth_, particle_, sky_;
  GLuint skyVao_ = 0;
  std::unordered_map<int, GpuMesh> meshes_;
  std::map<std::string, GLuint> textures_;
  std::set<std::string> warned_;
  GLuint instanceVbo_ = 0;
  GLuint particleVao_ = 0, particleQuadVbo_ = 0, particleVbo_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  bool ready_ = false;

  // Per-frame scratch, kept to reuse its memory.
  std::map<BatchKey, std::vector<Instance>> opaque_, casters_;
  std::vector<Transparent> transparent_;
  std::map<BatchKey, std::vector<Instance>> transparentBatch_;
  std::vector<float> particleData_;
  engine::Vec3 sunDir_{-0.35f, -0.85f, 0.4f};
  engine::Color sunColor_{1, 0.96f, 0.9f, 1};
  bool sunShadows_ = true;
  bool haveSun_ = false;
  engine::Vec3 eye_{};
  engine::Vec3 shadowCentre_{};
  float shadowReach_ = 0;
  float fogCullDistance_ = 0;  // objects wholly beyond it are hidden by the fog
};

}  // namespace desktop
