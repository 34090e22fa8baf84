/*
 * Plays the engine's audio on a pool of OpenAL sources, its voices. A play request turns the clip
 * into a cached buffer, takes a voice and starts it with pitch and gain worked out from the owning
 * source. A voice is either owned, an unowned tail fading out, or free for reuse; update() frees
 * finished one-shots and silent tails, so it has to keep running each frame. Until open() succeeds
 * context_ is null and play requests do nothing.
 */
#include "platform/desktop/audio/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "platform/desktop/audio/wav.h"
#include "platform/base/log.h"

namespace desktop {

namespace {
// More than this many voices at once is a runaway loop, not a soundscape.
constexpr std::size_t kMaxVoices = 64;
}  // namespace

OpenAlAudio::OpenAlAudio() = default;

// Uninstalls the backend first so the engine stops calling in, then deletes sources before
// buffers, because OpenAL will not delete a buffer still attached to a source.
OpenAlAudio::~OpenAlAudio() {
  engine::setAudioBackend(nullptr);
  if (!context_) return;
  for (Voice& v : voices_) {
    alSourceStop(v.id);
    alDeleteSources(1, &v.id);
  }
  for (auto& [f, b] : buffers_)
    if (b) alDeleteBuffers(1, &b);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

bool OpenAlAudio::open() {
  device_ = alcOpenDevice(nullptr);
  if (!device_) {
    engine::log::warning("audio: no sound device; the game runs silently");
    return false;
  }
  context_ = alcCreateContext(device_, nullptr);
  if (!context_ || !alcMakeContextCurrent(context_)) {
    engine::log::warning("audio: the sound device would not start; the game runs silently");
    if (context_) alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    return false;
  }
  const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
  engine::log::info(std::string("audio: playing through ") + (name ? name : "the default device"));
  engine::setAudioBackend(this);
  // listenerGain_ starts at -1, so this first call sends the listener volume before anything
  // plays.
  update();
  return true;
}

unsigned OpenAlAudio::bufferFor(const engine::AudioClip& clip) {
  auto it = buffers_.find(clip.file);
  if (it != buffers_.end()) return it->second;
  unsigned buf = 0;
  WavData wav;
  std::string error;
  if (clip.file.empty()) {
    // Generated clips have no file to play.
  } else if (!loadWav(clip.file, &wav, &error)) {
    engine::log::warning("audio: clip \"" + clip.name + "\": " + error);
  } else if (!wav.samples.empty()) {
    alGenBuffers(1, &buf);
    alBufferData(buf, wav.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, wav.samples.data(),
                 static_cast<ALsizei>(wav.samples.size() * sizeof(std::int16_t)), wav.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      engine::log::warning("audio: clip \"" + clip.name + "\" could not be loaded into the device");
      alDeleteBuffers(1, &buf);
      buf = 0;
    }
  }
  // Failures are cached as 0 too, so a bad file is read and warned about once, not on every play.
  buffers_[clip.file] = buf;
  return buf;
}

// A source's main clip reuses the main voice it already owns; each one-shot takes a separate one.
// Returns null at the voice limit or when OpenAL has no source to give, and play() then drops the
// sound. The pointer holds only until voices_ next grows.
OpenAlAudio::Voice* OpenAlAudio::voiceFor(engine::AudioSource& source, bool oneShot) {
  if (!oneShot)
    for (Voice& v : voices_)
      if (v.owner == &source && !v.oneShot) return &v;
  // A free pooled voice (finished and unowned) first.
  for (Voice& v : voices_)
    if (!v.owner && !v.tail) {
      v.owner = &source;
      v.oneShot = oneShot;
      return &v;
    }
  if (voices_.size() >= kMaxVoices) return nullptr;
  Voice v;
  alGenSources(1, &v.id);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alSourcei(v.id, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(v.id, AL_POSITION, 0, 0, 0);
  v.owner = &source;
  v.oneShot = oneShot;
  voices_.push_back(v);
  return &voices_.back();
}

void OpenAlAudio::apply(Voice& v) {
  if (!v.owner) return;
  float pitch = std::fabs(v.owner->pitch());
  // OpenAL cannot play backwards or at pitch 0: a silent pitch is a silent voice.
  float fade = v.oneShot ? 1.0f : v.owner->fadeGain();
  float gain = pitch < 0.01f ? 0.0f : v.owner->volume() * v.volumeScale * fade;
  // Pitch -1 plays forwards at 1; pitch 0 goes out as 0.01 with the gain already 0, since OpenAL
  // wants a positive pitch.
  alSourcef(v.id, AL_PITCH, std::max(pitch, 0.01f));
  alSourcef(v.id, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

void OpenAlAudio::play(engine::AudioSource& source, const engine::AudioClip& clip, bool oneShot,
                       float volume) {
  if (!context_) return;
  unsigned buf = bufferFor(clip);
  if (!buf) return;
  Voice* v = voiceFor(source, oneShot);
  if (!v) return;
  // A reused main voice may still be playing, and OpenAL rejects a buffer change on a playing
  // source.
  alSourceStop(v->id);
  alSourcei(v->id, AL_BUFFER, static_cast<ALint>(buf));
  // A looping one-shot would never reach AL_STOPPED, so update() could not free it.
  alSourcei(v->id, AL_LOOPING, !oneShot && source.loop ? AL_TRUE : AL_FALSE);
  float base = source.volume();
  // apply() multiplies by the source's volume, so it is divided out here: 0.2 on a source at 0.5
  // gives scale 0.4, and 0.5 * 0.4 is 0.2 again.
  v->volumeScale = oneShot ? (base > 0 ? volume / base : 0.0f) : 1.0f;
  v->rising = !oneShot;
  apply(*v);
  alSourcePlay(v->id);
}

void OpenAlAudio::stop(engine::AudioSource& source) {
  if (!context_) return;
  for (Voice& v : voices_)
    if (v.owner == &source) {
      alSourceStop(v.id);
      alSourcei(v.id, AL_BUFFER, 0);
      v.owner = nullptr;
    }
}

void OpenAlAudio::sourceChanged(engine::AudioSource& source) {
  if (!context_) return;
  for (Voice& v : voices_)
    if (v.owner == &source) apply(v);
}

// Voices hold raw owner pointers that update() dereferences, so none may outlive its source.
void OpenAlAudio::sourceRemoved(engine::AudioSource& source) {
  stop(source);
}

void OpenAlAudio::preload(const engine::AudioClip& clip) {
  if (context_) bufferFor(clip);
}

void OpenAlAudio::fadeOut(engine::AudioSource& source, float seconds) {
  if (!context_) return;
  for (Voice& v : voices_)
    if (v.owner == &source && !v.oneShot) {
      // Falls from the gain OpenAL holds now, so a clip cut off during its fade-in does not jump.
      // With the owner cleared, the source's next main clip takes another voice and the two
      // overlap.
      ALfloat gain = 0;
      alGetSourcef(v.id, AL_GAIN, &gain);
      v.owner = nullptr;
      v.tail = true;
      v.tailStart = engine::audioClock();
      v.tailSeconds = seconds;
      v.tailFrom = gain;
    }
}

void OpenAlAudio::update() {
  if (!context_) return;
  float g = engine::AudioListener::volume();
  if (g != listenerGain_) {
    alListenerf(AL_GAIN, g);
    listenerGain_ = g;
  }
  double now = engine::audioClock();
  for (Voice& v : voices_) {
    if (v.tail) {
      // A 2-second tail from gain 0.8 has 0.75 left after half a second and plays at 0.6.
      float left = v.tailSeconds > 0 ? 1.0f - static_cast<float>((now - v.tailStart) / v.tailSeconds)
                                     : 0.0f;
      if (left <= 0) {
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        v.tail = false;
      } else {
        alSourcef(v.id, AL_GAIN, v.tailFrom * left);
      }
      continue;
    }
    if (v.owner && v.rising) {
      apply(v);  // once more after it reaches 1, so it ends on the full volume
      v.rising = v.owner->fadeGain() < 1;
    }
    if (!v.owner || !v.oneShot) continue;
    ALint state = 0;
    alGetSourcei(v.id, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      alSourcei(v.id, AL_BUFFER, 0);
      v.owner = nullptr;
    }
  }
}

int OpenAlAudio::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_) {
    if (!v.owner && !v.tail) continue;
    ALint state = 0;
    alGetSourcei(v.id, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) ++n;
  }
  return n;
}

}  // namespace desktop
