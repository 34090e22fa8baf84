// Scene objects: a name, a tag, a layer, a shown flag, a transform, ordered children and the
// behaviour components attached to them.
//
// Ownership: a parent owns its children; the Engine owns the root objects. An object that is not
// yet adopted by the Engine (a scene being loaded, a prefab being built) is inert: none of its
// components is woken until the Engine adopts it, which is how a scene never loads half-way.
// Destroying an object takes effect at the end of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/base/math.h"

namespace engine {

class Component;
class Engine;
class GameObject;

// Position, rotation and scale of an object, relative to its parent (local) or to the world.
class Transform {
 public:
  // Told whenever a watched transform or one above it is set or changes parent: the physics
  // world's colliders watch their objects, so that its step looks only at those that moved.
  class Watcher {
   public:
    virtual void transformMoved() = 0;

   protected:
    ~Watcher() = default;

   private:
    friend class Transform;
    Watcher* nextWatcher_ = nullptr;
  };

  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markChanged();
  }
  void setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    markChanged();
  }
  void setLocalEulerAngles(Vec3 e) {
    localRotation_ = Quat::euler(e);
    markChanged();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    markChanged();
  }
  // Changes whenever this transform or one above it is set or the object changes parent, so a
  // holder of a world pose (the physics sync) can tell at a glance that it still holds.
  std::uint64_t changeStamp() const { return stamp_; }
  // Marks this transform and every one below it as changed.
  void markChanged();
  // Watchers are told in the reverse order they came; each is unwatched before it goes.
  void watch(Watcher* w) {
    w->nextWatcher_ = watcher_;
    watcher_ = w;
  }
  void unwatch(Watcher* w) {
    for (Watcher** at = &watcher_; *at; at = &(*at)->nextWatcher_) {
      if (*at == w) {
        *at = w->nextWatcher_;
        w->nextWatcher_ = nullptr;
        return;
      }
    }
  }

  // Inline below GameObject: asked many times a step, mostly answered from what is kept.
  inline Vec3 position() const;
  inline Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  // Product of the scales up the hierarchy (exact for unrotated or uniform scales).
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }

  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 transformPoint(Vec3 local) const { return toWorld().apply(local); }
  Vec3 inverseTransformPoint(Vec3 world) const { return toLocal().apply(world); }

  GameObject& gameObject() const { return owner_; }

 private:
  GameObject& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  std::uint64_t stamp_ = 0;
  Watcher* watcher_ = nullptr;
  void tellWatchers() {
    for (Watcher* w = watcher_; w; w = w->nextWatcher_) w->transformMoved();
  }
  // An affine map as three columns and an offset: local to world, or world to local.
  struct Affine {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{};
    Vec3 apply(Vec3 v) const {
      return {x.x * v.x + y.x * v.y + z.x * v.z + t.x, x.y * v.x + y.y * v.y + z.y * v.z + t.y,
              x.z * v.x + y.z * v.y + z.z * v.z + t.z};
    }
    Vec3 turn(Vec3 v) const {
      return {x.x * v.x + y.x * v.y + z.x * v.z, x.y * v.x + y.y * v.y + z.y * v.z,
              x.z * v.x + y.z * v.y + z.z * v.z};
    }
  };
  // The maps to and from the world, each worked out from the parent's own (so asking costs
  // no walk up the parents) and kept until this transform or one above it changes (its stamp
  // moves on). kNoStamp: not yet worked out.
  const Affine& toWorld() const;
  const Affine& toLocal() const;
  Quat workOutRotation() const;
  static constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};
  mutable std::uint64_t toWorldStamp_ = kNoStamp, toLocalStamp_ = kNoStamp,
                        rotationStamp_ = kNoStamp, scaleStamp_ = kNoStamp;
  mutable Affine toWorld_, toLocal_;
  mutable Quat rotation_{};
  mutable Vec3 lossyScale_{1, 1, 1};
  static void stampTree(GameObject& obj, std::uint64_t stamp);
};

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  // Layers are 0..31; other values are clamped into that range.
  void setLayer(int layer);

  // The object's own shown flag.
  bool activeSelf() const { return activeSelf_; }
  // Shown and every ancestor shown (and adopted by the engine).
  bool activeInHierarchy() const;
  void setActive(bool shown);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const {
    return i < children_.size() ? children_[i].get() : nullptr;
  }
  GameObject* findChild(std::string_view name) const;
  // Slash-separated path below this object ("Panel/Timer").
  GameObject* findDescendant(std::string_view relPath) const;
  // "/Canvas/GameplayPanel/Timer"
  std::string path() const;

  // Creates a child at the end of the child list (local pose zero).
  GameObject* createChild(std::string name);
  // Takes ownership of a detached object as the last child.
  GameObject* adoptChild(std::unique_ptr<GameObject> child, bool keepWorldPose = false);
  // Moves this object under `newParent` (nullptr: to the scene root). With keepWorldPose the
  // object stays where it is in the world; otherwise its local pose is kept.
  void setParent(GameObject* newParent, bool keepWorldPose = true);
  bool isAncestorOf(const GameObject* other) const;
  // Moves this object to the end of its parent's children, so that it draws over its siblings.
  void setAsLastSibling();
  // Moves on whenever any object anywhere changes parent (holders of "the Rigidbody above this
  // collider" know their answer still holds while it stays).
  static std::uint64_t hierarchyEpoch();

  // Components
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool includeHidden = false) const;
  template <class T>
  T* getComponentInParent() const;
  Component* addComponentRaw(std::unique_ptr<Component> c);
  Component* getComponentByType(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Survives scene loads (only meaningful on root objects).
  bool persistent() const { return persistent_; }
  void setPersistent(bool p) { persistent_ = p; }

  bool destroyed() const { return destroyed_; }
  // Unique id for the run; used to link tweens and delays to the object.
  std::uint64_t id() const { return id_; }
  // Expires when the object is destroyed.
  std::weak_ptr<void> lifeToken() const { return alive_; }
  Engine* engine() const { return engine_; }

 private:
  friend class Engine;
  friend class Component;
  std::unique_ptr<GameObject> releaseChild(GameObject* child);
  void attachEngine(Engine* e);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool persistent_ = false;
  bool destroyed_ = false;
  std::uint64_t id_;
  Transform transform_{*this};
  GameObject* parent_ = nullptr;
  Engine* engine_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<int> alive_;
};

}  // namespace engine

#include "platform/engine/component.h"

namespace engine {

inline Vec3 Transform::position() const {
  if (!owner_.parent()) return localPosition_;
  return toWorld().t;
}

inline Quat Transform::rotation() const {
  if (!owner_.parent()) return localRotation_;
  if (rotationStamp_ == stamp_) return rotation_;
  return workOutRotation();
}

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  addComponentRaw(std::move(c));
  return raw;
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeHidden) const {
  if (!includeHidden && !activeInHierarchy() && parent_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (auto& ch : children_) {
    if (!includeHidden && !ch->activeSelf()) continue;
    if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

}  // namespace engine
