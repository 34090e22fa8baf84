// The Engine: owns the scene's root objects, runs the frame loop and the component lifecycle,
// the delays (scheduled calls, timed routines, tweens and delayed calls), scene loads by build
// index, and the services the components reach (time, random numbers, modules such as physics).
//
// Created by the app (or a test) and alive for the whole run; Engine::current() names it.
//
// One frame, in order:
//   1. clocks advance (real time by the frame's delta, game time by delta x time scale);
//   2. pending Start calls;
//   3. physics steps of 0.02 s of game time (FixedUpdate of every active component, then each
//      module's fixed step, which delivers trigger and collision notifications);
//   4. pending Start calls, Update;
//   5. scheduled calls that are due, timed routines that are due, tweens and delayed calls;
//   6. LateUpdate; modules' after-frame work;
//   7. end of frame: destroyed components and objects are removed, then a requested scene load
//      replaces every non-persistent object.
// Objects and components added during a frame join the lists at safe points; no iteration is
// invalidated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/component_index.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace tween {
class TweenManager;
}

namespace engine {

// Extension point for engine services that take part in the frame (physics, audio, UI...).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  // After every component's FixedUpdate, once per physics step.
  virtual void fixedStep(double /*dt*/) {}
  // After LateUpdate.
  virtual void afterFrame() {}
  // An object is about to be removed (end of frame) — drop references to it.
  virtual void objectRemoved(GameObject&) {}
  // A component is about to be removed.
  virtual void componentRemoved(Component&) {}
  // Around each round of componentRemoved calls (the end of a frame, a scene unload), so that a
  // module can finish a batch of removals in one pass.
  virtual void removalsBegin() {}
  virtual void removalsEnd() {}
};

// Builds scene `index` into the engine; returns false (with `error`) when it cannot, in which
// case nothing of the new scene is left behind.
using SceneSource = std::function<bool(int index, Engine& engine, std::string* error)>;

// What a scene's objects will ask for while it plays (the models of its renderers, ...) is
// loaded by these, each told of every scene as it finishes loading, so that no playing frame
// reads or parses a file. A file-scope RegisterSceneWarmUp in the asset's own file adds one.
using SceneWarmUp = void (*)(Engine& engine);
struct RegisterSceneWarmUp {
  explicit RegisterSceneWarmUp(SceneWarmUp warmUp);
};

struct QualitySettings {
  enum class Shadows { Off, HardOnly, All };
  // What the scene asks for; the renderer draws no more than `shadowsCap` allows.
  Shadows shadows = Shadows::All;
  // The player's graphics setting (applyGraphicsLevel): the most shadows it draws, the share of
  // the window's pixels the world is drawn at before it is scaled up, samples per pixel for
  // smooth edges, and the share of each camera's reach it draws (the fog closes in with it).
  Shadows shadowsCap = Shadows::All;
  float resolutionScale = 1;
  int multisample = 4;
  float drawDistance = 1;
};

// The graphics setting: 0 low (no shadows, 60 % resolution, no smoothing, 60 % reach), 1 medium
// (hard shadows, 85 %, no smoothing, 80 %), 2 high (all, full, 4 samples, full). Kept as the
// preference kGraphicsQualityPref; without one the window starts on high, or on medium under a
// software renderer (where smoothing alone costs about as much as the rest of the frame).
inline constexpr const char* kGraphicsQualityPref = "GraphicsQuality";
constexpr int kGraphicsLevels = 3;
void applyGraphicsLevel(QualitySettings& q, int level);
const char* graphicsLevelName(int level);  // "LOW", "MEDIUM", "HIGH"

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run (the most recently created one that is still alive).
  static Engine* current();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  QualitySettings& quality() { return quality_; }
  tween::TweenManager& tweens();

  // --- Objects ---------------------------------------------------------------------------
  // A new root object, shown and live at once.
  GameObject* createObject(std::string name);
  // Takes a detached object tree (a loaded scene root or a prefab) as a new root and wakes its
  // components.
  // With wake = false the tree is adopted inert; call wake() once every root is in place.
  GameObject* adopt(std::unique_ptr<GameObject> root, bool wake = true);
  void wake(GameObject& obj) { refreshActivation(obj); }
  // Hands a root object back (for re-parenting); nullptr when it is not one of ours.
  std::unique_ptr<GameObject> detachRoot(GameObject* root);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // "/Canvas/GameplayPanel/Timer" (hidden objects included).
  GameObject* find(std::string_view path) const;
  // First live component of type T in the scene (hidden objects included when asked), in the
  // order components joined the engine. These cost the components of a matching type, not the
  // scene: callers may use them every frame.
  template <class T>
  T* findObjectOfType(bool includeHidden = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeHidden = false) const;
  Component* findComponentByTypeName(std::string_view typeName, bool includeHidden = true) const;
  // Calls f(T*) for each live component of type T, in the same order, without building a list.
  // An f that returns bool stops the walk by returning false.
  template <class T, class F>
  void forEachOfType(F&& f, bool includeHidden = false) const;

  void destroy(GameObject* obj);
  void destroy(Component* c);

  // --- Scenes ----------------------------------------------------------------------------
  void setSceneSource(SceneSource source) { sceneSource_ = std::move(source); }
  // Requested now, happens at the end of the frame.
  void loadScene(int buildIndex);
  // Loads at once (between frames): used by the runner and tests. Asked for during a frame or
  // a load, it falls back to loadScene() (with a warning) and returns true.
  bool loadSceneNow(int buildIndex, std::string* error = nullptr);
  int activeSceneIndex() const { return activeScene_; }
  // Counts finished scene loads: a holder of something built from the scene can tell it is
  // still the same scene.
  std::uint64_t sceneLoadCount() const { return sceneLoads_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  // Fired after a scene has been built, woken and warmed up (RegisterSceneWarmUp).
  std::function<void(int)> onSceneLoaded;

  // --- Frames ----------------------------------------------------------------------------
  void frame(double realDeltaSeconds);
  // Frame delta for the current frame-rate cap (1/60 when uncapped).
  double capDelta() const;

  // --- Modules ---------------------------------------------------------------------------
  void addModule(EngineModule* m);
  void removeModule(EngineModule* m);
  template <class T>
  T* module() const;

  // --- Used by Component -----------------------------------------------------------------
  void invoke(Component& c, const std::string& op, double seconds);
  void cancelInvoke(Component& c, const std::string* op);
  bool isInvoking(const Component& c, const std::string& op) const;
  RoutineHandle startRoutine(Component& c, Routine r);
  void stopRoutines(Component& c);
  bool routineRunning(RoutineHandle h) const;
  std::size_t routineCount() const;

  // Called by GameObject/Component when activity may have changed.
  void refreshActivation(GameObject& obj);
  void refreshComponent(Component& c);
  void registerComponent(Component& c);
  // Component::setHooks on a component already in the engine.
  void hooksChanged(Component& c);

 private:
  struct Invocation {
    Component* owner;
    std::string op;
    double due;
    std::uint64_t seq;
    bool cancelled = false;
  };
  struct RoutineSlot {
    std::uint64_t id;
    Component* owner;
    Routine::Handle handle;
    bool running = false;
    bool cancelled = false;
  };

  void runPendingStarts();
  void runInvocations();
  void runRoutines();
  void resumeRoutine(RoutineSlot& slot);
  void endOfFrame();
  void removeDestroyed();
  void destroyTree(GameObject& obj);
  void markDestroyed(Component& c);
  void unloadScene();
  void activateTree(GameObject& obj);
  void forEachComponent(std::uint8_t hook, void (Component::*fn)());
  void listHooks(Component& c);
  template <class F>
  void forEachMatch(const std::vector<ComponentIndex::Group*>& groups, bool includeHidden,
                    F&& f) const;
  Component* firstMatch(const std::vector<ComponentIndex::Group*>& groups,
                        bool includeHidden) const;

  Time time_;
  Random random_;
  QualitySettings quality_;
  std::unique_ptr<tween::TweenManager> tweens_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;  // every live component, in registration order
  mutable ComponentIndex index_;        // the same, by type
  // Components whose type overrides FixedUpdate, Update, LateUpdate; in registration order.
  std::vector<Component*> hookLists_[3];
  std::uint64_t nextOrder_ = 1;
  std::vector<Component*> pendingStart_;
  std::vector<Invocation> invocations_;
  // Kept between frames so that a frame allocates nothing: the due calls of runInvocations and
  // the children walked by refreshActivation (a stack shared by its nested calls).
  std::vector<std::pair<double, std::uint64_t>> dueScratch_;
  std::vector<GameObject*> walkScratch_;
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  std::vector<EngineModule*> modules_;
  // Moves on (from one counter shared by every engine) whenever the module list changes, so a
  // module<T>() answer kept for one list is never taken for another engine's or a later list.
  std::uint64_t modulesVersion_ = nextModulesVersion();
  static std::uint64_t nextModulesVersion();
  std::vector<GameObject*> pendingDestroyObjects_;
  bool anyDestroyed_ = false;
  SceneSource sceneSource_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::uint64_t sceneLoads_ = 0;
  bool inFrame_ = false;  // between the start of frame() and its scene load
  bool loading_ = false;  // inside loadSceneNow()
  std::uint64_t nextSeq_ = 1;
  std::uint64_t nextRoutineId_ = 1;
};

// Asked every step by components (the physics world of a traffic car's obstacle query): the
// last answer for T is kept while the module list it came from stands.
template <class T>
T* Engine::module() const {
  static std::uint64_t seenVersion = 0;
  static T* seen = nullptr;
  if (seenVersion == modulesVersion_) return seen;
  T* found = nullptr;
  for (EngineModule* m : modules_)
    if ((found = dynamic_cast<T*>(m))) break;
  seenVersion = modulesVersion_;
  seen = found;
  return found;
}

namespace detail {
template <class T>
bool isA(const Component& c) {
  return dynamic_cast<const T*>(&c) != nullptr;
}
template <class T>
T* as(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);
  }
}
}  // namespace detail

template <class F>
void Engine::forEachMatch(const std::vector<ComponentIndex::Group*>& groups, bool includeHidden,
                          F&& f) const {
  // The type is known to match; only then the walk up the parents. Sizes are read on every
  // turn: `f` may add components (they are visited too, as they come last in order). `f`
  // returns false to stop.
  auto live = [includeHidden](const Component* c) {
    return !c->destroyed() && (includeHidden || c->gameObject().activeInHierarchy());
  };
  if (groups.size() == 1) {
    const std::vector<Component*>& items = groups.front()->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (live(items[i]) && !f(items[i])) return;
    return;
  }
  // Several exact types match: merge the groups by registration number.
  constexpr std::size_t kMaxMerged = 16;
  const std::size_t n = groups.size();  // groups that appear meanwhile are not visited
  if (n <= kMaxMerged) {
    std::size_t at[kMaxMerged] = {};
    for (;;) {
      Component* next = nullptr;
      std::size_t from = 0;
      for (std::size_t g = 0; g < n; ++g) {
        const std::vector<Component*>& items = groups[g]->items;
        if (at[g] < items.size() && (!next || items[at[g]]->order_ < next->order_)) {
          next = items[at[g]];
          from = g;
        }
      }
      if (!next) return;
      ++at[from];
      if (live(next) && !f(next)) return;
    }
  }
  std::vector<Component*> all;
  for (std::size_t g = 0; g < n; ++g)
    for (Component* c : groups[g]->items) all.push_back(c);
  std::sort(all.begin(), all.end(),
            [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  for (Component* c : all)
    if (live(c) && !f(c)) return;
}

template <class T, class F>
void Engine::forEachOfType(F&& f, bool includeHidden) const {
  forEachMatch(index_.byClass(typeid(T), &detail::isA<T>), includeHidden, [&f](Component* c) {
    if constexpr (std::is_same_v<decltype(f(detail::as<T>(c))), bool>) {
      return f(detail::as<T>(c));
    } else {
      f(detail::as<T>(c));
      return true;
    }
  });
}

template <class T>
T* Engine::findObjectOfType(bool includeHidden) const {
  Component* c = firstMatch(index_.byClass(typeid(T), &detail::isA<T>), includeHidden);
  return c ? detail::as<T>(c) : nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeHidden) const {
  std::vector<T*> out;
  forEachMatch(index_.byClass(typeid(T), &detail::isA<T>), includeHidden, [&out](Component* c) {
    out.push_back(detail::as<T>(c));
    return true;
  });
  return out;
}

}  // namespace engine
