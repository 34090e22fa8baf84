/*
 * Collects the models of a frame and draws them into a shadow map and the lit scene. add() picks a
 * route for each: skinned figures are drawn one by one, models that stay still are baked into a
 * lasting world-space buffer, moving ones are transformed into a stream rebuilt every frame, and
 * what remains goes into instanced batches. init() must succeed first; then each frame runs
 * beginFrame(), the add() calls, and the draws, since drawShadows() and draw() read the same
 * lists.
 */
#include "platform/desktop/render/model_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/desktop/render/lighting_glsl.h"
#include "platform/base/log.h"
#include "platform/engine/model.h"
#include "platform/engine/model_pose.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace desktop {

using engine::Vec3;

namespace {

// One vertex shader for six programs, chosen by SKINNED, BAKED and DEPTH. The attribute locations
// must match gpuFor(), drawStatic() and ensureBakedGpu(). The material is packed by fill(): params
// holds wave speed, wave height and texture offset; params2 holds the tiling, the unlit flag and
// the paint switch. A skinned vertex whose weights add up to nothing keeps the identity and
// follows the model as a whole.
const char* kVsBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 10) in vec4 aColor;  // rgb, and 1 for the parts the material paints
layout(location = 11) in vec4 aJoints;
layout(location = 12) in vec4 aWeights;
#ifdef SKINNED
uniform mat4 uModel;
uniform vec4 uColor;
uniform vec4 uParams;
uniform vec4 uParams2;
uniform mat4 uJoints[64];
#elif defined(BAKED)
// Baked scenery: positions and normals are in the world already; the material per vertex.
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
layout(location = 9) in vec4 iParams2;
#else
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
layout(location = 9) in vec4 iParams2;
#endif
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform float uTime;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vLightPos;
flat out float vUnlit;
out float vPaint;
void main() {
#ifdef SKINNED
  float sum = dot(aWeights, vec4(1.0));
  mat4 S = mat4(1.0);
  if (sum > 0.0001)
    S = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
        aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
  mat4 M = uModel * S;
  vec4 color = uColor;
  vec4 params = uParams;
  vec4 params2 = uParams2;
#elif defined(BAKED)
  mat4 M = mat4(1.0);
  vec4 color = iColor;
  vec4 params = iParams;
  vec4 params2 = iParams2;
#else
  mat4 M = mat4(iM0, iM1, iM2, iM3);
  vec4 color = iColor;
  vec4 params = iParams;
  vec4 params2 = iParams2;
#endif
  float paint = aColor.a * params2.w;
  vec4 w = M * vec4(aPos, 1.0);
#ifndef DEPTH
  // The wind canopy ripples the painted cloth only.
  if (params.y != 0.0)
    w.y += paint * sin(uTime * params.x + (aPos.x * 1.3 + aPos.z * 2.1) * 6.2831853) * params.y;
  vNormal = transpose(inverse(mat3(M))) * aNormal;
  vUV = aUV * params2.xy + params.zw;
  vColor = vec4(mix(aColor.rgb, color.rgb, paint), 1.0);
  vPaint = paint;
  vWorld = w.xyz;
  vLightPos = uLightVP * w;
  vUnlit = params2.z;
#endif
  gl_Position = uViewProj * w;
}
)";

// The models' own part of the lit pass; the lighting and fog come from lighting_glsl.h.
const char* kFsHead = R"(#version 330 core
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vLightPos;
flat in float vUnlit;
in float vPaint;
uniform sampler2D uTex;
out vec4 frag;
)";
// The texture reaches painted parts only: with a paint of 0 the mix yields white and the vertex
// colour stands alone. Turning the normal relies on gl_FrontFacing, so the draws must set
// glFrontFace to suit mirrored models.
const char* kFsMain = R"(
void main() {
  vec4 base = vColor * mix(vec4(1.0), texture(uTex, vUV), vPaint);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  frag = vec4(shade(base.rgb, n, vUnlit >= 0.5, vWorld, vLightPos), 1.0);
}
)";

// The shadow programs write depth alone, so there is nothing to output.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Determinant of the upper 3x3 part, as the triple product of its columns. It is negative for a
// mirroring transform: a scale of (-1, 1, 1) gives -1.
float determinant3(const Mat4& m) {
  Vec3 a = m.column(0), b = m.column(1), c = m.column(2);
  return dot(a, cross(b, c));
}

void setLighting(const ShaderProgram& p, const ModelLighting& l) {
  // glUniform calls write to the program in use, so this has to come first.
  p.use();
  glUniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, l.viewProj.data());
  glUniformMatrix4fv(p.uniform("uLightVP"), 1, GL_FALSE, l.lightVP.data());
  glUniform1f(p.uniform("uTime"), l.time);
  // Model textures are read from unit 0 and the shadow map from unit 1. Nothing here binds the
  // shadow map or picks the active unit: the draws below bind their textures on whichever unit is
  // active, so that must be unit 0.
  glUniform1i(p.uniform("uTex"), 0);
  glUniform1i(p.uniform("uShadow"), 1);
  glUniform1i(p.uniform("uShadowMode"), l.shadowMode);
  glUniform1f(p.uniform("uShadowTexel"), l.shadowTexel);
  glUniform3f(p.uniform("uSunDir"), l.sunDir.x, l.sunDir.y, l.sunDir.z);
  glUniform3f(p.uniform("uSunColor"), l.sunColor.x, l.sunColor.y, l.sunColor.z);
  glUniform3f(p.uniform("uAmbSky"), l.ambSky.x, l.ambSky.y, l.ambSky.z);
  glUniform3f(p.uniform("uAmbGround"), l.ambGround.x, l.ambGround.y, l.ambGround.z);
  glUniform3f(p.uniform("uEye"), l.eye.x, l.eye.y, l.eye.z);
  glUniform3f(p.uniform("uFogColor"), l.fogColor.x, l.fogColor.y, l.fogColor.z);
  glUniform2f(p.uniform("uFog"), l.fogStart, l.fogEnd);
  glUniform1i(p.uniform("uFogOn"), l.fog ? 1 : 0);
}

}  // namespace

ModelRenderer::~ModelRenderer() {
  // Until init() has succeeded no buffer or vertex array exists here; the shader programs delete
  // themselves.
  if (!ready_) return;
  for (auto& [m, g] : gpu_) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  glDeleteBuffers(1, &instanceVbo_);
  if (bakedVao_) glDeleteVertexArrays(1, &bakedVao_);
  if (bakedVbo_) glDeleteBuffers(1, &bakedVbo_);
  if (movingVao_) glDeleteVertexArrays(1, &movingVao_);
  if (movingVbo_) glDeleteBuffers(1, &movingVbo_);
  if (bakedIbo_) glDeleteBuffers(1, &bakedIbo_);
}

bool ModelRenderer::init(std::string* error) {
  // The version line has to come first in a shader, so the defines go between it and the shared
  // body.
  std::string head = "#version 330 core\n";
  std::string vs = head + kVsBody;
  std::string vsSkin = head + "#define SKINNED\n" + kVsBody;
  std::string vsDepth = head + "#define DEPTH\n" + kVsBody;
  std::string vsDepthSkin = head + "#define DEPTH\n#define SKINNED\n" + kVsBody;
  // The order matters: shade() calls applyFog(), and main() calls shade(). The text is kept in fs_
  // because ensureBakedGpu() builds another program from it later.
  fs_ = std::string(kFsHead) + kFogGlsl + kLightingGlsl + kFsMain;
  if (!lit_.build("model shader", vs.c_str(), fs_.c_str(), error)) return false;
  if (!litSkinned_.build("skinning shader", vsSkin.c_str(), fs_.c_str(), error)) return false;
  if (!depth_.build("model shadow shader", vsDepth.c_str(), kDepthFs, error)) return false;
  if (!depthSkinned_.build("skinning shadow shader", vsDepthSkin.c_str(), kDepthFs, error))
    return false;
  glGenBuffers(1, &instanceVbo_);
  // Set only after all four programs are built. The baked pair is left to its first use, and its
  // failure does not make init() fail.
  ready_ = true;
  return true;
}

void ModelRenderer::beginFrame() {
  // The lists are emptied but their map entries stay, so a batch key may have nothing to draw and
  // the draw loops skip it.
  for (auto& [k, v] : opaque_) v.clear();
  for (auto& [k, v] : casters_) v.clear();
  // Only the count goes back to 0: the figures stay in skinned_, and their joint arrays are
  // reused.
  figureCount_ = 0;
  drawCalls_ = 0;
  bakedDrawn_ = 0;
  for (auto& [t, v] : bakedVisible_) v.clear();
  bakedCasters_.clear();
  movingVerts_.clear();
  movingIdx_.clear();
  for (auto& [t, v] : movingVisible_) v.clear();
  movingCasters_.clear();
  movingUploaded_ = false;
  // The sweep may renumber the baked vertices, so it runs here, while the lists that hold their
  // indices are empty.
  if (++frame_ % 600 == 0) sweepBaked();
}

bool ModelRenderer::bounds(const engine::MeshRenderer& r, Vec3* centre, float* radius) {
  const engine::Model* m = r.model.empty() ? nullptr : engine::findModel(r.model);
  if (!m) return false;
  *centre = (m->boundsMin + m->boundsMax) * 0.5f;
  *radius = ((m->boundsMax - m->boundsMin) * 0.5f).length() * (m->skinned ? 1.5f : 1.0f);
  return true;
}

// Uploads a model on first use and finds it by address afterwards, so later changes to its
// vertices would not reach the GPU.
const ModelRenderer::Gpu& ModelRenderer::gpuFor(const engine::Model& m) {
  auto it = gpu_.find(&m);
  if (it != gpu_.end()) return it->second;
  Gpu g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m.vertices.size() * sizeof(engine::ModelVertex)),
               m.vertices.data(), GL_STATIC_DRAW);
  auto attr = [](GLuint loc, GLint n, std::size_t off) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(engine::ModelVertex),
                          reinterpret_cast<void*>(off));
  };
  attr(0, 3, offsetof(engine::ModelVertex, px));
  attr(1, 3, offsetof(engine::ModelVertex, nx));
  attr(2, 2, offsetof(engine::ModelVertex, u));
  // Reads four floats starting at r, so the colour and the paint value must stay next to each
  // other in ModelVertex.
  attr(10, 4, offsetof(engine::ModelVertex, r));
  attr(11, 4, offsetof(engine::ModelVertex, joints));
  attr(12, 4, offsetof(engine::ModelVertex, weights));
  glGenBuffers(1, &g.ibo);
  // The vertex array records this binding, so it must be bound at this point and unbound before
  // other code binds an index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  if (!m.skinned) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 3 to 9 carry the matrix and material, stepping once per instance. Their pointers
    // are set in drawStatic(), because the place in the buffer differs for each batch.
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindVertexArray(0);
  return gpu_.emplace(&m, g).first->second;
}

// Without a material the model keeps its own vertex colours: the paint switch is 0, the tiling 1
// and the wave flat. The material's alpha is not used.
void ModelRenderer::fill(Instance& inst, const Mat4& world, const engine::Material* m) {
  std::copy(world.m.begin(), world.m.end(), inst.model);
  engine::Color c = m ? m->color : engine::Color{1, 1, 1, 1};
  inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = 1;
  float ws = 0, wh = 0, tu = 1, tv = 1;
  engine::Vec2 off{};
  if (m) {
    ws = m->GetFloat("_WaveSpeed");
    wh = m->GetFloat("_WaveHeight");
    // A tiling that is missing, zero or not finite leaves the default of 1.
    auto tile = [&](const char* k, float* out) {
      auto it = m->floats.find(k);
      if (it != m->floats.end() && std::isfinite(it->second) && it->second != 0) *out = it->second;
    };
    tile("_TileX", &tu);
    tile("_TileY", &tv);
    off = m->GetTextureOffset("_MainTex");
  }
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  inst.params[0] = finite(ws);
  inst.params[1] = finite(wh);
  // Only the fraction is kept: 2.25 becomes 0.25 and -0.25 becomes 0.75. A repeating texture looks
  // the same, and a long scroll does not lose precision.
  inst.params[2] = finite(off.x - std::floor(off.x));
  inst.params[3] = finite(off.y - std::floor(off.y));
  inst.params2[0] = tu;
  inst.params2[1] = tv;
  inst.params2[2] = m && m->shader == "unlit" ? 1.0f : 0.0f;
  inst.params2[3] = m ? 1.0f : 0.0f;
}

// Returns false only if the model cannot be found, which leaves the caller to draw something in
// its place. Before init() has succeeded it returns true and queues nothing.
bool ModelRenderer::add(const engine::MeshRenderer& r, const Mat4& world, GLuint texture,
                        bool visible, bool caster) {
  const engine::Model* m = engine::findModel(r.model);
  if (!m) {
    std::string error;
    // Asked again only to get the reason; the warning is given once per model name.
    engine::findModel(r.model, &error);
    if (warned_.insert(r.model).second)
      engine::log::warning("renderer: " + r.gameObject().path() + ": " + error +
                           "; drawn as a magenta box");
    return false;
  }
  if (!ready_) return true;
  const engine::Material* mat = r.currentMaterial();
  bool mirrored = determinant3(world) < 0;
  if (m->skinned && m->joints.size() <= static_cast<std::size_t>(kMaxJoints)) {
    // Slots left from earlier frames are used before the list grows.
    if (figureCount_ == skinned_.size()) skinned_.emplace_back();
    Figure& f = skinned_[figureCount_++];
    f.model = m;
    f.texture = texture;
    f.mirrored = mirrored;
    f.visible = visible;
    f.caster = caster;
    fill(f.inst, world, mat);
    // Skinning matrices (node transform times inverse bind), 16 floats a joint.
    engine::posedNodes(r, *m, poseScratch_, nodes_);
    f.joints.resize(m->joints.size() * 16);
    for (std::size_t j = 0; j < m->joints.size(); ++j) {
      engine::Matrix4 jm = nodes_[static_cast<std::size_t>(m->joints[j])] * m->inverseBind[j];
      std::copy(jm.m.begin(), jm.m.end(), f.joints.begin() + static_cast<std::ptrdiff_t>(j * 16));
    }
    return true;
  }
  Instance inst;
  fill(inst, world, mat);
  if (addBaked(r, *m, world, inst, texture, mirrored, visible, caster)) return true;
  if (inst.params[1] == 0 && !bakedShadersFailed_) {
    // Moving, or not settled yet: transformed here into this frame's stream, drawn in one call
    // with the others.
    addMoving(*m, world, inst, texture, mirrored, visible, caster);
    return true;
  }
  // What gets here is rippling cloth, or any model that is not a figure once the baked shaders
  // have failed. `mirrored` is part of the key because the front face is set per batch.
  StaticKey key{m, texture, mirrored};
  if (visible) opaque_[key].push_back(inst);
  // The shadow pass binds no texture and culls no face: one batch per model.
  if (caster) casters_[StaticKey{m, 0, false}].push_back(inst);
  return true;
}

// True when the model was drawn from the baked buffer; on false add() picks another route. Each
// renderer has a record that counts the calls in a row with an unchanged transform stamp, the
// first included. At kSettleFrames the model is baked, and from then on only its index range is
// copied into the frame's lists. A move, or a new model, texture or material, undoes the bake and
// restarts the count.
bool ModelRenderer::addBaked(const engine::MeshRenderer& r, const engine::Model& m,
                             const Mat4& world, const Instance& inst, GLuint texture,
                             bool mirrored, bool visible, bool caster) {
  // The wind canopy moves its vertices by their place in the model: not for baking.
  if (inst.params[1] != 0 || bakedShadersFailed_) return false;
  Record& rec = records_[&r];
  const std::uint64_t stamp = r.transform().changeStamp();
  if (rec.alive.expired()) {
    // New, or a renderer gone whose address came back: start afresh.
    if (rec.baked) unbake(rec);
    // The unbake has to come before this: it adds the old vertexCount to the waste, and the reset
    // wipes that number.
    rec = Record{};
    rec.alive = r.lifeToken();
    rec.stamp = stamp;
  }
  if (rec.stamp != stamp) {
    rec.stamp = stamp;
    rec.stillFrames = 0;
    if (rec.baked) {
      unbake(rec);
      ++rec.movesAfterBake;
    }
  } else if (rec.stillFrames < kSettleFrames) {
    ++rec.stillFrames;
  }
  if (rec.baked && (&m != rec.model || texture != rec.texture ||
                    std::memcmp(&inst, &rec.inst, sizeof inst) != 0)) {
    // Another model, colour or setting: streamed until it has kept it as long as a move would
    // need.
    unbake(rec);
    rec.stillFrames = 0;
    ++rec.movesAfterBake;
  }
  if (!rec.baked) {
    // A renderer disturbed kMaxMoves times after baking is streamed from then on. Each bake
    // appends a new copy of its vertices and leaves the old one as waste, which would not pay for
    // something that keeps stopping and starting.
    if (rec.stillFrames < kSettleFrames || rec.movesAfterBake >= kMaxMoves) return false;
    rec.inst = inst;
    rec.model = &m;
    rec.texture = texture;
    bake(rec, m, world, mirrored);
  }
  // The stored indices count from the start of the shared vertex buffer, so ranges of different
  // models can be joined into one list and drawn together.
  auto gather = [&](std::vector<std::uint32_t>& out) {
    out.insert(out.end(), bakedIdx_.begin() + rec.firstIndex,
               bakedIdx_.begin() + rec.firstIndex + rec.indexCount);
  };
  if (visible) {
    gather(bakedVisible_[texture]);
    ++bakedDrawn_;
  }
  if (caster) gather(bakedCasters_);
  return true;
}

void ModelRenderer::appendWorld(const engine::Model& m, const Mat4& world, bool mirrored,
                                const Instance& inst, std::vector<BakedVertex>& verts,
                                std::vector<std::uint32_t>& idx) {
  // Normals go through the inverse transpose, as the instanced shader sends them: its columns
  // are the cross products of the matrix's columns over the determinant.
  Vec3 a0 = world.column(0), a1 = world.column(1), a2 = world.column(2);
  float det = dot(a0, cross(a1, a2));
  // A model squashed flat has no inverse. The 0 avoids the division and gives zero normals, so
  // `facing` below is 0 and the order depends on `mirrored` alone.
  float k = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
  // With a scale of (2, 1, 1) the determinant is 2 and c0 is (0.5, 0, 0). Lengths are not restored
  // here, as the fragment shader normalises.
  Vec3 c0 = cross(a1, a2) * k, c1 = cross(a2, a0) * k, c2 = cross(a0, a1) * k;
  // Added to each index, since the model's own start at 0 while these vertices follow those
  // already in the buffer.
  const std::uint32_t base = static_cast<std::uint32_t>(verts.size());
  for (const engine::ModelVertex& v : m.vertices) {
    BakedVertex b;
    Vec3 p = world.transformPoint({v.px, v.py, v.pz});
    Vec3 n = c0 * v.nx + c1 * v.ny + c2 * v.nz;
    b.px = p.x, b.py = p.y, b.pz = p.z;
    b.nx = n.x, b.ny = n.y, b.nz = n.z;
    b.u = v.u, b.v = v.v;
    b.r = v.r, b.g = v.g, b.b = v.b, b.paint = v.paint;
    std::copy(inst.color, inst.color + 4, b.color);
    std::copy(inst.params, inst.params + 4, b.params);
    std::copy(inst.params2, inst.params2 + 4, b.params2);
    verts.push_back(b);
  }
  // One or two indices left over at the end form no triangle and are dropped.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    // The modeller does not always keep its faces' order, but its normals point out: each
    // triangle is turned to wind the way its normals face, so that the back faces can be culled
    // (a mirrored model comes out right the same way). One whose normals do not say keeps the
    // model's order.
    const BakedVertex& A = verts[base + a];
    const BakedVertex& B = verts[base + b];
    const BakedVertex& C = verts[base + c];
    Vec3 pa{A.px, A.py, A.pz}, pb{B.px, B.py, B.pz}, pc{C.px, C.py, C.pz};
    // Positive when the winding agrees with the summed normals. For (0,0,0), (1,0,0), (0,1,0) the
    // cross product is (0,0,1); three normals of (0,0,-1) give -3, so b and c change places.
    float facing = dot(cross(pb - pa, pc - pa),
                       Vec3{A.nx + B.nx + C.nx, A.ny + B.ny + C.ny, A.nz + B.nz + C.nz});
    if (facing < 0 || (facing == 0 && mirrored)) std::swap(b, c);
    idx.insert(idx.end(), {base + a, base + b, base + c});
  }
}

// Appends the model to the CPU copy and remembers its index range; rec.inst must be filled in
// before the call. The upload waits for ensureBakedGpu(), which notices that the vertex count has
// grown.
void ModelRenderer::bake(Record& rec, const engine::Model& m, const Mat4& world, bool mirrored) {
  rec.firstIndex = static_cast<std::uint32_t>(bakedIdx_.size());
  appendWorld(m, world, mirrored, rec.inst, bakedVerts_, bakedIdx_);
  rec.indexCount = static_cast<std::uint32_t>(bakedIdx_.size()) - rec.firstIndex;
  rec.vertexCount = static_cast<std::uint32_t>(m.vertices.size());
  rec.baked = true;
  ++bakedCount_;
}

// These indices refer to movingVerts_, not to the baked buffer, so the two kinds need separate
// lists and vertex arrays.
void ModelRenderer::addMoving(const engine::Model& m, const Mat4& world, const Instance& inst,
                              GLuint texture, bool mirrored, bool visible, bool caster) {
  // Into this frame's stream, once; the shadow list shares its vertices.
  const std::size_t first = movingIdx_.size();
  appendWorld(m, world, mirrored, inst, movingVerts_, movingIdx_);
  const std::size_t last = movingIdx_.size();
  if (visible) {
    std::vector<std::uint32_t>& out = movingVisible_[texture];
    out.insert(out.end(), movingIdx_.begin() + static_cast<std::ptrdiff_t>(first),
               movingIdx_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  if (caster)
    movingCasters_.insert(movingCasters_.end(), movingIdx_.begin() + static_cast<std::ptrdiff_t>(first),
                          movingIdx_.begin() + static_cast<std::ptrdiff_t>(last));
}

// The vertices and indices stay where they are, so other records' ranges remain right. They are
// only counted as waste, for sweepBaked() to judge.
void ModelRenderer::unbake(Record& rec) {
  if (!rec.baked) return;
  rec.baked = false;
  bakedWaste_ += rec.vertexCount;
  --bakedCount_;
}

void ModelRenderer::sweepBaked() {
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second.alive.expired()) {
      // Does nothing for a record that was not baked, so waste is counted once.
      unbake(it->second);
      it = records_.erase(it);
    } else {
      ++it;
    }
  }
  // With 1000 vertices, 500 wasted ones are still tolerated and 501 start the packing. An empty
  // buffer returns here too.
  if (bakedWaste_ * 2 <= bakedVerts_.size()) return;
  // More than half unused: everything is baked again, from an empty buffer, as it is drawn.
  for (auto& [r, rec] : records_) rec.baked = false;
  bakedVerts_.clear();
  bakedIdx_.clear();
  bakedWaste_ = 0;
  bakedCount_ = 0;
  // Makes the next upload start from the first vertex. The still-frame counts are kept, so settled
  // renderers are baked again at their next add() without waiting.
  gpuVerts_ = 0;
}

// Gets the baked route ready for drawing: shaders and buffers on the first call, then any vertices
// the GPU lacks. False means that the route cannot be used.
bool ModelRenderer::ensureBakedGpu() {
  if (!bakedShaders_) {
    // Set before the attempt, so a failed build is not tried again every frame.
    // bakedShadersFailed_ then sends later models to the instanced batches.
    bakedShaders_ = true;
    std::string head = "#version 330 core\n#define BAKED\n";
    std::string vs = head + kVsBody;
    std::string vsDepth = head + "#define DEPTH\n" + kVsBody;
    std::string err;
    if (!litBaked_.build("baked scenery shader", vs.c_str(), fs_.c_str(), &err) ||
        !depthBaked_.build("baked scenery shadow shader", vsDepth.c_str(), kDepthFs, &err)) {
      engine::log::warning("renderer: " + err + "; static models drawn one model at a time");
      bakedShadersFailed_ = true;
      return false;
    }
    glGenBuffers(1, &bakedVbo_);
    glGenBuffers(1, &bakedIbo_);
    glGenBuffers(1, &movingVbo_);
    // Baked and moving vertices share a format but live in different buffers, so each has its own
    // vertex array. Both use the one index buffer, which drawBaked() refills for each draw.
    auto layout = [&](GLuint* vao, GLuint vbo) {
      glGenVertexArrays(1, vao);
      glBindVertexArray(*vao);
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      auto attr = [](GLuint loc, GLint n, std::size_t off) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(BakedVertex),
                              reinterpret_cast<void*>(off));
      };
      attr(0, 3, offsetof(BakedVertex, px));
      attr(1, 3, offsetof(BakedVertex, nx));
      attr(2, 2, offsetof(BakedVertex, u));
      attr(10, 4, offsetof(BakedVertex, r));
      attr(7, 4, offsetof(BakedVertex, color));
      attr(8, 4, offsetof(BakedVertex, params));
      attr(9, 4, offsetof(BakedVertex, params2));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bakedIbo_);
    };
    layout(&bakedVao_, bakedVbo_);
    layout(&movingVao_, movingVbo_);
    glBindVertexArray(0);
  }
  if (bakedShadersFailed_) return false;
  // Baked vertices are only ever appended, so normally just the new tail is sent. With 4000
  // loaded, 4500 present and room for 4096, the buffer grows to 6750 and is loaded whole; at 4600
  // only the last 100 follow.
  if (gpuVerts_ != bakedVerts_.size()) {
    glBindBuffer(GL_ARRAY_BUFFER, bakedVbo_);
    if (bakedVerts_.size() > bakedVboCapacity_ || gpuVerts_ > bakedVerts_.size()) {
      // Grown past the buffer (or packed): load it all again, with room to grow.
      bakedVboCapacity_ = std::max(bakedVerts_.size() + bakedVerts_.size() / 2, std::size_t{4096});
      // Allocates without data and drops the old contents, so the count goes back to 0 and the
      // call below sends everything.
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(bakedVboCapacity_ * sizeof(BakedVertex)), nullptr,
                   GL_STATIC_DRAW);
      gpuVerts_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(gpuVerts_ * sizeof(BakedVertex)),
                    static_cast<GLsizeiptr>((bakedVerts_.size() - gpuVerts_) * sizeof(BakedVertex)),
                    bakedVerts_.data() + gpuVerts_);
    gpuVerts_ = bakedVerts_.size();
  }
  return true;
}

// The caller must have the matching program in use, with its uniforms set. Each pass costs one
// call per texture in the lit scene and a single call for the shadows.
void ModelRenderer::drawBaked(bool shadow) {
  auto drawList = [&](const std::vector<std::uint32_t>& idx) {
    if (idx.empty()) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bakedIbo_);
    // Replaces the whole buffer each time, so the previous list's draw, which may still be
    // waiting, keeps its own data.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  };
  auto pass = [&](GLuint vao, const std::map<GLuint, std::vector<std::uint32_t>>& visible,
                  const std::vector<std::uint32_t>& casters) {
    glBindVertexArray(vao);
    if (shadow) {
      drawList(casters);
    } else {
      // Baked triangles wind the way their normals face (see appendWorld): back faces are
      // culled, which the closed shapes never show.
      glFrontFace(GL_CW);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      for (auto& [texture, idx] : visible) {
        if (idx.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, texture);
        drawList(idx);
      }
      // Culling is off again for the figures drawn next, which show both sides.
      glDisable(GL_CULL_FACE);
    }
  };
  if (!ensureBakedGpu()) return;
  pass(bakedVao_, bakedVisible_, bakedCasters_);
  if (!movingVerts_.empty()) {
    if (!movingUploaded_) {
      // This frame's moving models, loaded once for both passes.
      glBindBuffer(GL_ARRAY_BUFFER, movingVbo_);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(movingVerts_.size() * sizeof(BakedVertex)),
                   movingVerts_.data(), GL_STREAM_DRAW);
      movingUploaded_ = true;
    }
    pass(movingVao_, movingVisible_, movingCasters_);
  }
  glBindVertexArray(0);
}

// Puts the instances of all batches one after another in a single buffer and draws each batch with
// one call. Batches of 3 and 2 instances start at byte 0 and at 3 * sizeof(Instance).
void ModelRenderer::drawStatic(const std::map<StaticKey, std::vector<Instance>>& batches,
                               bool shadow) {
  std::size_t total = 0;
  for (auto& [k, v] : batches) total += v.size();
  if (total == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Instance)), nullptr,
               GL_STREAM_DRAW);
  std::size_t offset = 0;
  for (auto& [k, v] : batches) {
    if (v.empty()) continue;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(v.size() * sizeof(Instance)), v.data());
    const Gpu& g = gpuFor(*k.model);
    glBindVertexArray(g.vao);
    // Needed again, because gpuFor() may just have uploaded a model and left another buffer bound;
    // the pointers below record whichever buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(Instance);
    // The batch's offset goes into the pointers, since GL 3.3 has no draw call that starts at a
    // later instance.
    auto at = [&](std::size_t off) { return reinterpret_cast<void*>(offset + off); };
    // A mat4 attribute takes four locations, 3 to 6, with one column of 16 bytes in each.
    for (GLuint i = 0; i < 4; ++i)
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(Instance, model) + i * 16));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params2)));
    if (!shadow) {
      glBindTexture(GL_TEXTURE_2D, k.texture);
      // Mirroring reverses the winding, so the front side swaps too; otherwise the fragment shader
      // would turn the normals the wrong way.
      glFrontFace(k.mirrored ? GL_CCW : GL_CW);
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(v.size()));
    ++drawCalls_;
    offset += v.size() * sizeof(Instance);
  }
  glBindVertexArray(0);
}

// `p` must already be in use. The depth program lacks the uniforms it does not need; GL gives
// those location -1 and ignores what is written there.
void ModelRenderer::drawFigures(bool shadow, const ShaderProgram& p) {
  // Slots from figureCount_ on are left over from earlier frames.
  for (std::size_t i = 0; i < figureCount_; ++i) {
    const Figure& f = skinned_[i];
    if (shadow ? !f.caster : !f.visible) continue;
    const Gpu& g = gpuFor(*f.model);
    glUniformMatrix4fv(p.uniform("uModel"), 1, GL_FALSE, f.inst.model);
    glUniform4fv(p.uniform("uColor"), 1, f.inst.color);
    glUniform4fv(p.uniform("uParams"), 1, f.inst.params);
    glUniform4fv(p.uniform("uParams2"), 1, f.inst.params2);
    glUniformMatrix4fv(p.uniform("uJoints"), static_cast<GLsizei>(f.joints.size() / 16), GL_FALSE,
                       f.joints.data());
    if (!shadow) {
      glBindTexture(GL_TEXTURE_2D, f.texture);
      glFrontFace(f.mirrored ? GL_CCW : GL_CW);
    }
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
  glBindVertexArray(0);
}

// Draws the casters into the framebuffer that is bound, with the light's matrix in place of the
// camera's. The caller sets up the target and its viewport.
void ModelRenderer::drawShadows(const Mat4& lightVP, float time) {
  if (!ready_) return;
  for (const ShaderProgram* p : {&depth_, &depthSkinned_}) {
    p->use();
    glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, lightVP.data());
    glUniform1f(p->uniform("uTime"), time);
  }
  // The loop above leaves the skinned program in use, and drawStatic() selects none itself.
  depth_.use();
  drawStatic(casters_, true);
  // With no such casters the baked shaders are not built here, which leaves that to draw().
  if ((!bakedCasters_.empty() || !movingCasters_.empty()) && ensureBakedGpu()) {
    depthBaked_.use();
    glUniformMatrix4fv(depthBaked_.uniform("uViewProj"), 1, GL_FALSE, lightVP.data());
    glUniform1f(depthBaked_.uniform("uTime"), time);
    drawBaked(true);
  }
  depthSkinned_.use();
  drawFigures(true, depthSkinned_);
}

void ModelRenderer::draw(const ModelLighting& l) {
  if (!ready_) return;
  // Models come from a modeller that closes its shapes but not always its faces' order:
  // both sides are drawn, lit by the side that faces the eye.
  glDisable(GL_CULL_FACE);
  // Each route has its own program and uniforms belong to a program, so the lighting is set once
  // for each.
  setLighting(lit_, l);
  drawStatic(opaque_, false);
  if (ensureBakedGpu()) {
    setLighting(litBaked_, l);
    drawBaked(false);
  }
  setLighting(litSkinned_, l);
  drawFigures(false, litSkinned_);
  // Hands back counter-clockwise fronts and culling switched on, whatever the state was before;
  // code that draws next starts from this.
  glFrontFace(GL_CCW);
  glEnable(GL_CULL_FACE);
}

}  // namespace desktop
