/*
 * Moves the player from one scene to the next by timer or button, and hides an object some time
 * after it appears. The timer waits in a coroutine and then loads its scene, while the menu stores
 * a mode before it asks for the loading scene, so the choice is saved by the time the scene
 * changes. Each type's reflect function publishes its settings and operations by name, and the
 * registrars at the end tie those functions to the type names.
 */
#include "game/menus/placeholder_scenes.h"

#include <string>

#include "game/core/keys.h"
#include "game/core/modes.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/prefs.h"

PlaceholderSceneTimer::PlaceholderSceneTimer() {
  setHooks(0);
}

void PlaceholderSceneTimer::Start() {
  StartCoroutine(goOn());
}

engine::Routine PlaceholderSceneTimer::goOn() {
  // Read once, when the wait begins; changing it during the wait has no effect.
  if (realTime) {
    co_await engine::WaitRealtime{seconds};
  } else {
    co_await engine::WaitSeconds{seconds};
  }
  engine().loadScene(nextScene);
}

void PlaceholderSceneTimer::reflect(engine::TypeBuilder<PlaceholderSceneTimer>& t) {
  t.field("nextScene", &PlaceholderSceneTimer::nextScene)
      .field("seconds", &PlaceholderSceneTimer::seconds)
      .field("realTime", &PlaceholderSceneTimer::realTime);
}

PlaceholderMenu::PlaceholderMenu() {
  setHooks(0);
}

void PlaceholderMenu::Play() {
  engine().loadScene(loadingScene);
}

void PlaceholderMenu::PlayMode(int mode) {
  // The check comes before the store, so a refused value such as 3 keeps the mode saved earlier
  // and loads nothing.
  if (mode != modes::kClassic && mode != modes::kTime) {
    engine::log::warning("PlaceholderMenu.PlayMode(" + std::to_string(mode) +
                         "): expected 1 (classic) or 2 (time)");
    return;
  }
  engine::PreferenceStore::SetInt(keys::kMode, mode);
  Play();
}

void PlaceholderMenu::reflect(engine::TypeBuilder<PlaceholderMenu>& t) {
  t.field("loadingScene", &PlaceholderMenu::loadingScene)
      .op("Play", &PlaceholderMenu::Play)
      .op("PlayMode", &PlaceholderMenu::PlayMode);
}

PlaceholderHideAfter::PlaceholderHideAfter() {
  setHooks(0);
}

void PlaceholderHideAfter::OnEnable() {
  // Shown again (hide, then show): the wait starts over.
  CancelInvoke("Hide");
  // The string matches the operation name given in reflect. With 3 seconds, an object shown at 10
  // and again at 12 hides at 15, because the call due at 13 was cancelled.
  Invoke("Hide", seconds);
}

void PlaceholderHideAfter::Hide() {
  gameObject().setActive(false);
}

void PlaceholderHideAfter::reflect(engine::TypeBuilder<PlaceholderHideAfter>& t) {
  t.field("seconds", &PlaceholderHideAfter::seconds).op("Hide", &PlaceholderHideAfter::Hide);
}

static engine::TypeRegistrar<PlaceholderHideAfter> regHideAfter("PlaceholderHideAfter",
                                                                &PlaceholderHideAfter::reflect);
static engine::TypeRegistrar<PlaceholderSceneTimer> regTimer("PlaceholderSceneTimer",
                                                             &PlaceholderSceneTimer::reflect);
static engine::TypeRegistrar<PlaceholderMenu> regMenu("PlaceholderMenu", &PlaceholderMenu::reflect);
