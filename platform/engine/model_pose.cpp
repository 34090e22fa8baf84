/*
 * Turns an animator's playing clip, cross-fade and rig layers into one model-space matrix per
 * node. Each stage works on the result of the one before: rest pose, current clip, fade from the
 * previous clip, rig layers, then nodeTransforms(). The helpers ending in Into write to buffers
 * the caller owns, and the functions without a scratch argument wrap them with fresh ones. The end
 * of the file adds a check of model names to scene validation.
 */
#include "platform/engine/model_pose.h"

#include <algorithm>

#include "platform/engine/animation.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"
#include "platform/engine/scene_file.h"

namespace engine {

Animator* animatorFor(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (auto* a = o->getComponent<Animator>()) return a;
  return nullptr;
}

namespace {
// Takes at most one rig per object and does not reach grandchildren. Disabled rigs are not
// filtered here; applyRigsInto() skips them.
void rigsInto(const Animator& a, std::vector<const Rig*>& out) {
  out.clear();
  const GameObject& g = a.gameObject();
  if (auto* r = g.getComponent<Rig>()) out.push_back(r);
  for (const auto& ch : g.children())
    if (auto* r = ch->getComponent<Rig>()) out.push_back(r);
}

void restPoseInto(const Model& m, Pose& p) {
  p.resize(m.nodes.size());
  for (std::size_t i = 0; i < m.nodes.size(); ++i)
    p[i] = {m.nodes[i].translation, m.nodes[i].rotation, m.nodes[i].scale};
}

const ModelClip* clipOrIdle(const Model& m, const std::string& name) {
  if (const ModelClip* c = m.clip(name)) return c;
  return m.clip("idle");
}

void animatedPoseInto(const Model& m, const Animator* a, Pose& pose, Pose& from) {
  restPoseInto(m, pose);
  if (!a) {
    if (const ModelClip* c = m.clip("idle")) sampleClip(m, *c, 0, true, pose);
    return;
  }
  // Declared outside the if because playing may point at it until the clip is looked up.
  std::string byState;
  const std::string* playing = &a->playingClip();
  if (playing->empty()) {
    byState = a->clipFor(a->currentState());
    playing = &byState;
  }
  if (const ModelClip* c = clipOrIdle(m, *playing)) sampleClip(m, *c, a->clipTime(), true, pose);
  // Here from gets the old clip's pose and is moved toward the new one: a fade weight of 0.25
  // leaves three quarters of the old clip. The swap then hands over the result without copying it.
  if (!a->fadingFromClip().empty() && a->fadeWeight() < 1) {
    restPoseInto(m, from);
    if (const ModelClip* c = clipOrIdle(m, a->fadingFromClip()))
      sampleClip(m, *c, a->fadingFromTime(), true, from);
    // pose = from + (pose - from) * fade
    blendPose(from, pose, a->fadeWeight());
    std::swap(pose, from);
  }
}

// Folds the layers into s.acc as a running weighted average. With weights 0.5 and 0.25 the second
// blends in by 0.25 / 0.75 = 1/3, a 2:1 mix, which then goes over the pose by 0.75. The pose may
// be s.pose itself, so only mask, layer and acc serve as working space.
void applyRigsInto(const Model& m, const std::vector<const Rig*>& rigs, Pose& pose,
                   PoseScratch& s) {
  float total = 0;
  s.mask.assign(m.nodes.size(), false);
  for (const Rig* r : rigs) {
    if (!r || !r->isActiveAndEnabled() || r->clip.empty()) continue;
    const ModelClip* c = m.clip(r->clip);
    float w = r->weight();
    if (!c || w <= 0) continue;
    // Each layer starts from the pose without layers, so a layer that does not move a joint pulls
    // it back toward that pose when another layer does.
    s.layer = pose;
    sampleClip(m, *c, 0, false, s.layer);
    for (std::size_t i = 0; i < s.mask.size() && i < c->moves.size(); ++i)
      s.mask[i] = s.mask[i] || c->moves[i];
    if (total <= 0) {
      s.acc = s.layer;
    } else {
      blendPose(s.acc, s.layer, w / (total + w));
    }
    total += w;
  }
  if (total > 0) blendPose(pose, s.acc, std::min(total, 1.0f), &s.mask);
}
}  // namespace

std::vector<const Rig*> rigsFor(const Animator& a) {
  std::vector<const Rig*> out;
  rigsInto(a, out);
  return out;
}

Pose animatedPose(const Model& m, const Animator* a) {
  Pose pose, from;
  animatedPoseInto(m, a, pose, from);
  return pose;
}

void applyRigs(const Model& m, const std::vector<const Rig*>& rigs, Pose& pose) {
  PoseScratch s;
  applyRigsInto(m, rigs, pose, s);
}

void posedNodes(const MeshRenderer& r, const Model& m, PoseScratch& s,
                std::vector<Matrix4>& out) {
  const Animator* a = animatorFor(r.gameObject());
  animatedPoseInto(m, a, s.pose, s.from);
  if (a) {
    rigsInto(*a, s.rigs);
    applyRigsInto(m, s.rigs, s.pose, s);
  }
  nodeTransforms(m, s.pose, out);
}

std::vector<Matrix4> posedNodes(const MeshRenderer& r, const Model& m) {
  PoseScratch s;
  std::vector<Matrix4> out;
  posedNodes(r, m, s, out);
  return out;
}

// Writes *out only on success.
bool jointWorldPosition(const MeshRenderer& r, const std::string& node, Vec3* out) {
  const Model* m = r.model.empty() ? nullptr : findModel(r.model);
  if (!m) return false;
  int n = m->node(node);
  if (n < 0) return false;
  std::vector<Matrix4> nodes = posedNodes(r, *m);
  *out = r.transform().transformPoint(nodes[static_cast<std::size_t>(n)].translation());
  return true;
}

// --- Validation: every model a content file names must exist and load -------------------

namespace {
void checkModels(const GameObject& o, const std::string& file, std::vector<SceneError>& errors) {
  for (const auto& c : o.components())
    if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && !r->model.empty()) {
      std::string e;
      if (!findModel(r->model, &e)) errors.push_back({file, o.path(), e});
    }
  for (const auto& ch : o.children()) checkModels(*ch, file, errors);
}

void modelRule(const std::string& file, const std::vector<GameObject*>& roots,
               std::vector<SceneError>& errors) {
  for (const GameObject* r : roots) checkModels(*r, file, errors);
}

const RegisterValidationRule kModelRule(&modelRule);
}  // namespace

}  // namespace engine
