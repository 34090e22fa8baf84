// Where the bones of a skinned model stand as a renderer draws it: the clip of its animator's
// state, cross-faded from the previous clip, with the rig layers blended over it by their
// weights. The window skins the mesh with these matrices; headless runs and tests ask the same
// functions where a head or a hand is.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/model.h"

namespace engine {

class Animator;
class GameObject;
class MeshRenderer;
class Rig;

// The animator that drives a renderer's model: on its object, else on the nearest ancestor.
Animator* animatorFor(const GameObject& obj);
// Rig layers of an animator: on its object and its direct children, in child order.
std::vector<const Rig*> rigsFor(const Animator& a);

// The pose of `m` for an animator (nullptr: the "idle" clip at time 0, else the rest pose).
// A clip the model lacks falls back to "idle", then to the rest pose.
Pose animatedPose(const Model& m, const Animator* a);
// Blends rig layers over a pose: each layer's clip (at time 0) over the joints that clip moves,
// by the layer's weight; several layers share their blend in proportion to their weights.
void applyRigs(const Model& m, const std::vector<const Rig*>& rigs, Pose& pose);

// Everything at once for a renderer: node transforms in the renderer object's space.
std::vector<Matrix4> posedNodes(const MeshRenderer& r, const Model& m);

// Buffers kept between calls, so that posing a figure every frame allocates nothing once they
// have grown to the model's size.
struct PoseScratch {
  Pose pose, from, layer, acc;
  std::vector<bool> mask;
  std::vector<const Rig*> rigs;
};
// The same as posedNodes(), into `out`.
void posedNodes(const MeshRenderer& r, const Model& m, PoseScratch& scratch,
                std::vector<Matrix4>& out);
// World position of a named node (a joint) of the renderer's model; false when the model does
// not load or has no such node.
bool jointWorldPosition(const MeshRenderer& r, const std::string& node, Vec3* out);

}  // namespace engine
