/*
 * Links a component to its object, its registered type and the engine. Timers and routines are
 * passed to the engine with the component as owner, while changes of hooks or enabled state are
 * reported to it so it can update its own records.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/registry.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
  return object_->transform();
}

std::weak_ptr<void> Component::lifeToken() const {
  // The temporary owner dies at once, leaving an expired token that still has a control block.
  // Binding code reads that as gone, whereas an empty token would mean never set.
  if (destroyed_) return std::weak_ptr<void>(std::make_shared<int>(0));  // born expired
  // Made on first request, so components nobody tracks cost no allocation.
  if (!alive_) alive_ = std::make_shared<int>(0);
  return alive_;
}

// Falls back to the current engine when the object has none; one of the two must exist, as the
// result is dereferenced.
Engine& Component::engine() const {
  Engine* e = object_ ? object_->engine() : nullptr;
  if (!e) e = Engine::current();
  return *e;
}

std::string Component::typeName() const {
  if (type_) return type_->name;
  const TypeInfo* t = Registry::global().find(std::type_index(typeid(*this)));
  return t ? t->name : std::string(typeid(*this).name());
}

bool Component::isType(std::string_view name) const {
  if (type_) return type_->name == name;
  return typeName() == name;
}

void Component::setHooks(std::uint8_t hooks) {
  hooks_ = hooks;
  if (registered_ && object_ && object_->engine()) object_->engine()->hooksChanged(*this);
}

void Component::setEnabled(bool on) {
  // Setting the same state again must not trigger another refresh.
  if (enabled_ == on) return;
  enabled_ = on;
  if (object_ && object_->engine() && !destroyed_) object_->engine()->refreshComponent(*this);
}

void Component::Invoke(const std::string& op, float seconds) {
  engine().invoke(*this, op, seconds);
}
void Component::CancelInvoke() {
  engine().cancelInvoke(*this, nullptr);
}
void Component::CancelInvoke(const std::string& op) {
  engine().cancelInvoke(*this, &op);
}
bool Component::IsInvoking(const std::string& op) const {
  return engine().isInvoking(*this, op);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  return engine().startRoutine(*this, std::move(routine));
}
void Component::StopAllCoroutines() {
  engine().stopRoutines(*this);
}

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight just to learn its type. Nothing leaves this function, so a
    // failing routine ends without unwinding into whoever resumed it.
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    log::error("routine ended by an unknown exception");
  }
}

}  // namespace engine
