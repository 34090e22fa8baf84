// Makes the audio model audible through OpenAL Soft: each AudioSource gets an OpenAL source for
// its main clip (looping when the source loops) and borrows pooled sources for one-shots.
// Pitch and volume follow the model, and the listener's gain follows AudioListener::volume().
// A main clip rising (fadeIn) has its gain followed every frame; one left to fall (fadeOut, a
// crossfade) keeps its voice, unowned, ramping down on the model's clock until it is silent.
// Clips are decoded once from their WAV files and kept for the run.
//
// With no sound device (a server, a container, CI) open() says so in the log and returns false;
// the backend then stays uninstalled and the game runs silently.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/audio.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace desktop {

class OpenAlAudio : public engine::AudioBackend {
 public:
  OpenAlAudio();
  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  // Opens the default device and installs itself as the engine's backend.
  bool open();
  bool isOpen() const { return context_ != nullptr; }
  // Once per frame: follows the listener volume and returns finished one-shot voices.
  void update();

  void play(engine::AudioSource& source, const engine::AudioClip& clip, bool oneShot,
            float volume) override;
  void stop(engine::AudioSource& source) override;
  void sourceChanged(engine::AudioSource& source) override;
  void sourceRemoved(engine::AudioSource& source) override;
  void fadeOut(engine::AudioSource& source, float seconds) override;
  void preload(const engine::AudioClip& clip) override;

  // Voices sounding now (tests, the frame bench).
  int activeVoices() const;

 private:
  struct Voice {
    unsigned id = 0;
    engine::AudioSource* owner = nullptr;
    float volumeScale = 1;  // one-shot volume relative to the source's
    bool oneShot = false;
    bool rising = false;  // a main clip whose gain still follows its fade-in
    // A tail: no owner, falling from `tailFrom` to silence over `tailSeconds`.
    bool tail = false;
    double tailStart = 0;
    float tailSeconds = 0, tailFrom = 0;
  };
  unsigned bufferFor(const engine::AudioClip& clip);
  Voice* voiceFor(engine::AudioSource& source, bool oneShot);
  void apply(Voice& v);

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::map<std::string, unsigned> buffers_;  // by file; 0 when it could not be loaded
  std::vector<Voice> voices_;
  float listenerGain_ = -1;
};

}  // namespace desktop
