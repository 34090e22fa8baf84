// Sound settings (effects and music switches, two volume sliders) restored from the preference
// store when the scene starts and saved on every change, and the scene's short effects played
// by index. One per scene that plays effects or shows the settings; gameplay reaches it through
// SoundManager::instance.
//
// Effects that are off are silenced by hiding the objects that carry their audio sources;
// music off hides the music object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/keys.h"
#include "platform/engine/component.h"

namespace engine {
class AudioSource;
struct AudioClip;
class GameObject;
class Slider;
}  // namespace engine

class SoundManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SoundManager";

  static inline std::string _SOUND_PP = keys::kSound;
  static inline std::string _MUSIC_PP = keys::kMusic;
  static inline std::string _SOUNDVOLUME_PP = keys::kSoundVolume;
  static inline std::string _MUSICVOLUME_PP = keys::kMusicVolume;
  static inline SoundManager* instance = nullptr;

  // The effect table, addressed by sound index.
  std::vector<engine::AudioClip*> audioClips;
  engine::AudioSource* sceneAudioSource = nullptr;
  // Whole values 0..10.
  engine::Slider* musicVolumeSlider = nullptr;
  engine::Slider* soundVolumeSlider = nullptr;
  // The "on" button shows while the thing is off, the "off" button while it is on.
  engine::GameObject* SoundOnButton = nullptr;
  engine::GameObject* SoundOffButton = nullptr;
  engine::GameObject* MusicOnButton = nullptr;
  engine::GameObject* MusicOffButton = nullptr;
  engine::GameObject* SoundAndMusicParent = nullptr;
  // Holds the music's audio source.
  engine::GameObject* Music = nullptr;
  // The objects carrying the scene's other audio sources.
  std::vector<engine::GameObject*> allaudioSources;
  // False while the settings are restored, so the sliders' notifications do not save.
  bool checkValueChanged = false;

  SoundManager();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // 0 off, 1 on; anything else does nothing.
  void SetSound(int choice);
  void SetMusic(int choice);
  // Bound to the sliders' value-change notifications.
  void SetMusicVolume();
  void SetSoundVolume();
  // Plays effect `index` once unless the effect source is still playing.
  void PlayAudio(int index);
  // Plays effect `index` once even over a playing effect.
  void PlayAudioRandomPitch(int index);
  // The click every button makes (entry `clickSoundIndex` of the effect table), over whatever
  // effect is playing; silent while effects are off, like every effect. A press whose own
  // operation already played an effect in this frame (the offer, closing the tutorial) is
  // answered by that effect instead.
  void PlayClick();
  int clickSoundIndex = 1;
  // Plays effect `index` once over whatever is playing (at pitch and volume 1).
  void PlayOver(int index);

 private:
  void played();
  std::uint64_t lastEffectFrame_ = ~std::uint64_t{0};
  engine::AudioClip* clipAt(int index, const char* op) const;
  engine::AudioSource* musicSource() const;
};
