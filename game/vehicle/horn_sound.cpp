/*
 * Plays the horn through the registered PlayHorn operation; without an audio source the press only
 * logs a warning.
 */
#include "game/vehicle/horn_sound.h"

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

HornSound::HornSound() {
  setHooks(0);
}

void HornSound::PlayHorn() {
  if (!HornAudioSource) {
    engine::log::warning("HornSound on " + gameObject().path() + ": no HornAudioSource");
    return;
  }
  // Set before Play, so the new pitch already holds when this honk begins.
  HornAudioSource->setPitch(engine().random().range(0.9f, 1.0f));
  HornAudioSource->Play();
}

static engine::TypeRegistrar<HornSound> regHornSound("HornSound", [](auto& t) {
  t.field("HornAudioSource", &HornSound::HornAudioSource).op("PlayHorn", &HornSound::PlayHorn);
});
