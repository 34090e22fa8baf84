/*
 * Keeps the scene's sound and music switches and volumes in step with the preference store, and
 * plays one-shot effects from an indexed clip list. Start restores the stored settings into the
 * buttons, sliders and audio; after that the setters write each change straight back. Effects go
 * through one shared source, and each one played stamps the current frame. A listener for button
 * presses, installed during static initialization, reads that stamp through PlayClick so that a
 * click does not double an effect of the same frame.
 */
#include "game/menus/sound_manager.h"

#include <string>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

using engine::PreferenceStore;

namespace {
// Tolerates null, so a scene may leave out some of the buttons or sources.
void show(engine::GameObject* obj, bool shown) {
  if (obj) obj->setActive(shown);
}
}  // namespace

SoundManager::SoundManager() {
  setHooks(0);
}

// The last manager to wake becomes the one that button presses reach.
void SoundManager::Awake() {
  instance = this;
}

void SoundManager::OnDestroy() {
  engine::releaseInstance(instance, this);
}

// The flag stays down while the sliders are filled, because SetMusicVolume and SetSoundVolume
// return at once without it. A slider that reports its change here therefore cannot write to the
// preferences or set a volume.
void SoundManager::Start() {
  checkValueChanged = false;
  SetSound(PreferenceStore::GetInt(_SOUND_PP, keys::defaults::kSound));
  SetMusic(PreferenceStore::GetInt(_MUSIC_PP, keys::defaults::kMusic));
  SetMusicVolume();
  SetSoundVolume();
  if (soundVolumeSlider)
    soundVolumeSlider->setValue(
        static_cast<float>(PreferenceStore::GetInt(_SOUNDVOLUME_PP, keys::defaults::kSoundVolume)));
  if (musicVolumeSlider)
    musicVolumeSlider->setValue(
        static_cast<float>(PreferenceStore::GetInt(_MUSICVOLUME_PP, keys::defaults::kMusicVolume)));
  // The restore plays music at half the volume the slider gives once the player moves it; the
  // menus have always sounded this way, so it is kept.
  if (auto* music = musicSource(); music && musicVolumeSlider)
    music->setVolume(musicVolumeSlider->value() / 10.0f * 0.5f);
  // Slider units are tenths of full volume: 7 gives 0.7. With no slider the stored volume is not
  // applied.
  if (soundVolumeSlider) engine::AudioListener::setVolume(soundVolumeSlider->value() / 10.0f);
  checkValueChanged = true;
}

// Stores and shows the switch together. The button on view offers the opposite state: with choice
// 1 the off button appears. Values other than 0 and 1 change nothing, neither scene nor
// preference.
void SoundManager::SetSound(int choice) {
  if (choice != 0 && choice != 1) return;
  bool on = choice == 1;
  show(SoundOnButton, !on);
  show(SoundOffButton, on);
  for (engine::GameObject* obj : allaudioSources) show(obj, on);
  PreferenceStore::SetInt(_SOUND_PP, choice);
}

void SoundManager::SetMusic(int choice) {
  if (choice != 0 && choice != 1) return;
  bool on = choice == 1;
  show(MusicOnButton, !on);
  show(MusicOffButton, on);
  show(Music, on);
  PreferenceStore::SetInt(_MUSIC_PP, choice);
}

void SoundManager::SetMusicVolume() {
  if (!checkValueChanged || !musicVolumeSlider) return;
  float v = musicVolumeSlider->value();
  // The store keeps whole steps while the playing volume keeps the fraction: 7.6 sounds at 0.76
  // but is stored as 7, so the slider returns at 7 on the next Start.
  PreferenceStore::SetInt(_MUSICVOLUME_PP, static_cast<int>(v));
  if (auto* music = musicSource()) music->setVolume(v / 10.0f);
}

void SoundManager::SetSoundVolume() {
  if (!checkValueChanged || !soundVolumeSlider) return;
  float v = soundVolumeSlider->value();
  PreferenceStore::SetInt(_SOUNDVOLUME_PP, static_cast<int>(v));
  engine::AudioListener::setVolume(v / 10.0f);
}

// Looked up anew on each call; callers must test for null, which is the result when Music is
// unset.
engine::AudioSource* SoundManager::musicSource() const {
  return Music ? Music->getComponent<engine::AudioSource>() : nullptr;
}

// Shared check for PlayAudio and PlayAudioRandomPitch: null means do not play, and the reason has
// already been logged. A non-null result also guarantees that sceneAudioSource is set.
engine::AudioClip* SoundManager::clipAt(int index, const char* op) const {
  std::string where = std::string("SoundManager.") + op + "(" + std::to_string(index) + ") on " +
                      gameObject().path();
  if (!sceneAudioSource) {
    engine::log::warning(where + ": no sceneAudioSource is set; effect not played");
    return nullptr;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= audioClips.size()) {
    engine::log::warning(where + ": index outside the clip list (" +
                         std::to_string(audioClips.size()) + " clips); effect not played");
    return nullptr;
  }
  engine::AudioClip* clip = audioClips[static_cast<std::size_t>(index)];
  if (!clip) engine::log::warning(where + ": clip list entry is empty; effect not played");
  return clip;
}

void SoundManager::PlayAudio(int index) {
  engine::AudioClip* clip = clipAt(index, "PlayAudio");
  if (!clip) return;
  // Done before the test below, so even a dropped call resets the source's pitch and volume.
  sceneAudioSource->setPitch(1);
  sceneAudioSource->setVolume(1);
  if (sceneAudioSource->isPlaying()) return;  // an effect is still sounding: drop this one
  sceneAudioSource->PlayOneShot(clip);
  // Reached only when the clip was started; a dropped effect leaves no stamp, so the click can
  // still sound in that frame.
  played();
}

void SoundManager::played() {
  lastEffectFrame_ = engine().time().frameCount();
}

// Unlike PlayAudio, it plays over an effect that is still sounding and keeps the source's present
// volume.
void SoundManager::PlayAudioRandomPitch(int index) {
  engine::AudioClip* clip = clipAt(index, "PlayAudioRandomPitch");
  if (!clip) return;
  // A whole number in [1, 2): always 1. Kept as a draw so the shared random sequence matches.
  sceneAudioSource->setPitch(static_cast<float>(engine().random().rangeInt(1, 2)));
  sceneAudioSource->PlayOneShot(clip);
  played();
}

void SoundManager::PlayClick() {
  // Any effect started earlier in this frame stands in for the click, including the click of
  // another button.
  if (lastEffectFrame_ == engine().time().frameCount()) return;
  PlayOver(clickSoundIndex);
}

// Plays without waiting for the source to fall quiet. A missing source, bad index or empty entry
// is passed over without a warning, so a scene with no click clip does not log on every press.
void SoundManager::PlayOver(int index) {
  if (!sceneAudioSource || index < 0 || static_cast<std::size_t>(index) >= audioClips.size())
    return;
  engine::AudioClip* clip = audioClips[static_cast<std::size_t>(index)];
  if (!clip) return;
  sceneAudioSource->setPitch(1);
  sceneAudioSource->setVolume(1);
  sceneAudioSource->PlayOneShot(clip);
  played();
}

namespace {
// Every press of every button is answered with the scene's click.
const bool gClickSound = [] {
  // The manager is looked up at press time, since none exists yet when this runs and scenes may
  // replace it later.
  engine::Button::clickListener() = [](engine::Button&) {
    if (SoundManager::instance && !SoundManager::instance->destroyed())
      SoundManager::instance->PlayClick();
  };
  return true;
}();
}  // namespace

static engine::TypeRegistrar<SoundManager> regSoundManager("SoundManager", [](auto& t) {
  using S = SoundManager;
  // The strings are separate from the C++ names, so renaming a member does not change the name it
  // is registered under.
  t.staticField("_SOUND_PP", &S::_SOUND_PP)
      .staticField("_MUSIC_PP", &S::_MUSIC_PP)
      .staticField("_SOUNDVOLUME_PP", &S::_SOUNDVOLUME_PP)
      .staticField("_MUSICVOLUME_PP", &S::_MUSICVOLUME_PP)
      .field("audioClips", &S::audioClips)
      .field("sceneAudioSource", &S::sceneAudioSource)
      .field("musicVolumeSlider", &S::musicVolumeSlider)
      .field("soundVolumeSlider", &S::soundVolumeSlider)
      .field("SoundOnButton", &S::SoundOnButton)
      .field("SoundOffButton", &S::SoundOffButton)
      .field("MusicOnButton", &S::MusicOnButton)
      .field("MusicOffButton", &S::MusicOffButton)
      .field("SoundAndMusicParent", &S::SoundAndMusicParent)
      .field("Music", &S::Music)
      .field("allaudioSources", &S::allaudioSources)
      .field("checkValueChanged", &S::checkValueChanged)
      .op("SetSound", &S::SetSound)
      .op("SetMusic", &S::SetMusic)
      .op("SetMusicVolume", &S::SetMusicVolume)
      .op("SetSoundVolume", &S::SetSoundVolume)
      .op("PlayAudio", &S::PlayAudio)
      .op("PlayAudioRandomPitch", &S::PlayAudioRandomPitch)
      .field("clickSoundIndex", &S::clickSoundIndex)
      .op("PlayClick", &S::PlayClick)
      .op("PlayOver", &S::PlayOver);
});
