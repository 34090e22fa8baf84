// The audio model: clips, sources and the global listener volume.
//
// Headless, a source's playing state is computed from the clip's length and pitch on the
// engine's unscaled clock (sound does not slow down with the time scale). The front end plays
// the same events for real through an AudioBackend. Every play is also recorded in a short
// history that scripted sessions print (`print audio`).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/codec.h"
#include "platform/engine/component.h"

namespace engine {

struct AudioClip {
  std::string name;
  std::string file;  // absolute path of the sound file; empty for generated clips
  float length = 0;  // seconds at pitch 1
};

// Clips live for the whole run. "horn" loads content/sounds/horn.wav (its length from the WAV
// header); unknown names are an error at scene load.
AudioClip* findClip(const std::string& name, std::string* error);
// Registers a clip that has no file (tests, generated sounds).
AudioClip* registerClip(const std::string& name, float length);

template <>
struct FieldCodec<AudioClip*> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "clip"; }
  static void read(const nlohmann::json& j, AudioClip*& out, RefResolver& r);
  static nlohmann::json write(const AudioClip* c);
};

class AudioSource;

// Implemented by the front end to make the model audible.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(AudioSource& source, const AudioClip& clip, bool oneShot, float volume) = 0;
  virtual void stop(AudioSource& source) = 0;
  virtual void sourceChanged(AudioSource& /*source*/) {}  // pitch, volume
  virtual void sourceRemoved(AudioSource& source) = 0;
};
void setAudioBackend(AudioBackend* backend);

struct AudioEvent {
  double time;  // unscaled seconds since start
  std::string source;
  std::string clip;
  float pitch;
  float volume;
  bool oneShot;
};

class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  AudioClip* clip = nullptr;
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0;

  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void setPitch(float p);  // clamped to -3..3

  // Plays `clip` from the start (stops what was playing on the source itself). A looping clip
  // that is playing when the source is hidden or disabled starts again when it is shown.
  void Play();
  void Stop();
  // Plays `c` over whatever is playing.
  void PlayOneShot(AudioClip* c, float volumeScale = 1);
  // True while the main clip or any one-shot is still sounding.
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void describe(nlohmann::json& j) const override;

 private:
  double endOf(const AudioClip* c, double start) const;
  float volume_ = 1, pitch_ = 1;
  double mainStart_ = -1;
  bool resumeOnEnable_ = false;  // a loop was playing when the source was hidden
  std::vector<std::pair<const AudioClip*, double>> oneShots_;
};

class AudioListener {
 public:
  // Scales every sound, music included.
  static float volume();
  static void setVolume(float v);  // clamped to 0..1
};

// What played recently, oldest first (the last 256 plays).
const std::vector<AudioEvent>& audioHistory();
void clearAudioHistory();

}  // namespace engine
