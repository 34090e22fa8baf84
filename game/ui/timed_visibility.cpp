/*
 * Switches objects on and off without any Update. DisableMe waits through Invoke, while
 * EnableChildWithDelay chains delayed calls, each step scheduling the next. DisableMe and
 * FirstTimeDisable also publish themselves in a static instance, which the latest Awake
 * overwrites.
 */
#include "game/ui/timed_visibility.h"

#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/tweens.h"

DisableMe::DisableMe() {
  setHooks(0);
}

void DisableMe::Awake() {
  instance = this;
}

void DisableMe::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void DisableMe::OnEnable() {
  // Shown again (hide, then show at once): the earlier wait must not cut the new showing short.
  CancelInvoke("killMe");
  // The name here, in CancelInvoke and in the registered op is the same string; change them
  // together.
  Invoke("killMe", time);
}

void DisableMe::killMe() {
  if (panel) panel->setActive(false);
}

EnableChildWithDelay::EnableChildWithDelay() {
  setHooks(0);
}

// Looked up afresh at each step, so the child switched is whichever is first at that moment;
// callers check for null.
engine::GameObject* EnableChildWithDelay::child() const {
  return gameObject().child(0);
}

// With a delay of 3 the child is hidden at once, shown at 3 s and hidden again at 5 s.
void EnableChildWithDelay::Start() {
  if (engine::GameObject* c = child()) c->setActive(false);
  engine::tw::delayedCall(*this, delay, [this] { EnableChild(); });
}

// Also registered as an op; each call schedules its own hiding.
void EnableChildWithDelay::EnableChild() {
  if (engine::GameObject* c = child()) c->setActive(true);
  engine::tw::delayedCall(*this, kShownSeconds, [this] { DisableAgain(); });
}

void EnableChildWithDelay::DisableAgain() {
  if (engine::GameObject* c = child()) c->setActive(false);
}

FirstTimeDisable::FirstTimeDisable() {
  setHooks(0);
}

void FirstTimeDisable::Awake() {
  instance = this;
}

void FirstTimeDisable::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void FirstTimeDisable::Start() {
  SetObject();
}

// Despite the class name, this switches the object on.
void FirstTimeDisable::SetObject() {
  gameObject().setActive(true);
}

static engine::TypeRegistrar<DisableMe> regDisableMe("DisableMe", [](auto& t) {
  t.field("panel", &DisableMe::panel).field("time", &DisableMe::time).op("killMe", &DisableMe::killMe);
});
static engine::TypeRegistrar<EnableChildWithDelay> regEnableChild("EnableChildWithDelay",
                                                                   [](auto& t) {
  t.field("delay", &EnableChildWithDelay::delay)
      .op("EnableChild", &EnableChildWithDelay::EnableChild)
      .op("DisableAgain", &EnableChildWithDelay::DisableAgain);
});
static engine::TypeRegistrar<FirstTimeDisable> regFirstTime("FirstTimeDisable", [](auto& t) {
  t.op("SetObject", &FirstTimeDisable::SetObject);
});
