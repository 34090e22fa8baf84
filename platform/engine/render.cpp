/*
 * Looks up named materials, answers visibility questions for cameras and mesh renderers, and keeps
 * the clock of particle effects. Materials come from one JSON file under the content root, read on
 * the first lookup into a table that findMaterial() searches; scene fields reach the same table
 * through the "material" asset provider. Visibility is decided by testing a renderer's bounding
 * sphere against the enabled cameras until one sees it. A particle system stores just its start
 * time, and its other answers are worked out from that. The static registrars at the end tie
 * members to the keys used in scene files.
 */
#include "platform/engine/render.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/model.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_file.h"

namespace engine {

namespace {
// The map owns the materials; findMaterial() gives out raw pointers into it, which callers must
// not delete.
struct MaterialDb {
  std::map<std::string, std::unique_ptr<Material>> byName;
  std::string loadedFrom;
  std::string loadError;
};
// A function-local static is built on the first call, so it is ready even when another static
// initializer asks for it.
MaterialDb& db() {
  static MaterialDb d;
  return d;
}

// Material entries hold plain values only, but the field codecs ask for a resolver; this one
// refuses object and component references.
struct NoRefs : RefResolver {
  GameObject* object(const std::string&) override { throw FieldError("no references here"); }
  Component* component(const std::string&, const std::string&, bool (*)(Component*)) override {
    throw FieldError("no references here");
  }
  void* asset(const std::string&, const std::string&) override { return nullptr; }
};

// Reads {"materials": {NAME: {...}}}; every bad entry is reported and left out.
void readMaterials(const nlohmann::json& j, const std::string& file,
                   std::map<std::string, std::unique_ptr<Material>>* out,
                   std::vector<SceneError>* errors) {
  if (!j.is_object() || !j.contains("materials") || !j["materials"].is_object()) {
    errors->push_back({file, "", "expected {\"materials\": {NAME: {...}}}"});
    return;
  }
  NoRefs none;
  for (auto it = j["materials"].begin(); it != j["materials"].end(); ++it) {
    const auto& entry = it.value();
    // Filled aside and moved into the output only after all its keys were read, so an entry with
    // one bad key adds nothing.
    auto m = std::make_unique<Material>();
    m->name = it.key();
    // Narrowed to the key being read, so a bad colour is reported at "/materials/Body_Red/color".
    // A bad number inside floats is reported at ".../floats", without its own name.
    std::string at = "/materials/" + it.key();
    try {
      if (!entry.is_object()) throw FieldError("expected an object");
      for (auto k = entry.begin(); k != entry.end(); ++k) {
        const std::string& key = k.key();
        at = "/materials/" + it.key() + "/" + key;
        if (key == "color") {
          FieldCodec<Color>::read(k.value(), m->color, none);
        } else if (key == "shader" || key == "texture") {
          std::string s;
          FieldCodec<std::string>::read(k.value(), s, none);
          (key == "shader" ? m->shader : m->texture) = s;
        } else if (key == "floats") {
          if (!k.value().is_object()) throw FieldError("expected an object of numbers");
          for (auto f = k.value().begin(); f != k.value().end(); ++f) {
            float v = 0;
            FieldCodec<float>::read(f.value(), v, none);
            m->floats[f.key()] = v;
          }
        } else {
          throw FieldError("unknown key (expected color, shader, texture, floats)");
        }
      }
    } catch (const FieldError& e) {
      errors->push_back({file, at, e.what()});
      continue;
    }
    (*out)[m->name] = std::move(m);
  }
}

void loadMaterials() {
  MaterialDb& d = db();
  std::string path = contentRoot() + "/assets/materials.json";
  if (d.loadedFrom == path) return;
  // Set before the file is read, so a missing or broken file is tried once per content root and
  // not again at every lookup.
  d.loadedFrom = path;
  d.loadError.clear();
  nlohmann::json j;
  std::string err;
  if (!parseJsonFile(path, &j, &err)) {
    d.loadError = err;
    return;
  }
  std::vector<SceneError> errors;
  readMaterials(j, path, &d.byName, &errors);
  // All errors go to the log; the first is also kept, so that findMaterial() can add it to its
  // "unknown material" text.
  if (!errors.empty()) {
    d.loadError = errors.front().text();
    for (const auto& e : errors) log::error("materials: " + e.text());
  }
}

// Registers during static initialization, through the constructor of the one global instance.
struct MaterialProvider {
  MaterialProvider() {
    addDataValidator("materials", [](const std::string& file, const nlohmann::json& doc,
                                     std::vector<SceneError>& errors) {
      // Validation reads into a throwaway map, so checking a content folder leaves the live table
      // alone.
      std::map<std::string, std::unique_ptr<Material>> scratch;
      readMaterials(doc, file, &scratch, &errors);
    });
    Assets::setProvider("material", [](const std::string& name, std::string* error) -> void* {
      return findMaterial(name, error);
    });
  }
} gMaterialProvider;
}  // namespace

// A float that was never set reads as 0, and asking for it does not add it to the map.
float Material::GetFloat(const std::string& n) const {
  auto it = floats.find(n);
  return it == floats.end() ? 0.0f : it->second;
}

Vec2 Material::GetTextureOffset(const std::string& n) const {
  auto it = textureOffsets.find(n);
  return it == textureOffsets.end() ? Vec2{} : it->second;
}

Material* findMaterial(const std::string& name, std::string* error) {
  loadMaterials();
  auto it = db().byName.find(name);
  if (it != db().byName.end()) return it->second.get();
  if (error) {
    *error = "unknown material \"" + name + "\"";
    if (!db().loadError.empty()) *error += " (" + db().loadError + ")";
  }
  return nullptr;
}

void FieldCodec<Material*>::read(const nlohmann::json& j, Material*& out, RefResolver& r) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a material name, got " + jsonTypeName(j));
  // The cast back from void* is right because the "material" provider returns what findMaterial()
  // gave it, a Material*.
  out = static_cast<Material*>(r.asset("material", j.get<std::string>()));
}

nlohmann::json FieldCodec<Material*>::write(const Material* m) {
  if (!m) return nullptr;
  return m->name;
}

// --- MeshRenderer ----------------------------------------------------------------------

Material* MeshRenderer::material() {
  // The copy is taken once. From then on currentMaterial() returns it, and assigning
  // sharedMaterial directly has no visible effect until setMaterial() drops the copy.
  if (!own_) {
    own_ = std::make_unique<Material>(sharedMaterial ? *sharedMaterial : Material{});
    if (sharedMaterial) own_->name = sharedMaterial->name + " (Instance)";
  }
  return own_.get();
}

void MeshRenderer::setMaterial(Material* m) {
  own_.reset();
  sharedMaterial = m;
}

namespace {
// Every model the scene's renderers name (hidden ones too: a passenger shown later) is read
// and parsed while the scene loads, not in the frame that first asks for its bounds.
const RegisterSceneWarmUp kLoadModels([](Engine& e) {
  e.forEachOfType<MeshRenderer>(
      [](MeshRenderer* r) {
        if (!r->model.empty()) findModel(r->model);
        return true;
      },
      true);
});

// The model's bounding box (bind pose), or nullptr for primitives and models that do not load.
const Model* boundsModel(const MeshRenderer& r) {
  return r.model.empty() ? nullptr : findModel(r.model);
}
}  // namespace

Vec3 MeshRenderer::boundsCenter() const {
  if (const Model* m = boundsModel(*this))
    return transform().transformPoint((m->boundsMin + m->boundsMax) * 0.5f);
  return transform().position();
}

// Half the diagonal of the scaled box. The absolute values matter because a mirrored object has a
// negative scale, which would otherwise spoil the maximum below.
float MeshRenderer::boundsRadius() const {
  Vec3 s = transform().lossyScale();
  s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  if (const Model* m = boundsModel(*this)) {
    Vec3 half = (m->boundsMax - m->boundsMin) * 0.5f;
    // The largest axis scale is applied to the whole diagonal, which may overestimate but does not
    // cut the box. A 2x2x2 box scaled (1, 3, 1) gives 1.73 * 3 = 5.2.
    float k = std::max({s.x, s.y, s.z});
    // Skinned figures move their limbs outside the bind pose: leave them room.
    return half.length() * k * (m->skinned ? 1.5f : 1.0f);
  }
  // A unit cube at scale (1, 1, 1) gives 0.5 * 1.73 = 0.87, the distance from its centre to a
  // corner.
  return 0.5f * s.length();
}

void MeshRenderer::describe(nlohmann::json& j) const {
  const Material* m = currentMaterial();
  j["material"] = m ? nlohmann::json(m->name) : nlohmann::json(nullptr);
}

// --- Camera ----------------------------------------------------------------------------

Camera* Camera::main() {
  Engine* e = Engine::current();
  if (!e) return nullptr;
  Camera* first = nullptr;
  Camera* main = nullptr;
  e->forEachOfType<Camera>([&](Camera* c) {
    if (!c->isActiveAndEnabled()) return true;
    if (c->isMain) {
      main = c;
      return false;
    }
    // Remembered while the walk goes on, since a later camera may still be the one marked main.
    if (!first) first = c;
    return true;
  });
  return main ? main : first;
}

// A layer distance can only shorten the view: with the far plane at 1000, a setting of 200 gives
// 200, while 1500 or 0 gives 1000. Layer numbers outside 0..31 use the far plane.
float Camera::cullDistanceFor(int layer) const {
  float d = (layer >= 0 && layer < 32) ? layerCullDistances[static_cast<std::size_t>(layer)] : 0;
  return d > 0 ? std::min(d, farClipPlane) : farClipPlane;
}

bool Camera::sees(Vec3 center, float radius, int layer) const {
  // Into view space, with z pointing forward. The camera's scale is left out, so distances stay in
  // world units and can be compared with the radius.
  Vec3 local = transform().rotation().inverse() * (center - transform().position());
  float far = cullDistanceFor(layer);
  if (local.z + radius < nearClipPlane || local.z - radius > far) return false;
  float halfV = fieldOfView * 0.5f * kDeg2Rad;
  // A field of view of 60 degrees gives tanV = 0.577, and an aspect of 16:9 makes tanH = 1.026.
  float tanV = std::tan(halfV), tanH = tanV * aspect;
  // Distance of the sphere centre outside each side plane, in view space.
  auto outside = [&](float lateral, float tanHalf) {
    // The cosine turns the sideways overshoot into the distance to the slanted plane. With x = 12,
    // z = 10 and tanH = 1.026 that is (12 - 10.26) * 0.698 = 1.21, so a sphere of radius 1 is
    // outside and one of radius 2 is not. fabs() covers both opposite planes.
    float cosA = 1.0f / std::sqrt(1 + tanHalf * tanHalf);
    return (std::fabs(lateral) - local.z * tanHalf) * cosA > radius;
  };
  return !outside(local.x, tanH) && !outside(local.y, tanV);
}

void Camera::describe(nlohmann::json& j) const {
  j["fov"] = fieldOfView;
  j["far"] = farClipPlane;
}

bool isVisibleToAnyCamera(const MeshRenderer& r) {
  if (!r.isActiveAndEnabled()) return false;
  Engine* e = Engine::current();
  if (!e) return false;
  bool seen = false;
  e->forEachOfType<Camera>([&](Camera* c) {
    if (c->isActiveAndEnabled() &&
        c->sees(r.boundsCenter(), r.boundsRadius(), r.gameObject().layer()))
      seen = true;
    // Returning false ends the walk at the first camera that sees the renderer.
    return !seen;
  });
  return seen;
}

// --- ParticleSystem --------------------------------------------------------------------

void ParticleSystem::Play() {
  startedAt_ = engine().time().gameTime();
}
// Any negative start time means stopped; isPlaying() and playTime() test for that.
void ParticleSystem::Stop() {
  startedAt_ = -1;
}

bool ParticleSystem::isPlaying() const {
  if (startedAt_ < 0 || !isActiveAndEnabled()) return false;
  if (looping) return true;
  // A particle emitted at the very end of the duration still lives for startLifetime. With the
  // defaults of 1 and 1, a one-shot effect plays for 2 seconds.
  return engine().time().gameTime() - startedAt_ < duration + startLifetime;
}

// Keeps rising after a one-shot effect has run out, because only Stop() resets the start time.
double ParticleSystem::playTime() const {
  return startedAt_ < 0 ? -1 : engine().time().gameTime() - startedAt_;
}

void ParticleSystem::OnEnable() {
  // Showing the object again restarts the effect.
  if (playOnAwake) Play();
}

// With playOnAwake off, an object that is hidden and shown again stays stopped until Play() is
// called.
void ParticleSystem::OnDisable() {
  Stop();
}

void ParticleSystem::describe(nlohmann::json& j) const {
  j["emission_rate"] = rateOverTime;
  j["speed_multiplier"] = speedMultiplier;
  j["playing"] = isPlaying();
}

static TypeRegistrar<MeshRenderer> regMesh("MeshRenderer", [](auto& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("model", &MeshRenderer::model)
      .field("material", &MeshRenderer::sharedMaterial)
      .field("castShadows", &MeshRenderer::castShadows);
});
// aspect and layerCullDistances are not listed, so they are set from code and not through these
// fields.
static TypeRegistrar<Camera> regCamera("Camera", [](auto& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("depth", &Camera::depth)
      .field("isMain", &Camera::isMain);
});
static TypeRegistrar<ParticleSystem> regParticles("ParticleSystem", [](auto& t) {
  t.field("rateOverTime", &ParticleSystem::rateOverTime)
      .field("speedMultiplier", &ParticleSystem::speedMultiplier)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("burstCount", &ParticleSystem::burstCount)
      .field("playOnAwake", &ParticleSystem::playOnAwake);
  t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop);
});
static TypeRegistrar<Light> regLight("Light", [](auto& t) {
  t.field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("shadows", &Light::shadows);
});

}  // namespace engine
