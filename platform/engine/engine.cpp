#include "platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/base/log.h"
#include "platform/engine/registry.h"
#include "platform/tween/tween.h"

namespace engine {

namespace {
Engine* gCurrent = nullptr;
// Engines alive now, oldest first; current() is the newest, whatever order they go in.
std::vector<Engine*>& liveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
// Delays compare against the clock with a little slack so that sums of frame deltas such as
// 90 x (1/60) still reach 1.5 s.
constexpr double kTimeSlack = 1e-6;
}  // namespace

namespace detail {
double gameTimeNow() {
  return gCurrent ? gCurrent->time().gameTime() : 0.0;
}
double realTimeNow() {
  return gCurrent ? gCurrent->time().realtimeSinceStartup() : 0.0;
}
std::uint64_t frameNow() {
  return gCurrent ? gCurrent->time().frameCount() : 0;
}
}  // namespace detail

void Time::setTimeScale(float s) {
  timeScale_ = (std::isnan(s) || s < 0) ? 0.0f : std::min(s, kMaxTimeScale);
}

Engine::Engine() : tweens_(std::make_unique<tween::TweenManager>()) {
  liveEngines().push_back(this);
  gCurrent = this;
}

Engine::~Engine() {
  // Tear the scene down through the normal path so OnDestroy hooks (instance fields) run.
  // OnDisable may spawn objects, so walk a copy of the root list.
  std::vector<GameObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (GameObject* r : roots) destroyTree(*r);
  for (auto& slot : routines_) {
    if (slot->handle) slot->handle.destroy();
  }
  routines_.clear();
  invocations_.clear();
  tweens_->killAll();
  removeDestroyed();
  roots_.clear();
  std::erase(liveEngines(), this);
  gCurrent = liveEngines().empty() ? nullptr : liveEngines().back();
}

Engine* Engine::current() {
  return gCurrent;
}

tween::TweenManager& Engine::tweens() {
  return *tweens_;
}

// --- Objects ---------------------------------------------------------------------------

GameObject* Engine::createObject(std::string name) {
  return adopt(std::make_unique<GameObject>(std::move(name)));
}

GameObject* Engine::adopt(std::unique_ptr<GameObject> root, bool wake) {
  GameObject* raw = root.get();
  roots_.push_back(std::move(root));
  raw->transform().markChanged();
  if (raw->engine_ != this) raw->attachEngine(this);
  if (wake) activateTree(*raw);
  return raw;
}

std::unique_ptr<GameObject> Engine::detachRoot(GameObject* root) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == root) {
      std::unique_ptr<GameObject> out = std::move(*it);
      roots_.erase(it);
      return out;
    }
  }
  return nullptr;
}

void Engine::activateTree(GameObject& obj) {
  refreshActivation(obj);
}

GameObject* Engine::find(std::string_view path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->destroyed() || r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (GameObject* g = r->findDescendant(path.substr(slash + 1))) return g;
  }
  return nullptr;
}

Component* Engine::findComponentByTypeName(std::string_view typeName, bool includeHidden) const {
  return firstMatch(index_.byTypeName(typeName), includeHidden);
}

Component* Engine::firstMatch(const std::vector<ComponentIndex::Group*>& groups,
                              bool includeHidden) const {
  // The earliest live one of each group; the earliest of those.
  Component* best = nullptr;
  for (const ComponentIndex::Group* g : groups) {
    for (Component* c : g->items) {
      if (best && c->order_ > best->order_) break;
      if (c->destroyed() || (!includeHidden && !c->gameObject().activeInHierarchy())) continue;
      best = c;
      break;
    }
  }
  return best;
}

void Engine::registerComponent(Component& c) {
  if (c.registered_) return;
  c.registered_ = true;
  if (!c.type_) c.type_ = Registry::global().find(std::type_index(typeid(c)));
  c.order_ = nextOrder_++;
  components_.push_back(&c);
  index_.add(c);
  if (c.destroyed_) index_.noteDestroyed(c);
  listHooks(c);
}

namespace {
constexpr std::uint8_t kHookBits[3] = {Component::kFixed, Component::kUpdate, Component::kLate};
}

void Engine::listHooks(Component& c) {
  // A type known to leave a hook alone is never visited for it; unknown types always are.
  std::uint8_t declared = c.type_ ? c.type_->hooks : std::uint8_t{Component::kAll};
  std::uint8_t want = static_cast<std::uint8_t>(declared & c.hooks_ & ~c.listed_);
  for (int i = 0; i < 3; ++i) {
    if (!(want & kHookBits[i])) continue;
    std::vector<Component*>& list = hookLists_[i];
    // Kept in registration order (components usually arrive last).
    auto at = std::upper_bound(
        list.begin(), list.end(), &c,
        [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    list.insert(at, &c);
    c.listed_ = static_cast<std::uint8_t>(c.listed_ | kHookBits[i]);
  }
}

void Engine::hooksChanged(Component& c) {
  // Hooks switched off stay listed and are skipped by the flag test; switched on ones join.
  if (!c.destroyed_) listHooks(c);
}

void Engine::refreshActivation(GameObject& obj) {
  if (obj.engine_ != this) return;
  // Components of the object first, then its children in order, as a depth-first walk.
  for (std::size_t i = 0; i < obj.components_.size(); ++i) refreshComponent(*obj.components_[i]);
  if (obj.children_.empty()) return;
  // A child's Awake or OnEnable may move children about (a pop-up moving itself to the root),
  // so walk a copy of the list and skip those that left.
  const std::size_t from = walkScratch_.size();
  for (auto& ch : obj.children_) walkScratch_.push_back(ch.get());
  const std::size_t to = walkScratch_.size();
  for (std::size_t i = from; i < to; ++i) {
    GameObject* ch = walkScratch_[i];  // nested calls push above `to` and pop back to it
    if (ch->parent_ == &obj) refreshActivation(*ch);
  }
  walkScratch_.resize(from);
}

void Engine::refreshComponent(Component& c) {
  if (c.destroyed_) return;
  GameObject& obj = *c.object_;
  bool objActive = obj.activeInHierarchy();
  if (objActive && !c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (c.destroyed_) return;
    objActive = obj.activeInHierarchy();
  }
  bool should = objActive && c.enabled_;
  if (should && !c.active_) {
    c.active_ = true;
    c.OnEnable();
    if (!c.started_ && !c.startQueued_ && !c.destroyed_) {
      c.startQueued_ = true;
      pendingStart_.push_back(&c);
    }
  } else if (!should && c.active_) {
    c.active_ = false;
    c.OnDisable();
  }
  if (!obj.activeInHierarchy()) stopRoutines(c);
}

void Engine::destroy(GameObject* obj) {
  if (!obj || obj->destroyed_ || obj->engine_ != this) return;
  destroyTree(*obj);
  pendingDestroyObjects_.push_back(obj);
  anyDestroyed_ = true;
}

void Engine::destroyTree(GameObject& obj) {
  if (obj.destroyed_) return;
  // Disable while the hierarchy still reads as it was, then mark.
  for (auto& c : obj.components_) markDestroyed(*c);
  for (auto& ch : obj.children_) destroyTree(*ch);
  obj.destroyed_ = true;
  obj.alive_.reset();
  tweens_->killOwner(obj.id());
}

void Engine::destroy(Component* c) {
  if (!c || c->destroyed_) return;
  markDestroyed(*c);
  anyDestroyed_ = true;
}

void Engine::markDestroyed(Component& c) {
  if (c.destroyed_) return;
  if (c.active_) {
    c.active_ = false;
    c.OnDisable();
  }
  c.destroyed_ = true;
  c.alive_.reset();
  cancelInvoke(c, nullptr);
  stopRoutines(c);
  anyDestroyed_ = true;
}

void Engine::removeDestroyed() {
  if (!anyDestroyed_) return;
  // OnDestroy for every component going away, then notify modules, then free. An OnDestroy may
  // destroy more (a manager taking its helpers with it): those get their OnDestroy in the next
  // round, before anything is freed.
  std::vector<Component*> dying;
  for (;;) {
    anyDestroyed_ = false;
    std::size_t before = dying.size();
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i];
      if (c->destroyed_ && !c->destroyNotified_) {
        c->destroyNotified_ = true;
        dying.push_back(c);
      }
    }
    if (dying.size() == before) break;
    for (std::size_t i = before; i < dying.size(); ++i) dying[i]->OnDestroy();
  }
  for (EngineModule* m : modules_) m->removalsBegin();
  for (Component* c : dying)
    for (EngineModule* m : modules_) m->componentRemoved(*c);
  for (EngineModule* m : modules_) m->removalsEnd();
  for (Component* c : dying) index_.noteDestroyed(*c);
  index_.prune();
  for (auto& list : hookLists_) std::erase_if(list, [](Component* c) { return c->destroyed_; });
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });

  // Destroyed components on live objects.
  std::vector<GameObject*> stack;
  for (auto& r : roots_) stack.push_back(r.get());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o->destroyed_) continue;
    std::erase_if(o->components_,
                  [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }

  // Destroyed objects: the topmost destroyed object of each tree is released by its owner.
  std::vector<GameObject*> tops;
  for (auto& r : roots_) stack.push_back(r.get());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o->destroyed_) {
      tops.push_back(o);
      continue;
    }
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  for (GameObject* o : tops) {
    std::vector<GameObject*> sub{o};
    while (!sub.empty()) {
      GameObject* s = sub.back();
      sub.pop_back();
      for (EngineModule* m : modules_) m->objectRemoved(*s);
      for (auto& ch : s->children_) sub.push_back(ch.get());
    }
    if (o->parent_) o->parent_->releaseChild(o).reset();
  }
  // Destroyed roots leave the list in one pass (the others keep their order), so removing many
  // costs one walk of the roots, not one each.
  std::vector<std::unique_ptr<GameObject>> gone;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i]->destroyed_) {
      gone.push_back(std::move(roots_[i]));
    } else {
      if (kept != i) roots_[kept] = std::move(roots_[i]);
      ++kept;
    }
  }
  roots_.resize(kept);
  // Freed last first, as the walk above found them.
  while (!gone.empty()) gone.pop_back();
  pendingDestroyObjects_.clear();
}

// --- Delays ----------------------------------------------------------------------------

void Engine::invoke(Component& c, const std::string& op, double seconds) {
  if (c.destroyed_) return;
  if (!c.type_ || !c.type_->op(op)) {
    log::error("Invoke: " + c.typeName() + " has no operation \"" + op + "\"");
    return;
  }
  invocations_.push_back({&c, op, time_.gameTime() + std::max(0.0, seconds), nextSeq_++});
}

void Engine::cancelInvoke(Component& c, const std::string* op) {
  for (auto& i : invocations_)
    if (i.owner == &c && (!op || i.op == *op)) i.cancelled = true;
}

bool Engine::isInvoking(const Component& c, const std::string& op) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) {
    return !i.cancelled && i.owner == &c && i.op == op;
  });
}

void Engine::runInvocations() {
  if (invocations_.empty()) return;
  // Due calls run in order of due time, then of scheduling. Each is looked up again just before
  // it runs, since an earlier one may have cancelled it (or destroyed its owner); calls
  // scheduled meanwhile wait for a later frame.
  double now = time_.gameTime();
  std::vector<std::pair<double, std::uint64_t>>& due = dueScratch_;
  due.clear();
  for (const Invocation& i : invocations_)
    if (!i.cancelled && i.due <= now + kTimeSlack) due.push_back({i.due, i.seq});
  std::sort(due.begin(), due.end());
  for (const auto& [when, seq] : due) {
    auto it = std::find_if(invocations_.begin(), invocations_.end(),
                           [seq = seq](const Invocation& i) { return i.seq == seq; });
    if (it == invocations_.end() || it->cancelled) continue;
    it->cancelled = true;  // taken; the vector may grow while the operation runs
    Component* owner = it->owner;
    std::string op = std::move(it->op);  // taken: nothing reads a cancelled call's name
    if (owner->destroyed_) continue;
    std::string error;
    if (!callOp(*owner, op, std::monostate{}, &error)) log::error("Invoke: " + error);
  }
  std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });
}

RoutineHandle Engine::startRoutine(Component& c, Routine r) {
  if (!r) return {};
  if (c.destroyed_ || !c.gameObject().activeInHierarchy()) {
    log::warning("routine not started: object \"" + c.gameObject().path() + "\" is hidden");
    return {};  // the Routine's destructor frees the frame
  }
  auto slot = std::make_unique<RoutineSlot>();
  slot->id = nextRoutineId_++;
  slot->owner = &c;
  slot->handle = r.release();
  RoutineSlot* raw = slot.get();
  std::uint64_t id = raw->id;
  routines_.push_back(std::move(slot));
  resumeRoutine(*raw);
  return RoutineHandle{id};
}

void Engine::resumeRoutine(RoutineSlot& slot) {
  slot.running = true;
  slot.handle.promise().waitKind = WaitKind::None;
  slot.handle.resume();
  slot.running = false;
  if (slot.handle.done() || slot.cancelled) {
    slot.handle.destroy();
    slot.handle = {};
    slot.cancelled = true;
  }
}

void Engine::stopRoutines(Component& c) {
  for (auto& s : routines_) {
    if (s->owner != &c || s->cancelled) continue;
    s->cancelled = true;
    if (!s->running && s->handle) {
      s->handle.destroy();
      s->handle = {};
    }
  }
}

bool Engine::routineRunning(RoutineHandle h) const {
  return std::any_of(
      routines_.begin(), routines_.end(),
      [&](const std::unique_ptr<RoutineSlot>& s) { return s->id == h.id() && !s->cancelled; });
}

std::size_t Engine::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(),
                    [](const std::unique_ptr<RoutineSlot>& s) { return !s->cancelled; }));
}

void Engine::runRoutines() {
  double game = time_.gameTime();
  double real = time_.realtimeSinceStartup();
  std::uint64_t frame = time_.frameCount();
  // Routines started while this runs wait for the next frame's pass.
  std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineSlot* s = routines_[i].get();
    if (s->cancelled || !s->handle) continue;
    const auto& p = s->handle.promise();
    bool due = false;
    switch (p.waitKind) {
      case WaitKind::GameSeconds:
        due = game + kTimeSlack >= p.waitUntil;
        break;
      case WaitKind::RealSeconds:
        due = real + kTimeSlack >= p.waitUntil;
        break;
      case WaitKind::NextFrame:
        due = frame >= p.waitFrame;
        break;
      case WaitKind::None:
        due = true;
        break;
    }
    if (due) resumeRoutine(*s);
  }
  std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->cancelled; });
}

// --- Frames ----------------------------------------------------------------------------

double Engine::capDelta() const {
  int fps = time_.targetFrameRate();
  return fps > 0 ? 1.0 / fps : 1.0 / 60.0;
}

void Engine::runPendingStarts() {
  // Those waiting now start by their start order; Start may enable further components, which
  // join this pass after them.
  auto byOrder = [](const Component* a, const Component* b) {
    return a->startOrder_ < b->startOrder_;
  };
  // Usually already in order (most start orders are 0): sorting then would only allocate.
  if (pendingStart_.size() > 1 &&
      !std::is_sorted(pendingStart_.begin(), pendingStart_.end(), byOrder))
    std::stable_sort(pendingStart_.begin(), pendingStart_.end(), byOrder);
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (c->destroyed_ || c->started_) continue;
    if (!c->active_) {
      c->startQueued_ = false;  // re-queued when it becomes active again
      continue;
    }
    c->started_ = true;
    c->Start();
  }
  // Components that were inactive here were un-queued; becoming active queues them again.
  pendingStart_.clear();
}

void Engine::forEachComponent(std::uint8_t hook, void (Component::*fn)()) {
  std::vector<Component*>& list = hookLists_[hook == Component::kFixed    ? 0
                                             : hook == Component::kUpdate ? 1
                                                                          : 2];
  // Components that join meanwhile wait for the next pass.
  std::size_t n = list.size();
  for (std::size_t i = 0; i < n && i < list.size(); ++i) {
    Component* c = list[i];
    if (!(c->hooks_ & hook) || !c->active_ || !c->started_ || c->destroyed_) continue;
    (c->*fn)();
  }
}

void Engine::frame(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;  // NaN, endless or negative: no time passes
  inFrame_ = true;
  Time& t = time_;
  t.frameCount_++;
  t.unscaledDeltaTime_ = static_cast<float>(dt);
  t.realTime_ += dt;
  double scaled = dt * t.timeScale_;
  t.deltaTime_ = static_cast<float>(scaled);
  t.gameTime_ += scaled;
  t.smoothDeltaTime_ += (t.deltaTime_ - t.smoothDeltaTime_) * 0.2f;
  tweens_->setTime(t.gameTime_, t.realTime_);

  runPendingStarts();

  t.accumulator_ += scaled;
  int steps = 0;
  while (t.accumulator_ + 1e-9 >= Time::kFixedDeltaTime && steps < Time::kMaxStepsPerFrame) {
    t.accumulator_ -= Time::kFixedDeltaTime;
    t.fixedTime_ += Time::kFixedDeltaTime;
    t.inFixedStep_ = true;
    forEachComponent(Component::kFixed, &Component::FixedUpdate);
    for (std::size_t i = 0; i < modules_.size(); ++i) modules_[i]->fixedStep(Time::kFixedDeltaTime);
    t.inFixedStep_ = false;
    runPendingStarts();
    ++steps;
  }

  runPendingStarts();
  forEachComponent(Component::kUpdate, &Component::Update);
  runInvocations();
  runRoutines();
  tweens_->update();
  forEachComponent(Component::kLate, &Component::LateUpdate);
  for (std::size_t i = 0; i < modules_.size(); ++i) modules_[i]->afterFrame();
  endOfFrame();
}

void Engine::endOfFrame() {
  removeDestroyed();
  inFrame_ = false;
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    pendingScene_ = -1;
    std::string error;
    if (!loadSceneNow(index, &error)) log::error(error);
  }
}

// --- Scenes ----------------------------------------------------------------------------

void Engine::loadScene(int buildIndex) {
  pendingScene_ = buildIndex;
}

void Engine::unloadScene() {
  // OnDisable may spawn objects while this runs, so walk a copy of the root list.
  std::vector<GameObject*> roots;
  for (auto& r : roots_)
    if (!r->persistent()) roots.push_back(r.get());
  for (GameObject* r : roots) destroyTree(*r);
  anyDestroyed_ = true;
  removeDestroyed();
}

namespace {
std::vector<SceneWarmUp>& warmUps() {
  static std::vector<SceneWarmUp> w;
  return w;
}
}  // namespace

RegisterSceneWarmUp::RegisterSceneWarmUp(SceneWarmUp warmUp) {
  warmUps().push_back(warmUp);
}

bool Engine::loadSceneNow(int buildIndex, std::string* error) {
  if (!sceneSource_) {
    if (error) *error = "no scene source is set; cannot load scene " + std::to_string(buildIndex);
    return false;
  }
  if (inFrame_ || loading_) {
    // Unloading now would free the very component asking, in the middle of its call.
    log::warning("scene " + std::to_string(buildIndex) +
                 " asked for at once during a frame or a load; it loads at the end of the frame");
    loadScene(buildIndex);
    return true;
  }
  struct Loading {
    bool& flag;
    explicit Loading(bool& f) : flag(f) { flag = true; }
    ~Loading() { flag = false; }
  } loading(loading_);
  unloadScene();
  // The new scene is the active one while its objects are created (an Awake may ask).
  int previous = activeScene_;
  activeScene_ = buildIndex;
  std::string err;
  if (!sceneSource_(buildIndex, *this, &err)) {
    activeScene_ = previous;
    if (error) *error = "scene " + std::to_string(buildIndex) + " failed to load: " + err;
    return false;
  }
  ++sceneLoads_;
  for (SceneWarmUp w : warmUps()) w(*this);
  if (onSceneLoaded) onSceneLoaded(buildIndex);
  return true;
}

std::uint64_t Engine::nextModulesVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void Engine::addModule(EngineModule* m) {
  if (std::find(modules_.begin(), modules_.end(), m) == modules_.end()) modules_.push_back(m);
  modulesVersion_ = nextModulesVersion();
}

void Engine::removeModule(EngineModule* m) {
  std::erase(modules_, m);
  modulesVersion_ = nextModulesVersion();
}

void applyGraphicsLevel(QualitySettings& q, int level) {
  switch (level) {
    case 0:
      q.shadowsCap = QualitySettings::Shadows::Off;
      q.resolutionScale = 0.6f;
      q.multisample = 0;
      q.drawDistance = 0.6f;
      break;
    case 1:
      q.shadowsCap = QualitySettings::Shadows::HardOnly;
      q.resolutionScale = 0.85f;
      q.multisample = 0;
      q.drawDistance = 0.8f;
      break;
    default:
      q.shadowsCap = QualitySettings::Shadows::All;
      q.resolutionScale = 1;
      q.multisample = 4;
      q.drawDistance = 1;
      break;
  }
}

const char* graphicsLevelName(int level) {
  return level == 0 ? "LOW" : level == 1 ? "MEDIUM" : "HIGH";
}

}  // namespace engine
