/*
 * Two small visibility helpers: PanelToggle switches its own object on request, while ShowWith
 * compares its scene references after each frame's updates and switches content to match.
 */
#include "game/services/panel_toggle.h"

#include "platform/engine/object.h"

PanelToggle::PanelToggle() {
  setHooks(0);
}

void PanelToggle::Show() {
  gameObject().setActive(false);
  gameObject().setActive(true);
}

void PanelToggle::Hide() {
  gameObject().setActive(false);
}

void PanelToggle::reflect(engine::TypeBuilder<PanelToggle>& t) {
  t.op("Show", &PanelToggle::Show).op("Hide", &PanelToggle::Hide);
}

static engine::TypeRegistrar<PanelToggle> regPanelToggle("PanelToggle", &PanelToggle::reflect);

ShowWith::ShowWith() {
  setHooks(kLate);
}

void ShowWith::Start() {
  // Applies the rule once at start, so content does not wait for the first late update to be
  // right.
  LateUpdate();
}

void ShowWith::LateUpdate() {
  if (!content) return;
  bool want = target && !target->destroyed() && target->activeInHierarchy();
  for (engine::GameObject* o : unless)
    if (want && o && !o->destroyed() && o->activeInHierarchy()) want = false;
  // Acts only on a change, so setActive is not repeated every frame.
  if (content->activeSelf() != want) content->setActive(want);
}

void ShowWith::reflect(engine::TypeBuilder<ShowWith>& t) {
  t.field("target", &ShowWith::target)
      .field("content", &ShowWith::content)
      .field("unless", &ShowWith::unless);
}

static engine::TypeRegistrar<ShowWith> regShowWith("ShowWith", &ShowWith::reflect);
