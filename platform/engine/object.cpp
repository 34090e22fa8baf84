/*
 * Holds a tree of owned objects and answers world-pose questions from values kept per transform.
 * Setting a local or world pose writes a fresh stamp through the whole subtree; a kept map,
 * rotation or scale counts only while its own stamp equals the transform's, so the next read
 * rebuilds it from the parent's kept value. Putting an object under a parent or taking it out
 * restamps it the same way and advances a global epoch. An object attached to an engine also
 * reports new components and changes of shown state to it.
 */
#include "platform/engine/object.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> gNextObjectId{1};
std::atomic<std::uint64_t> gNextStamp{1};
std::atomic<std::uint64_t> gHierarchyEpoch{1};
}  // namespace

std::uint64_t GameObject::hierarchyEpoch() {
  return gHierarchyEpoch.load(std::memory_order_relaxed);
}

void Transform::markChanged() {
  // Stamps are never reused, so a set anywhere above is seen even by a holder that looked
  // between two sets of the same value.
  std::uint64_t s = gNextStamp.fetch_add(1, std::memory_order_relaxed);
  // Stamped before the watchers are told, so that a watcher asking for this transform's world pose
  // gets the new one, not the kept one. The children are stamped only afterwards.
  stamp_ = s;
  if (watcher_) tellWatchers();
  for (const auto& ch : owner_.children()) stampTree(*ch, s);
}

// One stamp can serve the whole subtree because each transform compares it only with the stamps of
// its own kept values.
void Transform::stampTree(GameObject& obj, std::uint64_t stamp) {
  Transform& t = obj.transform();
  t.stamp_ = stamp;
  if (t.watcher_) t.tellWatchers();
  for (const auto& ch : obj.children()) stampTree(*ch, stamp);
}

// --- Transform -------------------------------------------------------------------------

static Vec3 safeDiv(Vec3 a, Vec3 s) {
  auto d = [](float v, float k) { return std::fabs(k) < 1e-12f ? 0.0f : v / k; };
  return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}

// Each level applies its own scale, rotation and offset in turn, so a non-uniform scale above a
// rotated child comes out as the full matrix product would (a product of scales would not).
// The product is kept per transform, built from the parent's kept product.
const Transform::Affine& Transform::toWorld() const {
  if (toWorldStamp_ == stamp_) return toWorld_;
  Affine local;
  local.x = localRotation_ * Vec3{localScale_.x, 0, 0};
  local.y = localRotation_ * Vec3{0, localScale_.y, 0};
  local.z = localRotation_ * Vec3{0, 0, localScale_.z};
  local.t = localPosition_;
  if (const GameObject* p = owner_.parent()) {
    const Affine& up = p->transform().toWorld();
    // The axes are only turned while the offset also takes the parent's offset. With a parent at x
    // = 10 scaled by 2 and a child at local x = 1 scaled by 3, the child's x axis becomes 6 long
    // and its offset 2 * 1 + 10 = 12.
    toWorld_ = {up.turn(local.x), up.turn(local.y), up.turn(local.z), up.apply(local.t)};
  } else {
    toWorld_ = local;
  }
  toWorldStamp_ = stamp_;
  return toWorld_;
}

// World to local: the parent's, then this level's offset, rotation and scale undone (an axis
// scaled to nothing maps to 0).
const Transform::Affine& Transform::toLocal() const {
  if (toLocalStamp_ == stamp_) return toLocal_;
  const Quat back = localRotation_.inverse();
  Affine local;
  local.x = safeDiv(back * Vec3{1, 0, 0}, localScale_);
  local.y = safeDiv(back * Vec3{0, 1, 0}, localScale_);
  local.z = safeDiv(back * Vec3{0, 0, 1}, localScale_);
  local.t = safeDiv(back * -localPosition_, localScale_);
  if (const GameObject* p = owner_.parent()) {
    const Affine& up = p->transform().toLocal();
    // The parent's inverse runs first, then this level's. With a parent at x = 10 scaled by 2 and
    // an unscaled child at local x = 1, the axis is 0.5 and the offset -5 - 1 = -6, so world x =
    // 12 gives 0.
    toLocal_ = {local.turn(up.x), local.turn(up.y), local.turn(up.z), local.apply(up.t)};
  } else {
    toLocal_ = local;
  }
  toLocalStamp_ = stamp_;
  return toLocal_;
}

// Needs a parent: rotation() answers for roots itself and calls this only when the kept value is
// out of date.
Quat Transform::workOutRotation() const {
  rotation_ = (owner_.parent()->transform().rotation() * localRotation_).normalized();
  rotationStamp_ = stamp_;
  return rotation_;
}

Vec3 Transform::lossyScale() const {
  const GameObject* p = owner_.parent();
  if (!p) return localScale_;
  if (scaleStamp_ != stamp_) {
    lossyScale_ = Vec3::scaled(p->transform().lossyScale(), localScale_);
    scaleStamp_ = stamp_;
  }
  return lossyScale_;
}

void Transform::setPosition(Vec3 p) {
  const GameObject* par = owner_.parent();
  // Goes through the parent's inverse, so along an axis the parent scales to nothing the local
  // position becomes 0, whatever was asked for.
  localPosition_ = par ? par->transform().toLocal().apply(p) : p;
  markChanged();
}

void Transform::setRotation(Quat q) {
  const GameObject* par = owner_.parent();
  q = q.normalized();
  if (!par) {
    localRotation_ = q;
  } else {
    localRotation_ = (par->transform().rotation().inverse() * q).normalized();
  }
  markChanged();
}

// --- GameObject ------------------------------------------------------------------------

GameObject::GameObject(std::string name)
    : name_(std::move(name)), id_(gNextObjectId++), alive_(std::make_shared<int>(0)) {}

GameObject::~GameObject() {
  // Children and components go first; components never outlive their object.
  children_.clear();
  components_.clear();
}

void GameObject::setLayer(int layer) {
  layer_ = std::clamp(layer, 0, 31);
}

// The walk ends at the root, which counts as shown only once it has an engine, so a tree not yet
// adopted is hidden throughout. A destroyed ancestor hides everything below it too.
bool GameObject::activeInHierarchy() const {
  if (!activeSelf_ || destroyed_) return false;
  if (parent_) return parent_->activeInHierarchy();
  return engine_ != nullptr;
}

void GameObject::setActive(bool shown) {
  if (activeSelf_ == shown) return;
  activeSelf_ = shown;
  if (engine_) engine_->refreshActivation(*this);
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (auto& c : children_)
    if (!c->destroyed_ && c->name_ == name) return c.get();
  return nullptr;
}

GameObject* GameObject::findDescendant(std::string_view relPath) const {
  const GameObject* cur = this;
  while (!relPath.empty()) {
    auto slash = relPath.find('/');
    // "Panel/Timer" gives "Panel", then "Timer"; without a slash the rest is taken whole. Empty
    // parts and "." are skipped, so an empty path returns this object, while ".." is looked up as
    // an ordinary name.
    std::string_view part = relPath.substr(0, slash);
    relPath = slash == std::string_view::npos ? std::string_view{} : relPath.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    cur = cur->findChild(part);
    if (!cur) return nullptr;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  std::string p = "/" + name_;
  for (const GameObject* o = parent_; o; o = o->parent_) p = "/" + o->name_ + p;
  return p;
}

GameObject* GameObject::createChild(std::string name) {
  return adoptChild(std::make_unique<GameObject>(std::move(name)), false);
}

void GameObject::attachEngine(Engine* e) {
  engine_ = e;
  if (e)
    for (auto& c : components_) e->registerComponent(*c);
  for (auto& ch : children_) ch->attachEngine(e);
}

GameObject* GameObject::adoptChild(std::unique_ptr<GameObject> child, bool keepWorldPose) {
  Vec3 wp = child->transform().position();
  Quat wr = child->transform().rotation();
  GameObject* raw = child.get();
  raw->parent_ = this;
  gHierarchyEpoch.fetch_add(1, std::memory_order_relaxed);
  children_.push_back(std::move(child));
  raw->transform().markChanged();  // a new parent: a new world pose
  if (keepWorldPose) {
    raw->transform().setPosition(wp);
    raw->transform().setRotation(wr);
  }
  // An object moved within the same engine keeps its engine pointer, so its components are not
  // registered a second time.
  if (engine_ && raw->engine_ != engine_) {
    raw->attachEngine(engine_);
  }
  if (engine_) engine_->refreshActivation(*raw);
  return raw;
}

std::unique_ptr<GameObject> GameObject::releaseChild(GameObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Taken out of its slot before the erase, which would otherwise destroy the object. The
      // engine pointer stays set.
      std::unique_ptr<GameObject> out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      gHierarchyEpoch.fetch_add(1, std::memory_order_relaxed);
      out->transform().markChanged();
      return out;
    }
  }
  return nullptr;
}

bool GameObject::isAncestorOf(const GameObject* other) const {
  for (const GameObject* o = other ? other->parent_ : nullptr; o; o = o->parent_)
    if (o == this) return true;
  return false;
}

void GameObject::setAsLastSibling() {
  if (!parent_) return;
  auto& v = parent_->children_;
  auto it = std::find_if(v.begin(), v.end(), [this](const auto& c) { return c.get() == this; });
  // Of A, B, C, moving B gives A, C, B: the others keep their order.
  if (it != v.end()) std::rotate(it, it + 1, v.end());
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  if (newParent == this || (newParent && isAncestorOf(newParent))) return;  // no cycles
  // Read while the old parent is still attached; after the release the same calls would return the
  // local values.
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    self = parent_->releaseChild(this);
  } else if (engine_) {
    self = engine_->detachRoot(this);
  }
  if (!self) return;  // not owned by anyone we know: refuse rather than leak
  if (newParent) {
    // False because a released object has no parent, so adoptChild would take its local pose for
    // the world one. The pose read above is restored below instead.
    newParent->adoptChild(std::move(self), false);
  } else if (engine_) {
    engine_->adopt(std::move(self));
  }
  if (keepWorldPose) {
    transform_.setPosition(wp);
    transform_.setRotation(wr);
    // Keep the size too (exact for uniform or axis-aligned scales, like lossyScale).
    transform_.setLocalScale(parent_ ? safeDiv(ws, parent_->transform().lossyScale()) : ws);
  }
  if (engine_) engine_->refreshActivation(*this);
}

Component* GameObject::addComponentRaw(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  // Looked up by the component's dynamic type, and only when no type was set beforehand.
  if (!raw->type_) raw->type_ = Registry::global().find(std::type_index(typeid(*raw)));
  components_.push_back(std::move(c));
  // Without an engine the component just waits in the list; attachEngine registers it later.
  if (engine_) {
    engine_->registerComponent(*raw);
    engine_->refreshComponent(*raw);
  }
  return raw;
}

Component* GameObject::getComponentByType(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed() && c->isType(typeName)) return c.get();
  return nullptr;
}

}  // namespace engine
