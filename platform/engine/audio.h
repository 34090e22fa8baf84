// The audio model: clips, sources and the global listener volume.
//
// Headless, a source's playing state is computed from the clip's length and pitch on the
// engine's unscaled clock (sound does not slow down with the time scale). The front end plays
// the same events for real through an AudioBackend. Every play is also recorded in a short
// history that scripted sessions print (`print audio`).
//
// Music crossfades: a source with `fadeIn` rises from silence when it starts, and one with
// `fadeOut` leaves its loop sounding as a tail that falls to silence when its object is hidden
// or destroyed (a scene change), so the next scene's music comes in under the last one's.
// `crossfadeTo` swaps a source's clip the same way within a scene. Tails are kept by the model
// (`audioTails()`), on the same unscaled clock.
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
  // The source's main clip goes on without it, falling from its present gain to silence over
  // `seconds`; the source itself is free for a new clip at once.
  virtual void fadeOut(AudioSource& source, float /*seconds*/) { stop(source); }
  // Gets a clip ready to play without a pause (a long piece of music decodes for a while).
  virtual void preload(const AudioClip& /*clip*/) {}
};
void setAudioBackend(AudioBackend* backend);
// Asks the front end to have `clip` ready, so that a later change to it does not stall a frame.
void preloadClip(const AudioClip* clip);

struct AudioEvent {
  double time;  // unscaled seconds since start
  std::string source;
  std::string clip;
  float pitch;
  float volume;
  bool oneShot;
  float fadeIn = 0;  // seconds the play rises from silence
};

// A looping clip that has left its source and is falling to silence.
struct AudioTail {
  std::string source;  // the path of the object it left
  const AudioClip* clip;
  float volume;        // the source's volume when it left
  double start;        // unscaled seconds
  float seconds;       // until silent
  float gain(double t) const;  // 1 at `start`, 0 from `start + seconds` on
};

class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  AudioClip* clip = nullptr;
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0;
  // Seconds a play rises from silence to the volume (0: at once).
  float fadeIn = 0;
  // Seconds a loop goes on falling to silence after the object is hidden or destroyed (0: it
  // stops at once). Stop() always stops at once.
  float fadeOut = 0;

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
  // Leaves the clip that is playing as a tail falling to silence over `seconds` and starts `c`
  // rising over the same time. A source that plays nothing just starts `c` (with the rise);
  // one that already plays `c` carries on; a hidden one takes `c` for when it is shown.
  void crossfadeTo(AudioClip* c, float seconds);
  // The share of the volume the main clip sounds at now: below 1 while it rises.
  float fadeGain() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void describe(nlohmann::json& j) const override;

 private:
  double endOf(const AudioClip* c, double start) const;
  float volume_ = 1, pitch_ = 1;
  void leaveTail(float seconds);
  double mainStart_ = -1;
  float mainFade_ = 0;  // the rise of the play now sounding
  bool resumeOnEnable_ = false;  // a loop was playing when the source was hidden
  std::vector<std::pair<const AudioClip*, double>> oneShots_;
};

class AudioListener {
 public:
  // Scales every sound, music included.
  static float volume();
  static void setVolume(float v);  // clamped to 0..1
};

// The unscaled clock the model keeps sound on (the front end ramps fades on it too).
double audioClock();

// Tails still sounding, oldest first (finished ones are dropped as this is read).
const std::vector<AudioTail>& audioTails();

// What played recently, oldest first (the last 256 plays).
const std::vector<AudioEvent>& audioHistory();
void clearAudioHistory();

}  // namespace engine
