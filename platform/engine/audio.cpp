#include "platform/engine/audio.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {
std::map<std::string, std::unique_ptr<AudioClip>>& clips() {
  static std::map<std::string, std::unique_ptr<AudioClip>> c;
  return c;
}
AudioBackend* gBackend = nullptr;
float gListenerVolume = 1;
std::vector<AudioEvent>& history() {
  static std::vector<AudioEvent> h;
  return h;
}
std::vector<AudioTail>& tails() {
  static std::vector<AudioTail> t;
  return t;
}

double now() {
  Engine* e = Engine::current();
  return e ? e->time().realtimeSinceStartup() : 0.0;
}

// Length of a PCM WAV file from its header; negative when it is not one.
double wavLength(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return -1;
  std::uint32_t byteRate = 0;
  while (in) {
    char id[4];
    std::uint32_t size = 0;
    if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return -1;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      char fmt[16];
      if (size < 16 || !in.read(fmt, 16)) return -1;
      std::memcpy(&byteRate, fmt + 8, 4);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(id, "data", 4) == 0) {
      return byteRate ? static_cast<double>(size) / byteRate : -1;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return -1;
}

// Length of an Ogg Vorbis file; negative when it is not one.
double oggLength(const std::string& path) {
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &err, nullptr);
  if (!v) return -1;
  double len = stb_vorbis_stream_length_in_seconds(v);
  stb_vorbis_close(v);
  return len > 0 ? len : -1;
}

void record(const AudioSource& s, const AudioClip& c, bool oneShot, float volume,
            float fadeIn = 0) {
  auto& h = history();
  if (h.size() >= 256) h.erase(h.begin());
  h.push_back({now(), s.gameObject().path(), c.name, s.pitch(), volume, oneShot, fadeIn});
}

float positiveSeconds(float s) {
  return std::isfinite(s) && s > 0 ? s : 0.0f;
}

struct ClipProvider {
  ClipProvider() {
    Assets::setProvider("clip", [](const std::string& name, std::string* error) -> void* {
      return findClip(name, error);
    });
  }
} gClipProvider;
}  // namespace

AudioClip* findClip(const std::string& name, std::string* error) {
  auto it = clips().find(name);
  if (it != clips().end()) return it->second.get();
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') == 0) {
    if (error) *error = "bad clip name \"" + name + "\"";
    return nullptr;
  }
  std::string path = contentRoot() + "/sounds/" + name + ".wav";
  double len = wavLength(path);
  if (len < 0) {
    // Music is kept as Ogg Vorbis.
    std::string ogg = contentRoot() + "/sounds/" + name + ".ogg";
    double oggLen = oggLength(ogg);
    if (oggLen < 0) {
      if (error)
        *error = "no sound \"" + name + "\" (expected a PCM WAV file at " + path +
                 " or an Ogg Vorbis file at " + ogg + ")";
      return nullptr;
    }
    path = ogg;
    len = oggLen;
  }
  auto clip = std::make_unique<AudioClip>(AudioClip{name, path, static_cast<float>(len)});
  AudioClip* raw = clip.get();
  clips()[name] = std::move(clip);
  return raw;
}

AudioClip* registerClip(const std::string& name, float length) {
  auto& slot = clips()[name];
  if (!slot) slot = std::make_unique<AudioClip>();
  slot->name = name;
  slot->length = length;
  return slot.get();
}

void FieldCodec<AudioClip*>::read(const nlohmann::json& j, AudioClip*& out, RefResolver& r) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a sound name, got " + jsonTypeName(j));
  out = static_cast<AudioClip*>(r.asset("clip", j.get<std::string>()));
}

nlohmann::json FieldCodec<AudioClip*>::write(const AudioClip* c) {
  if (!c) return nullptr;
  return c->name;
}

void setAudioBackend(AudioBackend* backend) {
  gBackend = backend;
}

void preloadClip(const AudioClip* clip) {
  if (gBackend && clip) gBackend->preload(*clip);
}

void AudioSource::setVolume(float v) {
  volume_ = std::isnan(v) ? 0.0f : clamp01(v);
  if (gBackend) gBackend->sourceChanged(*this);
}

void AudioSource::setPitch(float p) {
  pitch_ = std::isnan(p) ? 1.0f : clampf(p, -3.0f, 3.0f);
  if (gBackend) gBackend->sourceChanged(*this);
}

double AudioSource::endOf(const AudioClip* c, double start) const {
  float p = std::fabs(pitch_);
  if (!c || p < 1e-4f) return start;  // a silent pitch never ends on its own... treat as stopped
  return start + c->length / p;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled() || !clip) return;
  mainStart_ = now();
  mainFade_ = positiveSeconds(fadeIn);
  record(*this, *clip, false, volume_, mainFade_);
  if (gBackend) gBackend->play(*this, *clip, false, volume_);
}

float AudioSource::fadeGain() const {
  if (mainFade_ <= 0 || mainStart_ < 0) return 1;
  return clamp01(static_cast<float>((now() - mainStart_) / mainFade_));
}

void AudioSource::leaveTail(float seconds) {
  seconds = positiveSeconds(seconds);
  if (seconds <= 0 || !clip || mainStart_ < 0 || !loop) return;
  // A tail starts from where the rise had got to, so a quick change of mind does not jump.
  float from = volume_ * fadeGain();
  if (from <= 0) return;
  double t = now();
  std::erase_if(tails(), [t](const AudioTail& a) { return a.gain(t) <= 0; });  // kept short
  tails().push_back({gameObject().path(), clip, from, t, seconds});
  if (gBackend) gBackend->fadeOut(*this, seconds);
  mainStart_ = -1;
}

void AudioSource::crossfadeTo(AudioClip* c, float seconds) {
  if (!c) return;
  if (!isActiveAndEnabled()) {
    clip = c;  // a hidden loop comes back with the new clip
    return;
  }
  if (c == clip && isPlaying()) return;
  leaveTail(seconds);
  clip = c;
  float rise = fadeIn;
  fadeIn = seconds;
  Play();
  fadeIn = rise;
}

void AudioSource::Stop() {
  if (isActiveAndEnabled()) resumeOnEnable_ = false;  // stopped on purpose, stays stopped
  mainStart_ = -1;
  oneShots_.clear();
  if (gBackend) gBackend->stop(*this);
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
  if (!isActiveAndEnabled() || !c) return;
  double t = now();
  std::erase_if(oneShots_, [&](const auto& s) { return endOf(s.first, s.second) <= t; });
  oneShots_.push_back({c, t});
  float v = clamp01(volume_ * volumeScale);
  record(*this, *c, true, v);
  if (gBackend) gBackend->play(*this, *c, true, v);
}

bool AudioSource::isPlaying() const {
  if (!isActiveAndEnabled()) return false;
  double t = now();
  if (mainStart_ >= 0 && clip && (loop || endOf(clip, mainStart_) > t)) return true;
  for (const auto& s : oneShots_)
    if (endOf(s.first, s.second) > t) return true;
  return false;
}

void AudioSource::OnEnable() {
  // Showing an object again restarts its behaviour: a loop that was sounding when it was hidden
  // sounds again (the engine note after a pause).
  bool resume = resumeOnEnable_;
  resumeOnEnable_ = false;
  if (playOnAwake || resume) Play();
}

void AudioSource::OnDisable() {
  bool resume = loop && clip && mainStart_ >= 0;
  leaveTail(fadeOut);
  Stop();
  resumeOnEnable_ = resume;
}

void AudioSource::OnDestroy() {
  if (gBackend) gBackend->sourceRemoved(*this);
}

void AudioSource::describe(nlohmann::json& j) const {
  j["playing"] = isPlaying();
  j["fade"] = fadeGain();
  j["pitch"] = pitch_;
  j["volume"] = volume_;
  j["clip"] = clip ? nlohmann::json(clip->name) : nlohmann::json(nullptr);
}

float AudioListener::volume() {
  return gListenerVolume;
}
void AudioListener::setVolume(float v) {
  gListenerVolume = std::isnan(v) ? 0.0f : clamp01(v);
}

float AudioTail::gain(double t) const {
  if (seconds <= 0) return 0;
  return clamp01(static_cast<float>(1.0 - (t - start) / seconds));
}

double audioClock() {
  return now();
}

const std::vector<AudioTail>& audioTails() {
  double t = now();
  std::erase_if(tails(), [t](const AudioTail& a) { return a.gain(t) <= 0; });
  return tails();
}

const std::vector<AudioEvent>& audioHistory() {
  return history();
}
void clearAudioHistory() {
  history().clear();
  tails().clear();
}

static TypeRegistrar<AudioSource> regAudio("AudioSource", [](auto& t) {
  t.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("fadeIn", &AudioSource::fadeIn)
      .field("fadeOut", &AudioSource::fadeOut)
      .property("volume", &AudioSource::volume, &AudioSource::setVolume)
      .property("pitch", &AudioSource::pitch, &AudioSource::setPitch);
  t.op("Play", &AudioSource::Play).op("Stop", &AudioSource::Stop);
});

}  // namespace engine
