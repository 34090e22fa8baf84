/*
 * Models sound as times rather than samples: a play is a start time on the engine's unscaled
 * clock, and whether it still sounds is worked out from clip length and pitch when asked. Clips
 * are loaded once by name and shared as raw pointers between sources, tails and scene fields. A
 * source updates its own state first, adds the play to a shared history, then tells the backend if
 * one is set, so the model works the same without one. A loop that fades out moves to a shared
 * list of tails, which no longer depends on its source.
 */
#include "platform/engine/audio.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/bounded_file.h"
#include "platform/engine/engine.h"
#include "platform/engine/ogg_headers.h"
#include "platform/base/log.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {
// Built on first use, so static initialisers elsewhere may ask for clips in any order. Entries are
// not erased, which keeps the raw pointers handed out valid.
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

// Without an engine the clock reads 0. That still counts as a start time, because "not playing" is
// -1.
double now() {
  Engine* e = Engine::current();
  return e ? e->time().realtimeSinceStartup() : 0.0;
}

// Length of a PCM WAV file's bytes from its header; negative when they are not one.
double wavLength(const std::vector<std::uint8_t>& b) {
  // Copied with memcpy because a chunk may sit at an address not aligned for a 32-bit read. The
  // caller makes sure the four bytes exist.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return -1;
  std::uint32_t byteRate = 0;
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    const std::uint32_t size = u32(pos + 4);
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
      if (size < 16 || pos + 8 + 16 > b.size()) return -1;
      // The bytes per second stand 8 bytes into the chunk's body. At 176400, a data chunk of
      // 352800 bytes lasts 2 seconds.
      byteRate = u32(pos + 8 + 8);
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      // A data chunk met before any format chunk finds a rate of 0 and is rejected instead of
      // divided by zero.
      return byteRate ? static_cast<double>(size) / byteRate : -1;
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a size of 5 moves
    // on by 8 + 5 + 1 = 14.
    pos += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return -1;
}

// A sound file's bytes, or whether it is missing or refused (`why` then says why).
enum class Sound { Read, Missing, Refused };
// Missing is kept apart from the other failures because only a missing WAV lets findClip try the
// Ogg file.
Sound readSound(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* why) {
  switch (readRegularFile(path, kMaxSoundFileBytes, bytes, why)) {
    case FileRead::Ok:
      return Sound::Read;
    case FileRead::Missing:
      return Sound::Missing;
    default:
      return Sound::Refused;
  }
}

void record(const AudioSource& s, const AudioClip& c, bool oneShot, float volume,
            float fadeIn = 0) {
  auto& h = history();
  // Dropping the oldest entry before the push holds the list at 256.
  if (h.size() >= 256) h.erase(h.begin());
  h.push_back({now(), s.gameObject().path(), c.name, s.pitch(), volume, oneShot, fadeIn});
}

// Zero, negative, infinite and NaN times all become 0, which the fades take as "no fade", so they
// never divide by such a value.
float positiveSeconds(float s) {
  return std::isfinite(s) && s > 0 ? s : 0.0f;
}

// Constructing the single instance below installs the provider during static initialisation, so
// clip names in scene files resolve through findClip.
struct ClipProvider {
  ClipProvider() {
    Assets::setProvider("clip", [](const std::string& name, std::string* error) -> void* {
      return findClip(name, error);
    });
  }
} gClipProvider;
}  // namespace

AudioClip* findClip(const std::string& name, std::string* error) {
  // The lookup comes before the name check, so a registered clip is found whatever its name and
  // without touching the disk.
  auto it = clips().find(name);
  if (it != clips().end()) return it->second.get();
  // The name becomes part of a path, so it may not climb out of the sounds folder. A subfolder
  // such as "a/b" is accepted.
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') == 0) {
    if (error) *error = "bad clip name \"" + name + "\"";
    return nullptr;
  }
  // Read through the same checks as the front end's decoder: regular files only, a size cap,
  // and an Ogg Vorbis stream's headers checked before the decoder reads its length.
  auto refuse = [&](const std::string& file, const std::string& why) {
    if (error) *error = "sound \"" + name + "\": " + file + ": " + why;
    return nullptr;
  };
  std::string path = contentRoot() + "/sounds/" + name + ".wav";
  std::vector<std::uint8_t> bytes;
  std::string why;
  double len = -1;
  Sound wav = readSound(path, &bytes, &why);
  // A WAV that exists but is refused ends the search, even if an Ogg file of that name is there.
  if (wav == Sound::Refused) return refuse(path, why);
  if (wav == Sound::Read) {
    len = wavLength(bytes);
    if (len < 0) return refuse(path, "not a PCM WAV file");
  } else {
    // Music is kept as Ogg Vorbis.
    std::string ogg = contentRoot() + "/sounds/" + name + ".ogg";
    Sound o = readSound(ogg, &bytes, &why);
    if (o == Sound::Missing) {
      if (error)
        *error = "no sound \"" + name + "\" (expected a PCM WAV file at " + path +
                 " or an Ogg Vorbis file at " + ogg + ")";
      return nullptr;
    }
    if (o == Sound::Refused) return refuse(ogg, why);
    len = oggSeconds(bytes, &why);
    if (len < 0) return refuse(ogg, why);
    path = ogg;
  }
  // Stored only once the length is known: a failed load leaves no entry, and the next call tries
  // the files again.
  auto clip = std::make_unique<AudioClip>(AudioClip{name, path, static_cast<float>(len)});
  AudioClip* raw = clip.get();
  clips()[name] = std::move(clip);
  return raw;
}

// Registering a name again rewrites the same object, so sources already holding the clip see the
// new length.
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

// The backend is borrowed, not owned, and null returns to the model alone. Plays already under way
// are not announced to a new one.
void setAudioBackend(AudioBackend* backend) {
  gBackend = backend;
}

void preloadClip(const AudioClip* clip) {
  if (gBackend && clip) gBackend->preload(*clip);
}

void AudioSource::setVolume(float v) {
  // NaN is handled apart because comparisons with it are false, so a clamp cannot be relied on to
  // catch it.
  volume_ = std::isnan(v) ? 0.0f : clamp01(v);
  if (gBackend) gBackend->sourceChanged(*this);
}

void AudioSource::setPitch(float p) {
  pitch_ = std::isnan(p) ? 1.0f : clampf(p, -3.0f, 3.0f);
  if (gBackend) gBackend->sourceChanged(*this);
}

// Playing backwards takes as long as forwards: 6 seconds at pitch -2 end 3 seconds after the
// start. The present pitch is applied to the whole play, so changing it moves the end.
double AudioSource::endOf(const AudioClip* c, double start) const {
  float p = std::fabs(pitch_);
  if (!c || p < 1e-4f) return start;  // a silent pitch never ends on its own... treat as stopped
  return start + c->length / p;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled() || !clip) return;
  mainStart_ = now();
  // Copied so that later changes to the field do not bend a rise already under way.
  mainFade_ = positiveSeconds(fadeIn);
  record(*this, *clip, false, volume_, mainFade_);
  if (gBackend) gBackend->play(*this, *clip, false, volume_);
}

// The rise is linear: 0.5 seconds into a 2 second fade gives 0.25. With no fade or no play it is
// 1.
float AudioSource::fadeGain() const {
  if (mainFade_ <= 0 || mainStart_ < 0) return 1;
  return clamp01(static_cast<float>((now() - mainStart_) / mainFade_));
}

void AudioSource::leaveTail(float seconds) {
  seconds = positiveSeconds(seconds);
  // Only a sounding loop leaves a tail; otherwise nothing changes here and the caller stops or
  // replaces the clip.
  if (seconds <= 0 || !clip || mainStart_ < 0 || !loop) return;
  // A tail starts from where the rise had got to, so a quick change of mind does not jump.
  float from = volume_ * fadeGain();
  if (from <= 0) return;
  double t = now();
  std::erase_if(tails(), [t](const AudioTail& a) { return a.gain(t) <= 0; });  // kept short
  tails().push_back({gameObject().path(), clip, from, t, seconds});
  // Told before the start is cleared, since fadeGain() would return 1 afterwards instead of the
  // present gain.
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
  // Must come before the clip is swapped, because the tail stores the old one.
  leaveTail(seconds);
  clip = c;
  // The field is borrowed to give this one play its rise, then restored so that later plays keep
  // the configured time.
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
  // Finished one-shots are cleared out here, as isPlaying() is const and only skips them.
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
  // playOnAwake applies at every enable, not just the first.
  if (playOnAwake || resume) Play();
}

void AudioSource::OnDisable() {
  // Read first, because leaveTail and Stop both clear the start time; the flag is set last,
  // because Stop may reset it.
  bool resume = loop && clip && mainStart_ >= 0;
  leaveTail(fadeOut);
  Stop();
  resumeOnEnable_ = resume;
}

// Tails need no clearing here: they hold the object's path and the clip, not the source.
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
// The backend is not called, so it has to read volume() for itself.
void AudioListener::setVolume(float v) {
  gListenerVolume = std::isnan(v) ? 0.0f : clamp01(v);
}

// Falls linearly: 1 second into a 4 second tail the gain is 0.75.
float AudioTail::gain(double t) const {
  if (seconds <= 0) return 0;
  return clamp01(static_cast<float>(1.0 - (t - start) / seconds));
}

double audioClock() {
  return now();
}

// Returns the live list, so a later call or a new tail can shift its elements.
const std::vector<AudioTail>& audioTails() {
  double t = now();
  std::erase_if(tails(), [t](const AudioTail& a) { return a.gain(t) <= 0; });
  return tails();
}

const std::vector<AudioEvent>& audioHistory() {
  return history();
}
// Forgets the tails as well as the plays, without telling the backend.
void clearAudioHistory() {
  history().clear();
  tails().clear();
}

// Volume and pitch go through their setters, so values from scene files are clamped too.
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
