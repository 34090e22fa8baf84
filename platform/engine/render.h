// The render model: cameras, mesh renderers and their materials, particle systems and the sun.
// The front end draws from these; headless they answer what the game asks (visibility, far
// plane, material floats).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/codec.h"
#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace engine {

// Materials are named assets from content/assets/materials.json:
//   {"materials": {"Body_Red": {"color": "#c0392b", "shader": "standard",
//                               "texture": "stripes", "floats": {"_WaveSpeed": 1}}}}
struct Material {
  std::string name;
  std::string shader = "standard";
  Color color{1, 1, 1, 1};
  std::string texture;  // procedural texture name, empty for plain colour
  std::map<std::string, float> floats;
  std::map<std::string, Vec2> textureOffsets;

  float GetFloat(const std::string& n) const;
  void SetFloat(const std::string& n, float v) { floats[n] = v; }
  Vec2 GetTextureOffset(const std::string& n) const;
  void SetTextureOffset(const std::string& n, Vec2 v) { textureOffsets[n] = v; }
};

// Shared material by name (loaded once); nullptr with an error when unknown.
Material* findMaterial(const std::string& name, std::string* error);

template <>
struct FieldCodec<Material*> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "material"; }
  static void read(const nlohmann::json& j, Material*& out, RefResolver& r);
  static nlohmann::json write(const Material* m);
};

class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  // Primitive shape drawn by the front end: box, cylinder, sphere, capsule, wedge, plane.
  std::string mesh = "box";
  // A model from content/models/NAME.glb drawn instead of the primitive (empty: the primitive).
  // Its "Paint" parts take this renderer's material; a model that is missing or does not load
  // is drawn as a magenta box (with one warning).
  std::string model;
  Material* sharedMaterial = nullptr;
  bool castShadows = true;
  // The renderer's own copy of its material, made on first request, so that changing it does
  // not change other renderers that share the material.
  Material* material();
  // Replaces the material (and drops any own copy).
  void setMaterial(Material* m);
  Material* currentMaterial() const { return own_ ? own_.get() : sharedMaterial; }
  // Bounding sphere in world space (unit primitive, or the model's bounds, scaled by the
  // object's scale).
  Vec3 boundsCenter() const;
  float boundsRadius() const;
  void describe(nlohmann::json& j) const override;

 private:
  std::unique_ptr<Material> own_;
};

class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  // Per-layer cull distances; 0 means the far plane.
  std::array<float, 32> layerCullDistances{};
  Color backgroundColor{0.53f, 0.75f, 0.95f, 1};
  int depth = 0;
  bool isMain = false;
  float aspect = 16.0f / 9.0f;

  // The main camera: the enabled camera marked main, else the first enabled camera.
  static Camera* main();
  // Distance at which objects of `layer` stop being drawn.
  float cullDistanceFor(int layer) const;
  // Whether a sphere is inside the view frustum and within the layer's distance.
  bool sees(Vec3 center, float radius, int layer) const;
  void describe(nlohmann::json& j) const override;
};

// True when any enabled camera on a shown object sees the renderer.
bool isVisibleToAnyCamera(const MeshRenderer& r);

class ParticleSystem : public Component {
 public:
  static constexpr const char* kTypeName = "ParticleSystem";
  float rateOverTime = 10;    // emission: particles per second
  float speedMultiplier = 1;  // velocity over lifetime
  float startLifetime = 1;
  float startSpeed = 1;
  float startSize = 0.2f;
  Color startColor{1, 1, 1, 1};
  bool looping = true;
  float duration = 1;  // for one-shot bursts
  int burstCount = 0;  // particles emitted at once when it starts
  bool playOnAwake = true;

  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds since it (re)started; -1 when stopped.
  double playTime() const;
  void OnEnable() override;
  void OnDisable() override;
  void describe(nlohmann::json& j) const override;

 private:
  double startedAt_ = -1;
};

class Light : public Component {
 public:
  static constexpr const char* kTypeName = "Light";
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1;
  bool shadows = true;
};

}  // namespace engine
