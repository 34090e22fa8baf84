/*
 * Draws a frame of the scene with OpenGL: the shadow map, solid primitives, glTF models, the sky,
 * see-through primitives, then particles. drawWorld() works out camera, fog and sun, and walk()
 * goes down the object tree, culls, and sorts what is left into lists that drawBatches() draws
 * instanced from one shared buffer. Meshes and textures are made on first use and cached until the
 * renderer is destroyed. Until init() has set the renderer up, drawWorld() draws nothing. The
 * passes share GL state, so their order matters and each puts back what the next relies on.
 * Particles advance in updateParticles(), not while drawing.
 */
#include "platform/desktop/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/desktop/render/lighting_glsl.h"
#include "platform/desktop/render/primitives.h"
#include "platform/desktop/render/textures.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/render.h"

namespace desktop {

using engine::Color;
using engine::Quat;
using engine::Vec3;

namespace {

// Keys into meshes_. A capsule's key is the base plus four times its height-to-width ratio, 104 to
// 132 after meshFor()'s clamp, so it never meets the fixed keys 0 to 4.
constexpr int kMeshBox = 0, kMeshSphere = 1, kMeshCylinder = 2, kMeshWedge = 3, kMeshPlane = 4,
              kMeshCapsuleBase = 100;

// Locations 3 to 9 are the Instance fields as setInstanceAttributes() points them; change both
// together. The ripple is added after the model matrix, so its height does not grow with the
// object's scale, while its phase comes from the mesh's own coordinates. Normals go through the
// inverse transpose to stay perpendicular to the surface under uneven scale; the ripple does not
// bend them.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
layout(location = 9) in vec4 iParams2;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform float uTime;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vLightPos;
flat out float vUnlit;
void main() {
  mat4 M = mat4(iM0, iM1, iM2, iM3);
  vec4 w = M * vec4(aPos, 1.0);
  // The wind canopy: a travelling ripple across the cloth, in metres.
  if (iParams.y != 0.0)
    w.y += sin(uTime * iParams.x + (aPos.x * 1.3 + aPos.z * 2.1) * 6.2831853) * iParams.y;
  vNormal = transpose(inverse(mat3(M))) * aNormal;
  vUV = aUV * iParams2.xy + iParams.zw;
  vColor = iColor;
  vWorld = w.xyz;
  vLightPos = uLightVP * w;
  vUnlit = iParams2.z;
  gl_Position = uViewProj * w;
}
)";

// The lit pass's own part; the lighting and fog come from lighting_glsl.h in between.
const char* kLitFsHead = R"(#version 330 core
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vLightPos;
flat in float vUnlit;
uniform sampler2D uTex;
out vec4 frag;
)";
// Must come last in the joined source, since it calls shade() from the lighting code. shade()
// wants the normal on the eye's side, hence the flip for back faces; which side counts as front is
// set by glFrontFace() in drawBatches(). Alpha passes through untouched for the blended pass.
const char* kLitFsMain = R"(
void main() {
  vec4 base = vColor * texture(uTex, vUV);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  frag = vec4(shade(base.rgb, n, vUnlit >= 0.5, vWorld, vLightPos), base.a);
}
)";

// Repeats the ripple of the lit vertex shader exactly, so that a waving cloth and its shadow move
// together; a change to one formula belongs in the other. The attribute locations are the lit
// shader's with gaps, which lets both passes use the same vertex arrays.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
uniform float uTime;
void main() {
  vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  if (iParams.y != 0.0)
    w.y += sin(uTime * iParams.x + (aPos.x * 1.3 + aPos.z * 2.1) * 6.2831853) * iParams.y;
  gl_Position = uViewProj * w;
}
)";

// Nothing to write: the shadow framebuffer has no colour attachment, and the depth is stored
// without the shader's help.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 w = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
  vUV = aCorner + 0.5;
  vColor = iColor;
  vWorld = w;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Particles take the fog but no sun or shadow, so only the fog code is pasted between this part
// and the main function.
const char* kParticleFsHead = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
out vec4 frag;
)";
// The discard limit is the same 0.002 below which drawParticles() leaves a particle out
// altogether.
const char* kParticleFsMain = R"(
void main() {
  float r = length(vUV - 0.5);
  float a = vColor.a * smoothstep(0.5, 0.3, r);
  if (a <= 0.002) discard;
  frag = vec4(applyFog(vColor.rgb, vWorld), a);
}
)";

// Guards against dividing by a length near zero: such a vector, for example a direction taken
// through a zero scale, gives the fallback, which is returned as it is and so must already have
// length 1.
Vec3 safeNormal(Vec3 v, Vec3 fallback) {
  float l = v.length();
  return l > 1e-6f ? v / l : fallback;
}

// The sign tells whether a world matrix mirrors: a scale of (-1, 1, 1) gives -1 and turns the
// triangles' winding round, while (-1, -1, 1) gives +1 and is just a rotation.
float determinant3(const Mat4& m) {
  Vec3 a = m.column(0), b = m.column(1), c = m.column(2);
  return dot(a, cross(b, c));
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}


// The sky: one triangle over the whole screen at the far plane, drawn after the opaque world
// so that only the pixels the world left empty run it. The view ray comes from the camera's
// axes, each scaled to the edge of the view.
const char* kSkyVs = R"(#version 330 core
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
out vec3 vRay;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vRay = uForward + p.x * uRight + p.y * uUp;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The glow and the disc fade with the brightest channel of the horizon colour: from 0.25 up they
// are at full strength (4 x 0.25 = 1), at 0.1 they have 0.4 of it, and over a black background
// there is no sun at all. The disc's edge is compared as a cosine, so uSunCos is the cosine of its
// angular radius.
const char* kSkyFs = R"(#version 330 core
in vec3 vRay;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunCos;
out vec4 frag;
void main() {
  vec3 r = normalize(vRay);
  float h = r.y;
  // Overhead the zenith's blue; towards the horizon the background colour, the fog's; below it
  // a little deeper haze (seen only where the ground does not reach). The sun glows only over a
  // lit sky.
  vec3 c = mix(uHorizon, uZenith, smoothstep(0.0, 0.55, h));
  c = mix(c, uHorizon * 0.94, smoothstep(0.0, -0.25, h));
  float s = max(dot(r, uToSun), 0.0);
  float lit = min(1.0, 4.0 * max(max(uHorizon.r, uHorizon.g), uHorizon.b));
  c += lit * uSunColor * (0.45 * pow(s, 220.0) + 0.12 * pow(s, 10.0));
  float disc = lit * smoothstep(uSunCos - 0.00025, uSunCos + 0.00005, s);
  c = mix(c, vec3(1.0, 0.98, 0.90), disc);
  frag = vec4(min(c, vec3(1.0)), 1.0);
}
)";
}  // namespace

SceneRenderer::SceneRenderer() = default;

// Needs the GL context still current. If init() never got as far as setting ready_, no GL call is
// made here.
SceneRenderer::~SceneRenderer() {
  if (!ready_) return;
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // Names that resolved to nothing share the id of the plain white texture, so that id can come up
  // several times; glDeleteTextures ignores ids that no longer exist.
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &particleQuadVbo_);
  glDeleteBuffers(1, &particleVbo_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

// Compiles the programs, then makes the buffers the passes share. The order of the pasted pieces
// is fixed: the head carries the version line, which GLSL wants first, and the lighting code calls
// applyFog(), so the fog comes before it. On failure it returns false, with the reason in `error`.
bool SceneRenderer::init(std::string* error) {
  const std::string litFs = std::string(kLitFsHead) + kFogGlsl + kLightingGlsl + kLitFsMain;
  const std::string particleFs = std::string(kParticleFsHead) + kFogGlsl + kParticleFsMain;
  if (!lit_.build("lit shader", kLitVs, litFs.c_str(), error)) return false;
  if (!depth_.build("shadow shader", kDepthVs, kDepthFs, error)) return false;
  if (!particle_.build("particle shader", kParticleVs, particleFs.c_str(), error)) return false;
  if (!sky_.build("sky shader", kSkyVs, kSkyFs, error)) return false;
  glGenVertexArrays(1, &skyVao_);  // the sky's triangle has no attributes, but needs a VAO
  if (!models_.init(error)) return false;
  // Has to exist before the first upload(), which binds it while setting up each mesh's vertex
  // array.
  glGenBuffers(1, &instanceVbo_);

  // Particles: one quad, instanced with position+size and colour.
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  // Two triangles, six corners, matching the count of 6 in drawParticles().
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                           -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
  glGenBuffers(1, &particleQuadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleQuadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glEnableVertexAttribArray(1);
  // Eight floats per particle: position and size in the first four, colour in the last four.
  // drawParticles() packs its array in this layout. The divisor of 1 moves on to the next particle
  // once per quad instead of once per corner.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);

  // The empty name stands for a plain white texel, which leaves the material's colour unchanged
  // when multiplied. textureFor() falls back on this entry, so it has to be there before the first
  // walk.
  textures_[""] = [] {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    return makeTexture(1, 1, white, true, false);
  }();
  // Set before the error check, so that the destructor still frees everything when the check below
  // fails.
  ready_ = true;
  std::string glErr = glErrors();
  if (!glErr.empty()) {
    if (error) *error = "renderer set-up: " + glErr;
    return false;
  }
  return true;
}

// Puts a mesh on the GPU with its own vertex array. The index buffer has to be bound while that
// array is bound, because the array remembers it; drawBatches() then binds nothing but the array.
SceneRenderer::GpuMesh SceneRenderer::upload(const MeshData& data) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, px)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, u)));
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(unsigned)), data.indices.data(),
               GL_STATIC_DRAW);
  g.indexCount = static_cast<GLsizei>(data.indices.size());
  // The per-instance attributes come from the shared instance buffer, pointed at per batch.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Switches on the seven per-instance attributes and makes them advance per instance. Their
  // pointers are left for setInstanceAttributes(), which must run before each draw because each
  // batch starts at another offset.
  for (GLuint a = 3; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return g;
}

// Returns the key of a mesh in meshes_, building and uploading it the first time. The scale
// matters for capsules alone, whose caps depend on the object's proportions. An unknown name
// becomes a box, and the set of warned names keeps the log to one line per name rather than one
// per frame.
int SceneRenderer::meshFor(const std::string& name, const Vec3& scale) {
  Primitive p;
  if (!primitiveFromName(name, &p)) {
    if (warned_.insert("mesh:" + name).second)
      engine::log::warning("renderer: unknown mesh \"" + name + "\", drawn as a box");
    p = Primitive::Box;
  }
  int key = kMeshBox;
  switch (p) {
    case Primitive::Box:
      key = kMeshBox;
      break;
    case Primitive::Sphere:
      key = kMeshSphere;
      break;
    case Primitive::Cylinder:
      key = kMeshCylinder;
      break;
    case Primitive::Wedge:
      key = kMeshWedge;
      break;
    case Primitive::Plane:
      key = kMeshPlane;
      break;
    case Primitive::Capsule: {
      // For example a scale of (0.5, 1.3, 0.4) gives w = 0.5 and a ratio of 2.6; times four that
      // is 10.4, rounded to 10, so the key is 110 and the mesh is built for 2.5. Rounding lets
      // capsules of nearly the same shape share one mesh and one batch. A width near zero counts
      // as ratio 1 to avoid the division.
      float w = std::max(std::fabs(scale.x), std::fabs(scale.z));
      float ratio = w > 1e-6f ? std::fabs(scale.y) / w : 1.0f;
      // Quarter steps up to 8:1 are plenty for round-looking caps.
      key = kMeshCapsuleBase + static_cast<int>(std::lround(std::clamp(ratio, 1.0f, 8.0f) * 4));
      break;
    }
  }
  if (!meshes_.count(key)) {
    MeshData data = key >= kMeshCapsuleBase
                        ? capsule(static_cast<float>(key - kMeshCapsuleBase) / 4.0f)
                        : build(p);
    meshes_[key] = upload(data);
  }
  return key;
}

// Looks for the name in the cache, then as a PNG in the content folder, then among the procedural
// textures, and settles for plain white. The result is cached even when nothing was found, so a
// missing texture costs one warning and one disk lookup, not one per frame.
GLuint SceneRenderer::textureFor(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  GLuint tex = textures_[""];
  std::string file = engine::contentRoot() + "/textures/" + name + ".png";
  Image8 img;
  bool found = false;
  // A name with a slash or two dots is not looked up on disk, which keeps file lookups inside the
  // textures folder; it can still match a procedural texture.
  if (name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
      std::filesystem::exists(file)) {
    int w = 0, h = 0, n = 0;
    if (stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4)) {
      tex = makeTexture(w, h, px, true, true);
      stbi_image_free(px);
      found = true;
    } else {
      engine::log::warning("renderer: " + file + ": " + stbi_failure_reason());
    }
  }
  if (!found && proceduralTexture(lower(name), &img)) {
    tex = makeTexture(img.width, img.height, img.rgba.data(), true, true);
    found = true;
  }
  if (!found) engine::log::warning("renderer: unknown texture \"" + name + "\", drawn plain");
  textures_[name] = tex;
  return tex;
}

// Turns a material into the numbers the lit and depth shaders read. Without a material the object
// is white, lit, untiled and still.
void SceneRenderer::fillInstance(Instance& inst, const Mat4& world, const engine::Material* m) {
  std::copy(world.m.begin(), world.m.end(), inst.model);
  Color c = m ? m->color : Color{1, 1, 1, 1};
  inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
  float ws = 0, wh = 0, tu = 1, tv = 1;
  engine::Vec2 off{};
  bool unlit = false;
  if (m) {
    ws = m->GetFloat("_WaveSpeed");
    wh = m->GetFloat("_WaveHeight");
    // A tiling that is absent, zero or not finite keeps the default of 1. Zero would stretch a
    // single texel over the whole face.
    auto tile = [&](const char* k, float* out) {
      auto it = m->floats.find(k);
      if (it != m->floats.end() && std::isfinite(it->second) && it->second != 0) *out = it->second;
    };
    tile("_TileX", &tu);
    tile("_TileY", &tv);
    off = m->GetTextureOffset("_MainTex");
    unlit = m->shader == "unlit";
  }
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  inst.params[0] = finite(ws);
  inst.params[1] = finite(wh);
  // Offsets grow without bound as the game scrolls; only the fraction shows.
  inst.params[2] = finite(off.x - std::floor(off.x));
  // Subtracting the floor keeps the result from 0 up to 1 for negative offsets too: 3.25 becomes
  // 0.25 and -0.25 becomes 0.75. The picture is the same because the textures repeat. An infinite
  // offset gives NaN here, which finite() turns into 0.
  inst.params[3] = finite(off.y - std::floor(off.y));
  inst.params2[0] = tu;
  inst.params2[1] = tv;
  inst.params2[2] = unlit ? 1.0f : 0.0f;
  inst.params2[3] = 0;
}

// Visits an object and then its children, passing the world matrix down. An inactive or destroyed
// object ends the descent, so its whole subtree is left out. Besides filling the draw lists it
// picks the sun, and it relies on eye_, the shadow reach and centre and the fog distance being set
// by drawWorld() beforehand.
void SceneRenderer::walk(const engine::GameObject& obj, const Mat4& parent,
                         const engine::Camera& cam) {
  if (!obj.activeSelf() || obj.destroyed()) return;
  const engine::Transform& t = obj.transform();
  Mat4 world = parent * Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  for (const auto& c : obj.components()) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
      Vec3 centre = world.column(3);
      // The lengths of the matrix columns are the object's world scale. Half the length of that
      // vector is the sphere round a scaled unit cube: for (2, 2, 1) it is 3, so the radius is
      // 1.5.
      Vec3 s{world.column(0).length(), world.column(1).length(), world.column(2).length()};
      float radius = 0.5f * s.length();
      Vec3 modelCentre;
      float modelRadius = 0;
      bool hasModel = !r->model.empty();
      if (hasModel && ModelRenderer::bounds(*r, &modelCentre, &modelRadius)) {
        centre = world.transformPoint(modelCentre);
        // The largest of the three scales is used so that the sphere still holds the model when it
        // is stretched along one axis.
        radius = modelRadius * std::max({s.x, s.y, s.z});
      }
      // Wholly beyond the end of the fog it would be drawn in the sky's colour over the sky:
      // nothing to see (a metre to spare for the canopy's wave).
      bool visible = cam.sees(centre, radius, obj.layer()) &&
                     distance(centre, eye_) - radius - 1 < fogCullDistance_;
      // Tested apart from visibility, since an object out of view can still throw its shadow into
      // it. With shadows off the reach is 0 and nothing counts as a caster.
      bool caster = r->castShadows && sunShadows_ && shadowReach_ > 0 &&
                    distance(centre, shadowCentre_) < shadowReach_ + radius;
      if (!visible && !caster) {
        ++stats_.culled;
        continue;
      }
      const engine::Material* m = r->currentMaterial();
      GLuint texture = textureFor(m ? m->texture : std::string());
      if (hasModel) {
        if (models_.add(*r, world, texture, visible, caster)) {
          if (visible) ++stats_.instances;
          if (caster) ++stats_.shadowCasters;
          continue;
        }
        // A model that does not load: a magenta box in its place, plainly wrong on screen.
        static const engine::Material kMissing{"missing model", "standard", {1, 0, 1, 1}};
        m = &kMissing;
        texture = textureFor(std::string());
      }
      // All that forces a separate draw goes into the key: the mesh, the texture and the winding.
      // The rest varies per instance.
      BatchKey key{meshFor(hasModel ? std::string("box") : r->mesh, s), texture,
                   determinant3(world) < 0};
      Instance inst;
      fillInstance(inst, world, m);
      if (visible) {
        // The material's alpha decides, not the texture's. Blended objects keep their distance to
        // the eye because drawWorld() must sort them, which the batches of solid ones do not need.
        if (inst.color[3] < 0.999f) {
          transparent_.push_back({key, inst, distance(centre, eye_)});
        } else {
          opaque_[key].push_back(inst);
        }
        ++stats_.instances;
      } else {
        ++stats_.culled;
      }
      // A nearly invisible object throws no shadow: the depth pass knows no half tones, so its
      // shadow would be as dark as a solid one's.
      if (caster && inst.color[3] > 0.05f) {
        // The shadow pass binds no texture and culls no face: one batch per mesh.
        casters_[BatchKey{key.mesh, 0, false}].push_back(inst);
        ++stats_.shadowCasters;
      }
    } else if (auto* l = dynamic_cast<const engine::Light*>(c.get())) {
      // The first enabled light met on the walk becomes the sun and later ones are ignored. It
      // shines along its own +Z axis. A light whose scale leaves no direction keeps the default
      // set by drawWorld(), and negative intensity counts as none.
      if (!haveSun_) {
        haveSun_ = true;
        sunDir_ = safeNormal(world.transformVector({0, 0, 1}), sunDir_);
        float k = std::max(0.0f, l->intensity);
        sunColor_ = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
        // The light can switch shadows off but not on: the quality setting and the map size have
        // already had their say.
        sunShadows_ = sunShadows_ && l->shadows;
      }
    }
  }
  for (const auto& ch : obj.children()) walk(*ch, world, cam);
}

// Points the bound vertex array at one batch's slice of the instance buffer. The caller must have
// bound the mesh's array, since that is where the pointers are recorded. A mat4 takes four
// locations, one column of 16 bytes each.
void SceneRenderer::setInstanceAttributes(std::size_t byteOffset) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const GLsizei stride = sizeof(Instance);
  auto at = [&](std::size_t off) { return reinterpret_cast<void*>(byteOffset + off); };
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, model) + i * 16));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params2)));
}

// Draws every batch with whatever program and uniforms are current, its textures going to the
// active texture unit. The shadow pass sets neither texture nor winding, because its shader
// samples nothing and culling is off.
void SceneRenderer::drawBatches(const std::map<BatchKey, std::vector<Instance>>& batches,
                                bool shadowPass) {
  std::size_t total = 0;
  for (auto& [k, v] : batches) total += v.size();
  if (total == 0) return;
  // One upload for the whole pass, then each batch points its attributes at its slice.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Passing no data gives the buffer fresh storage, so draws already queued keep the old contents.
  // That matters because this runs several times a frame on the same buffer, once for each run of
  // see-through objects.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Instance)), nullptr,
               GL_STREAM_DRAW);
  std::size_t offset = 0;
  for (auto& [k, v] : batches) {
    if (v.empty()) continue;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(v.size() * sizeof(Instance)), v.data());
    offset += v.size() * sizeof(Instance);
  }
  // Starts again from zero: this loop must visit the batches in the same order and skip the same
  // empty ones as the upload above, or the offsets would point at another batch's instances.
  offset = 0;
  for (auto& [k, v] : batches) {
    // Batches emptied this frame stay in the map, keeping their memory for the next.
    if (v.empty()) continue;
    const GpuMesh& mesh = meshes_[k.mesh];
    glBindVertexArray(mesh.vao);
    setInstanceAttributes(offset);
    offset += v.size() * sizeof(Instance);
    if (!shadowPass) {
      glBindTexture(GL_TEXTURE_2D, k.texture);
      // The view flips Z (left-handed world, right-handed GL), which turns outward-facing
      // counter-clockwise triangles clockwise on screen; a mirrored object flips them back.
      glFrontFace(k.mirrored ? GL_CCW : GL_CW);
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(v.size()));
    ++stats_.drawCalls;
  }
  // Back to GL's default winding, so that the choice made for the last batch does not leak into
  // later passes.
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

// Makes the depth texture and its framebuffer on first use, makes the texture's storage again when
// the map size changes, and computes the sun's matrix round shadowCentre_. It can leave the shadow
// framebuffer bound, even when it fails, so the caller must bind its own again.
bool SceneRenderer::setupShadows(engine::Engine&, Vec3, Vec3, Mat4* lightVP) {
  int size = std::clamp(settings_.shadowMapSize, 256, 8192);
  if (!shadowFbo_ || shadowSize_ != size) {
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    // Linear filtering on a compare texture gives each tap a 2x2 percentage-closer filter, so
    // even hard shadows have no stair steps; the soft mode spreads its taps wider.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has depth alone, so drawing and reading colour are switched off; without
    // that OpenGL 3.3 may report it as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize_ = size;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      engine::log::warning("renderer: no shadow map on this GPU; drawing without shadows");
      // A size of 0 makes drawWorld() treat shadows as off from the next frame, so neither the
      // attempt nor the warning is repeated.
      settings_.shadowMapSize = 0;
      return false;
    }
  }
  float r = shadowReach_;
  // An up vector nearly parallel to the view direction leaves the rotation undefined, so a sun
  // almost overhead takes +Z instead.
  Vec3 up = std::fabs(sunDir_.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  // The light's eye sits three reaches behind the centre, and the depth range below runs to six.
  // With a reach of 50 the centre is 150 away in a range ending at 300, which leaves room for
  // casters between the sun and the covered square.
  Vec3 lightPos = shadowCentre_ - sunDir_ * (r * 3);
  Mat4 view = viewMatrix(lightPos, Quat::lookRotation(sunDir_, up));
  // Snap the centre to whole shadow-map texels so the edges do not crawl as the camera moves.
  Vec3 c = view.transformPoint(shadowCentre_);
  float texel = 2 * r / static_cast<float>(size);
  float cx = std::floor(c.x / texel) * texel, cy = std::floor(c.y / texel) * texel;
  *lightVP = Mat4::ortho(cx - r, cx + r, cy - r, cy + r, 0.1f, r * 6) * view;
  return true;
}

void SceneRenderer::updateParticles(engine::Engine& engine, float dt) {
  particles_.update(engine, dt);
}

// Packs each visible particle into eight floats and draws them all in one call, in the order the
// field holds them. Needs unit-length camera axes, as the shader scales them by the particle's
// size.
void SceneRenderer::drawParticles(const Mat4& viewProj, Vec3 right, Vec3 up, Vec3 eye, Color fog,
                                  float fogStart, float fogEnd) {
  std::vector<float>& data = particleData_;
  data.clear();
  particles_.forEach([&](const Particle& p) {
    ParticleLook l = lookOf(p);
    if (l.color.a <= 0.002f || l.size <= 0) return;
    data.insert(data.end(), {l.position.x, l.position.y, l.position.z, l.size, l.color.r, l.color.g,
                             l.color.b, l.color.a});
  });
  if (data.empty()) return;
  stats_.particles = static_cast<int>(data.size() / 8);
  particle_.use();
  glUniformMatrix4fv(particle_.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
  glUniform3f(particle_.uniform("uRight"), right.x, right.y, right.z);
  glUniform3f(particle_.uniform("uUp"), up.x, up.y, up.z);
  glUniform3f(particle_.uniform("uEye"), eye.x, eye.y, eye.z);
  glUniform3f(particle_.uniform("uFogColor"), fog.r, fog.g, fog.b);
  glUniform2f(particle_.uniform("uFog"), fogStart, fogEnd);
  glUniform1i(particle_.uniform("uFogOn"), settings_.fog ? 1 : 0);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth is still tested, so solid things hide particles, but not written, so one particle's
  // transparent corners do not cut holes in those behind it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / 8));
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Fills the pixels the solid world left empty, so it must run after the opaque passes and before
// anything blended, which would otherwise be painted over where it stands against the sky.
void SceneRenderer::drawSky(Quat rot, const engine::Camera& cam, Color horizon) {
  // Half the view's height at distance 1. A field of view of 60 degrees gives about 0.577, and at
  // an aspect of 1.778 the right axis is scaled to about 1.026, so the rays match the projection
  // at the screen's edges.
  const float tanY = std::tan(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f);
  const Vec3 right = rot * Vec3{1, 0, 0} * (tanY * cam.aspect);
  const Vec3 up = rot * Vec3{0, 1, 0} * tanY;
  const Vec3 fwd = rot * Vec3{0, 0, 1};
  const Vec3 toSun = safeNormal(Vec3{-sunDir_.x, -sunDir_.y, -sunDir_.z}, {0, 1, 0});
  const Color& z = settings_.skyZenith;
  // The triangle lies at depth 1, the value the buffer was cleared to; under GL_LESS it would fail
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  sky_.use();
  glUniform3f(sky_.uniform("uRight"), right.x, right.y, right.z);
  glUniform3f(sky_.uniform("uUp"), up.x, up.y, up.z);
  glUniform3f(sky_.uniform("uForward"), fwd.x, fwd.y, fwd.z);
  glUniform3f(sky_.uniform("uHorizon"), horizon.r, horizon.g, horizon.b);
  // The zenith setting is a tint on the horizon colour, not a colour of its own: a horizon of 0.5
  // with a tint of 0.6 gives 0.3. A dark background thus darkens the whole sky.
  glUniform3f(sky_.uniform("uZenith"), horizon.r * z.r, horizon.g * z.g, horizon.b * z.b);
  glUniform3f(sky_.uniform("uToSun"), toSun.x, toSun.y, toSun.z);
  glUniform3f(sky_.uniform("uSunColor"), sunColor_.r, sunColor_.g, sunColor_.b);
  glUniform1f(sky_.uniform("uSunCos"),
              std::cos(std::clamp(settings_.sunDiscDegrees, 0.0f, 20.0f) * 3.14159265f / 180.0f));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats_.drawCalls;
  // Restores the depth state, culling and lit program that the see-through primitives drawn next
  // depend on.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  lit_.use();
}

// Renders the main camera's view into whichever framebuffer is bound on entry. The figures for the
// frame and the stored view are reset first, so they are empty rather than stale when it returns
// early. Without a camera the screen is just cleared.
void SceneRenderer::drawWorld(engine::Engine& engine, int width, int height) {
  stats_ = {};
  view_ = {};
  if (!ready_ || width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  engine::Camera* cam = engine::Camera::main();
  if (!cam) {
    glClearColor(0.08f, 0.08f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  Color bg = cam->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  cam->aspect = static_cast<float>(width) / static_cast<float>(height);
  const engine::Transform& ct = cam->transform();
  eye_ = ct.position();
  Quat rot = ct.rotation();
  Vec3 forward = rot * Vec3{0, 0, 1};
  float nearZ = std::max(0.01f, cam->nearClipPlane);
  // The graphics setting may draw less of the distance; the fog closes in with it below.
  const float reach = std::clamp(engine.quality().drawDistance, 0.1f, 1.0f);
  float farZ = std::max(nearZ + 0.001f, cam->farClipPlane * reach);
  Mat4 view = viewMatrix(eye_, rot);
  Mat4 proj =
      Mat4::perspective(std::clamp(cam->fieldOfView, 1.0f, 179.0f), cam->aspect, nearZ, farZ);
  Mat4 viewProj = proj * view;
  view_ = {true, view, proj, eye_, farZ};

  // Shadows cover a square round the part of the view nearest the eye.
  auto mode = std::min(engine.quality().shadows, engine.quality().shadowsCap);
  sunShadows_ = mode != engine::QualitySettings::Shadows::Off && settings_.shadowMapSize > 0;
  // Never beyond the far plane, where shadow texels would be wasted. Zero when shadows are off,
  // which makes walk() queue no casters.
  shadowReach_ = sunShadows_ ? std::min(settings_.shadowRadius, farZ) : 0.0f;
  // Ahead of the eye by 0.6 of the reach: with a reach of 50 the centre lies 30 in front, so along
  // the view the shadows run from 20 behind the eye to 80 ahead of it.
  shadowCentre_ = eye_ + forward * (shadowReach_ * 0.6f);
  haveSun_ = false;
  // A default sun for scenes without a light; walk() overwrites it when it meets one, so it is set
  // anew each frame.
  sunDir_ = safeNormal({-0.35f, -0.85f, 0.4f}, {0, -1, 0});
  sunColor_ = {1, 0.96f, 0.9f, 1};

  // Fog never starts beyond the far plane, so the world always melts into the sky before it is
  // cut off.
  const float fogEnd = std::min(settings_.fogEnd * reach, farZ);
  // For example an end of 600 at half the draw distance becomes 300, and a start of 200 is then
  // pulled in to 150. Keeping the start within half the end leaves a gradual fade instead of a
  // wall.
  const float fogStart = std::min(settings_.fogStart, fogEnd * 0.5f);
  // Infinity lets every object pass the distance test in walk() when there is no fog to hide it.
  fogCullDistance_ = settings_.fog ? fogEnd : std::numeric_limits<float>::infinity();

  for (auto& [k, v] : opaque_) v.clear();
  for (auto& [k, v] : casters_) v.clear();
  transparent_.clear();
  models_.beginFrame();
  Mat4 identity;
  for (const auto& root : engine.roots()) walk(*root, identity, *cam);

  float t = static_cast<float>(engine.time().gameTime());
  Mat4 lightVP;
  int shadowMode = 0;
  GLint prevFbo = 0;
  // The frame may be going to an offscreen framebuffer rather than the window, so the one in use
  // is remembered and bound again after the shadow pass.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  bool anyCaster = false;
  for (auto& [k, v] : casters_) anyCaster = anyCaster || !v.empty();
  if (sunShadows_ && anyCaster && setupShadows(engine, eye_, forward, &lightVP)) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, so that surfaces do not shade
    // themselves in stripes. It adds to the small bias in lightAt().
    glPolygonOffset(1.5f, 2.0f);
    depth_.use();
    glUniformMatrix4fv(depth_.uniform("uViewProj"), 1, GL_FALSE, lightVP.data());
    glUniform1f(depth_.uniform("uTime"), t);
    drawBatches(casters_, true);
    models_.drawShadows(lightVP, t);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glViewport(0, 0, width, height);
    // The values the shader's uShadowMode expects: 0 for none, 1 for hard edges with close taps, 2
    // for soft ones with wider taps.
    shadowMode = mode == engine::QualitySettings::Shadows::HardOnly ? 1 : 2;
    stats_.shadows = true;
  }
  // Repeated outside the branch on purpose: when setupShadows() fails it has already bound its own
  // framebuffer, and the world would be drawn into that.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glViewport(0, 0, width, height);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  lit_.use();
  glUniformMatrix4fv(lit_.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
  // Still the identity when no shadows were drawn; the shader then returns full light before using
  // it, as uShadowMode is 0.
  glUniformMatrix4fv(lit_.uniform("uLightVP"), 1, GL_FALSE, lightVP.data());
  glUniform1f(lit_.uniform("uTime"), t);
  glUniform1i(lit_.uniform("uTex"), 0);
  glUniform1i(lit_.uniform("uShadow"), 1);
  glUniform1i(lit_.uniform("uShadowMode"), shadowMode);
  glUniform1f(lit_.uniform("uShadowTexel"),
              shadowSize_ ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
  glUniform3f(lit_.uniform("uSunDir"), sunDir_.x, sunDir_.y, sunDir_.z);
  glUniform3f(lit_.uniform("uSunColor"), sunColor_.r, sunColor_.g, sunColor_.b);
  const Color& as = settings_.ambientSky;
  const Color& ag = settings_.ambientGround;
  glUniform3f(lit_.uniform("uAmbSky"), as.r, as.g, as.b);
  glUniform3f(lit_.uniform("uAmbGround"), ag.r, ag.g, ag.b);
  glUniform3f(lit_.uniform("uEye"), eye_.x, eye_.y, eye_.z);
  glUniform3f(lit_.uniform("uFogColor"), bg.r, bg.g, bg.b);
  glUniform2f(lit_.uniform("uFog"), fogStart, fogEnd);
  glUniform1i(lit_.uniform("uFogOn"), settings_.fog ? 1 : 0);
  // The shadow map lives on unit 1 and the material textures on unit 0. Unit 0 must be active
  // again afterwards, because drawBatches() binds textures to whichever unit is active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowMode ? shadowTex_ : 0);
  glActiveTexture(GL_TEXTURE0);
  drawBatches(opaque_, false);
  // A software renderer (llvmpipe) rasterises only what was flushed: the ground and the roads go
  // to its threads now, while the models are set up on this one.
  glFlush();
  {
    ModelLighting ml;
    ml.viewProj = viewProj;
    ml.lightVP = lightVP;
    ml.time = t;
    ml.shadowMode = shadowMode;
    ml.shadowTexel = shadowSize_ ? 1.0f / static_cast<float>(shadowSize_) : 0.0f;
    ml.sunDir = sunDir_;
    ml.sunColor = {sunColor_.r, sunColor_.g, sunColor_.b};
    ml.ambSky = {as.r, as.g, as.b};
    ml.ambGround = {ag.r, ag.g, ag.b};
    ml.eye = eye_;
    ml.fogColor = {bg.r, bg.g, bg.b};
    ml.fogStart = fogStart;
    ml.fogEnd = fogEnd;
    ml.fog = settings_.fog;
    models_.draw(ml);
    stats_.drawCalls += models_.drawCalls();
    stats_.bakedModels = models_.bakedDrawn();
    // The models bring their own programs, so the lit one is bound again for the see-through
    // primitives; with the sky switched off nothing else would do it.
    lit_.use();
  }

  if (settings_.sky) drawSky(rot, *cam, bg);

  if (!transparent_.empty()) {
    // Blending mixes with what is already there, so far objects must come first. The distance is
    // to each object's centre, so large or crossing objects are ordered only roughly.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Farthest first, each run of neighbours with the same mesh and texture in one draw.
    std::map<BatchKey, std::vector<Instance>>& one = transparentBatch_;
    // A sorted order of A A B A makes three draws, of two, one and one. Joining all the As would
    // be fewer calls but would put the last one behind B. Keys from earlier runs stay in the map
    // with empty lists, which drawBatches() skips.
    for (std::size_t i = 0; i < transparent_.size();) {
      std::size_t j = i;
      for (auto& [k, v] : one) v.clear();
      std::vector<Instance>& run = one[transparent_[i].key];
      while (j < transparent_.size() && transparent_[j].key == transparent_[i].key)
        run.push_back(transparent_[j++].inst);
      drawBatches(one, false);
      i = j;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Last, because they write no depth: anything solid drawn later would cover them even from
  // behind. The axes here have unit length, unlike those of drawSky(), which are stretched to the
  // view's edges.
  drawParticles(viewProj, rot * Vec3{1, 0, 0}, rot * Vec3{0, 1, 0}, eye_, bg, fogStart, fogEnd);
  // Leaves culling, depth testing and the shadow unit switched off and unit 0 active for whatever
  // is drawn over the world.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace desktop
