// WAV files decoded to 16-bit PCM for the sound card. Content clips are made by sox (16-bit
// mono), but a hand-made file may be 8-, 24- or 32-bit, or float, or stereo; all of those load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ogg_headers.h"

namespace desktop {

struct WavData {
  int channels = 0;                   // 1 or 2
  int sampleRate = 0;                 // Hz
  std::vector<std::int16_t> samples;  // interleaved
  double seconds() const {
    return channels && sampleRate ? static_cast<double>(samples.size()) / channels / sampleRate
                                  : 0.0;
  }
};

// false with `error` naming the file and what is wrong (not RIFF/WAVE, no fmt or data chunk,
// an encoding other than PCM or IEEE float, more than two channels, a truncated chunk).
bool decodeWav(const std::vector<std::uint8_t>& bytes, WavData* out, std::string* error);
// Ogg Vorbis (stb_vorbis) from memory: false with `error` when the bytes are not a stream of one
// or two channels.
bool decodeOgg(const std::vector<std::uint8_t>& bytes, WavData* out, std::string* error);
// A sound file past this size is refused before it is read.
inline constexpr std::uint64_t kMaxSoundFileBytes = engine::kMaxSoundFileBytes;
// The most samples an Ogg Vorbis stream may decode to (ten minutes of 48 kHz stereo).
inline constexpr std::size_t kMaxOggSamples = 2u * 48000u * 600u;
// A file ending in ".ogg" is decoded as Ogg Vorbis (the music), anything else as WAV.
bool loadWav(const std::string& path, WavData* out, std::string* error);
bool loadOgg(const std::string& path, WavData* out, std::string* error);

}  // namespace desktop
