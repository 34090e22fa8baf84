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

std::vector<const Rig*> rigsFor(const Animator& a) {
  std::vector<const Rig*> out;
  const GameObject& g = a.gameObject();
  if (auto* r = g.getComponent<Rig>()) out.push_back(r);
  for (const auto& ch : g.children())
    if (auto* r = ch->getComponent<Rig>()) out.push_back(r);
  return out;
}

namespace {
const ModelClip* clipOrIdle(const Model& m, const std::string& name) {
  if (const ModelClip* c = m.clip(name)) return c;
  return m.clip("idle");
}
}  // namespace

Pose animatedPose(const Model& m, const Animator* a) {
  Pose pose = restPose(m);
  if (!a) {
    if (const ModelClip* c = m.clip("idle")) sampleClip(m, *c, 0, true, pose);
    return pose;
  }
  std::string playing = a->playingClip().empty() ? a->clipFor(a->currentState()) : a->playingClip();
  if (const ModelClip* c = clipOrIdle(m, playing)) sampleClip(m, *c, a->clipTime(), true, pose);
  if (!a->fadingFromClip().empty() && a->fadeWeight() < 1) {
    Pose from = restPose(m);
    if (const ModelClip* c = clipOrIdle(m, a->fadingFromClip()))
      sampleClip(m, *c, a->fadingFromTime(), true, from);
    // pose = from + (pose - from) * fade
    blendPose(from, pose, a->fadeWeight());
    pose = std::move(from);
  }
  return pose;
}

void applyRigs(const Model& m, const std::vector<const Rig*>& rigs, Pose& pose) {
  Pose acc;
  float total = 0;
  std::vector<bool> mask(m.nodes.size(), false);
  for (const Rig* r : rigs) {
    if (!r || !r->isActiveAndEnabled() || r->clip.empty()) continue;
    const ModelClip* c = m.clip(r->clip);
    float w = r->weight();
    if (!c || w <= 0) continue;
    Pose layer = pose;
    sampleClip(m, *c, 0, false, layer);
    for (std::size_t i = 0; i < mask.size() && i < c->moves.size(); ++i)
      mask[i] = mask[i] || c->moves[i];
    if (total <= 0) {
      acc = std::move(layer);
    } else {
      blendPose(acc, layer, w / (total + w));
    }
    total += w;
  }
  if (total > 0) blendPose(pose, acc, std::min(total, 1.0f), &mask);
}

std::vector<Matrix4> posedNodes(const MeshRenderer& r, const Model& m) {
  const Animator* a = animatorFor(r.gameObject());
  Pose pose = animatedPose(m, a);
  if (a) applyRigs(m, rigsFor(*a), pose);
  return nodeTransforms(m, pose);
}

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
