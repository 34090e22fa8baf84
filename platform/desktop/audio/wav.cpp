/*
 * Turns WAV and Ogg Vorbis data into interleaved 16-bit samples. loadWav() picks the decoder by
 * file suffix; either way the whole file is first read into memory under a size limit, then
 * decoded from there. The decoders report only what is wrong, and the loaders put the path in
 * front of it. Both decoders write to the output only once nothing can fail any more, so a failed
 * call leaves it as it was.
 */
#include "platform/desktop/audio/wav.h"

#include <cstdlib>

#include "platform/engine/bounded_file.h"
#include "platform/engine/ogg_headers.h"
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace desktop {

namespace {
// Assembled byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00
// (hex) reads as 44100. The caller must have checked that four bytes are there.
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Scales by 32767 on both sides, so -1 gives -32767 and values beyond full scale are held at the
// ends. NaN must be filtered out before the call, as decodeWav() does.
std::int16_t clamp16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}
}  // namespace

bool decodeWav(const std::vector<std::uint8_t>& b, WavData* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");
  std::size_t pos = 12;
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFmt = false;
  while (pos + 8 <= b.size()) {
    const std::uint8_t* id = b.data() + pos;
    std::uint32_t size = u32(b.data() + pos + 4);
    pos += 8;
    // pos is at most b.size() here, so the subtraction cannot wrap; adding size to pos instead
    // could overflow where size_t is 32 bits.
    if (size > b.size() - pos) return fail("chunk runs past the end of the file");
    const std::uint8_t* body = b.data() + pos;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size < 16) return fail("fmt chunk too short");
      format = u16(body);
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
      // The real format code is the first two bytes of the sub-format field at offset 24, hence
      // the 26-byte minimum. A shorter chunk keeps 0xFFFE and is turned down at the data chunk.
      if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // WAVE_FORMAT_EXTENSIBLE
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFmt) return fail("data chunk before the fmt chunk");
      if (format != 1 && format != 3)
        return fail("encoding " + std::to_string(format) + " is neither PCM nor IEEE float");
      if (channels < 1 || channels > 2)
        return fail(std::to_string(channels) + " channels (1 or 2 expected)");
      if (rate == 0 || rate > 384000) return fail("bad sample rate " + std::to_string(rate));
      bool ok = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                (format == 3 && bits == 32);
      if (!ok) return fail(std::to_string(bits) + "-bit samples are not supported");
      std::size_t step = static_cast<std::size_t>(bits / 8);
      // The division drops a partial last sample, and the trim after the loop drops a partial
      // frame: 10 bytes of 24-bit stereo give 3 samples, then 2.
      std::size_t n = size / step;
      out->channels = channels;
      out->sampleRate = static_cast<int>(rate);
      out->samples.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* s = body + i * step;
        std::int16_t v = 0;
        if (format == 3) {
          float f;
          std::memcpy(&f, s, 4);
          v = clamp16(std::isfinite(f) ? f : 0.0f);
        } else if (bits == 8) {
          // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
          // becomes 32512.
          v = static_cast<std::int16_t>((static_cast<int>(s[0]) - 128) << 8);
        } else if (bits == 16) {
          v = static_cast<std::int16_t>(u16(s));
        } else if (bits == 24) {
          // Keeps the top two of the three bytes; the lowest is cut off, not rounded. The 32-bit
          // case does the same with its top two of four.
          v = static_cast<std::int16_t>(s[1] | (s[2] << 8));
        } else {
          v = static_cast<std::int16_t>(s[2] | (s[3] << 8));
        }
        out->samples[i] = v;
      }
      // Whole frames only.
      out->samples.resize(out->samples.size() -
                          out->samples.size() % static_cast<std::size_t>(channels));
      return true;
    }
    // Chunks start on even offsets, so a 5-byte chunk takes up 6. The pad may carry pos one past
    // the end, which the loop condition catches.
    pos += size + (size & 1);
  }
  return fail(haveFmt ? "no data chunk" : "no fmt chunk");
}

bool decodeOgg(const std::vector<std::uint8_t>& bytes, WavData* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string why;
  if (!engine::oggHeadersFit(bytes, &why)) return fail(why);
  int code = 0;
  stb_vorbis* v =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
  if (!v) return fail("not an Ogg Vorbis file of one or two channels");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels < 1 || info.channels > 2 || info.sample_rate == 0 ||
      info.sample_rate > 384000) {
    stb_vorbis_close(v);
    return fail("not an Ogg Vorbis file of one or two channels");
  }
  std::vector<std::int16_t> samples;
  // Room for 4096 frames. stb_vorbis takes the buffer length in shorts but returns frames per
  // channel, so a full stereo chunk is 8192 shorts and 4096 frames.
  std::vector<short> chunk(4096 * static_cast<std::size_t>(info.channels));
  while (true) {
    int frames = stb_vorbis_get_samples_short_interleaved(v, info.channels, chunk.data(),
                                                          static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    const std::size_t n =
        static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels);
    // Tested before appending, so the limit is never passed even briefly. It counts samples, not
    // frames: a mono stream at 48 kHz may run twice as long as a stereo one.
    if (samples.size() + n > kMaxOggSamples) {
      stb_vorbis_close(v);
      return fail("an Ogg Vorbis stream longer than " +
                  std::to_string(kMaxOggSamples / 2 / 48000 / 60) + " minutes of 48 kHz stereo");
    }
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
  }
  // The decoder reads straight from bytes without copying them, so it is closed on every way out
  // while they are still alive.
  stb_vorbis_close(v);
  out->channels = info.channels;
  out->sampleRate = static_cast<int>(info.sample_rate);
  out->samples = std::move(samples);
  return true;
}

namespace {
// The whole file, or false with `error` naming it: regular files only, at most
// kMaxSoundFileBytes.
bool readSoundFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::string why;
  if (engine::readRegularFile(path, kMaxSoundFileBytes, bytes, &why) == engine::FileRead::Ok)
    return true;
  if (error) *error = path + ": " + why;
  return false;
}
}  // namespace

bool loadOgg(const std::string& path, WavData* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!readSoundFile(path, &bytes, error)) return false;
  std::string why;
  if (!decodeOgg(bytes, out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

// The suffix test is case-sensitive: a name ending in ".OGG" goes to the WAV decoder, which
// reports that it is not a RIFF/WAVE file.
bool loadWav(const std::string& path, WavData* out, std::string* error) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
    return loadOgg(path, out, error);
  std::vector<std::uint8_t> bytes;
  if (!readSoundFile(path, &bytes, error)) return false;
  std::string why;
  if (!decodeWav(bytes, out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace desktop
