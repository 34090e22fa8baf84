/*
 * Turns the bytes of a sound file into interleaved 16-bit samples plus a channel count and rate.
 * loadWav picks the decoder from the path's ending; the file is read whole under a size cap, and
 * the path is put in front of the decoder's message on failure. WAV chunks are walked and
 * converted here, while Ogg Vorbis goes to stb_vorbis after its header packets have been joined
 * and their declared lengths checked. Both decoders write to the output only once nothing can be
 * refused any more, so a false return leaves the caller's WavData as it was.
 */
#include "platform/desktop/audio/wav.h"

#include <cstdlib>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace desktop {

namespace {
// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters: 44 AC
// 00 00 gives 44100.
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Scales both signs by 32767, so -1.0 gives -32767. NaN passes through the clamp, so callers must
// replace it first.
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
  // Fewer than 8 bytes left cannot hold a chunk header; the walk then ends and the failure at the
  // bottom reports what was not found.
  while (pos + 8 <= b.size()) {
    const std::uint8_t* id = b.data() + pos;
    std::uint32_t size = u32(b.data() + pos + 4);
    pos += 8;
    // Compared with the bytes left rather than adding size to pos, which could wrap where size_t
    // is 32 bits. pos is at most b.size() here.
    if (size > b.size() - pos) return fail("chunk runs past the end of the file");
    const std::uint8_t* body = b.data() + pos;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size < 16) return fail("fmt chunk too short");
      format = u16(body);
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
      // The extensible form keeps the real encoding in the first two bytes of its sub-format
      // field, 24 bytes in, hence the need for 26.
      if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // WAVE_FORMAT_EXTENSIBLE
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // The sample layout comes from fmt, so samples met before it could not be interpreted.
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
      // Drops a partial sample at the end: 7 bytes of 16-bit data give 3 samples. The check on
      // bits above keeps step from being 0.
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
          // Infinities and NaN become silence.
          v = clamp16(std::isfinite(f) ? f : 0.0f);
        } else if (bits == 8) {
          // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
          // and 255 becomes 32512.
          v = static_cast<std::int16_t>((static_cast<int>(s[0]) - 128) << 8);
        } else if (bits == 16) {
          v = static_cast<std::int16_t>(u16(s));
        } else if (bits == 24) {
          // Keeps the upper two of the three bytes; the lowest is cut off, not rounded. The 32-bit
          // case below does the same with its lower two.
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
    // Chunks are padded to an even length and size leaves the pad byte out, so a 5-byte chunk
    // moves pos by 6. If the last pad byte is absent, pos ends one past the end and the loop
    // stops.
    pos += size + (size & 1);
  }
  return fail(haveFmt ? "no data chunk" : "no fmt chunk");
}

namespace {
// The three header packets of the stream's first logical bitstream (identification, comment and
// setup), joined from their pages; false when the pages end before all three are whole.
constexpr int kOggHeaders = 3;
// Each page is a 27-byte header, a table of segment lengths, then the body. A packet may span
// pages, so bytes are appended to the current one until a segment closes it.
bool oggHeaderPackets(const std::vector<std::uint8_t>& b,
                      std::vector<std::uint8_t> packets[kOggHeaders]) {
  std::size_t pos = 0;
  int packet = 0;
  bool haveSerial = false;
  std::uint32_t serial = 0;
  while (packet < kOggHeaders) {
    if (pos + 27 > b.size() || std::memcmp(&b[pos], "OggS", 4) != 0) return false;
    const std::uint32_t pageSerial = u32(&b[pos + 14]);
    const std::size_t segments = b[pos + 26];
    std::size_t body = pos + 27 + segments;
    if (body > b.size()) return false;
    const std::uint8_t* lacing = &b[pos + 27];
    std::size_t size = 0;
    for (std::size_t i = 0; i < segments; ++i) size += lacing[i];
    // Both the table and the body it adds up to must lie inside the buffer before anything is
    // copied.
    if (body + size > b.size()) return false;
    // The first page decides which stream is followed; pages with another serial are stepped over.
    if (!haveSerial) {
      haveSerial = true;
      serial = pageSerial;
    }
    if (pageSerial == serial) {
      // A 300-byte packet has lacing values 255 and 45, and one of exactly 255 bytes has 255 and
      // 0. The loop stops when the third packet closes, even if the page holds more.
      for (std::size_t i = 0; i < segments && packet < kOggHeaders; ++i) {
        packets[packet].insert(packets[packet].end(), b.begin() + static_cast<long>(body),
                               b.begin() + static_cast<long>(body + lacing[i]));
        body += lacing[i];
        if (lacing[i] < 255) ++packet;  // a lacing value under 255 ends the packet
      }
    }
    // Computed from size, because body has moved only on pages of the followed stream and may have
    // stopped early.
    pos = pos + 27 + segments + size;
  }
  return true;
}

// The comment header's lengths (the vendor text, the count, each comment) stay inside the
// packet. stb_vorbis trusts them: it allocates what a 32-bit length asks for and fills it byte by
// byte, so a hostile file could take gigabytes and seconds, or wrap the size round.
bool commentHeaderFits(const std::vector<std::uint8_t>& c) {
  // 11 bytes cover the type byte, the "vorbis" mark and the vendor text's length.
  if (c.size() < 7 + 4 || c[0] != 3 || std::memcmp(&c[1], "vorbis", 6) != 0) return false;
  std::size_t pos = 7;
  auto length = [&](std::uint64_t* n) {
    if (pos + 4 > c.size()) return false;
    *n = u32(&c[pos]);
    pos += 4;
    return true;
  };
  std::uint64_t n = 0;
  if (!length(&n) || n > c.size() - pos) return false;
  pos += static_cast<std::size_t>(n);
  std::uint64_t count = 0;
  // Each comment needs at least its own 4-byte length, so 40 bytes left allow a count of 10 at
  // most. This also bounds the loop below.
  if (!length(&count) || count > (c.size() - pos) / 4) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!length(&n) || n > c.size() - pos) return false;
    pos += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads a packet's bits the way Vorbis packs them: least significant bit first.
class PacketBits {
 public:
  explicit PacketBits(const std::vector<std::uint8_t>& p, std::size_t startByte)
      : p_(p), bit_(startByte * 8) {}
  // When fewer than n bits are left, neither the position nor *v changes. Reading 3 bits from a
  // byte of 0x05 gives 5.
  bool read(int n, std::uint64_t* v) {
    if (bit_ + static_cast<std::size_t>(n) > p_.size() * 8) return false;
    *v = 0;
    for (int i = 0; i < n; ++i, ++bit_)
      if ((p_[bit_ / 8] >> (bit_ % 8)) & 1) *v |= std::uint64_t{1} << i;
    return true;
  }
  bool skip(std::uint64_t n) {
    if (n > p_.size() * 8 - bit_) return false;
    bit_ += static_cast<std::size_t>(n);
    return true;
  }

 private:
  // Held by reference, so the packet must outlive the reader.
  const std::vector<std::uint8_t>& p_;
  // Counted from the packet's start. It must not pass p_.size() * 8, or the subtraction in skip
  // would wrap; the caller's startByte has to respect that too.
  std::size_t bit_;
};

// The setup header's codebooks stay within what real encoders write. A few bytes can describe a
// codebook of sixteen million entries, which stb_vorbis builds and sorts for seconds before it
// plays a sample; an encoder's largest books hold a few thousand.
constexpr std::uint64_t kMaxCodebookEntries = 1 << 16;
// Steps over the codebooks field by field without building them, and stops after the last; the
// rest of the setup packet is left to stb_vorbis.
bool setupCodebooksFit(const std::vector<std::uint8_t>& s) {
  if (s.size() < 7 || s[0] != 5 || std::memcmp(&s[1], "vorbis", 6) != 0) return false;
  PacketBits bits(s, 7);
  std::uint64_t books = 0;
  if (!bits.read(8, &books)) return false;
  // The stored number is one less than the count of books, so 0 still means one book.
  for (std::uint64_t b = 0; b <= books; ++b) {
    std::uint64_t sync = 0, dims = 0, entries = 0, ordered = 0;
    // A wrong sync pattern means the walk is no longer at the start of a book.
    if (!bits.read(24, &sync) || sync != 0x564342 || !bits.read(16, &dims) ||
        !bits.read(24, &entries) || !bits.read(1, &ordered))
      return false;
    // Comes before the loops below because their work grows with entries.
    if (entries > kMaxCodebookEntries || dims == 0) return false;
    std::uint64_t v = 0;
    if (ordered) {
      if (!bits.read(5, &v)) return false;
      // An ordered book stores how many entries share each successive code length. With 10 entries
      // left the field is 4 bits wide. A run may be 0, but each pass uses up at least one bit, so
      // the loop ends.
      for (std::uint64_t at = 0; at < entries;) {
        int width = 0;  // bits that can count the entries left
        for (std::uint64_t left = entries - at; left; left >>= 1) ++width;
        if (!bits.read(width, &v)) return false;
        at += v;
        if (at > entries) return false;
      }
    } else {
      std::uint64_t sparse = 0;
      if (!bits.read(1, &sparse)) return false;
      // Otherwise each entry has a 5-bit code length; in a sparse book a flag comes first, and an
      // unused entry has no length.
      for (std::uint64_t e = 0; e < entries; ++e) {
        std::uint64_t used = 1;
        if (sparse && !bits.read(1, &used)) return false;
        if (used && !bits.read(5, &v)) return false;
      }
    }
    std::uint64_t lookup = 0;
    if (!bits.read(4, &lookup)) return false;
    if (lookup == 0) continue;
    if (lookup > 2) return false;
    std::uint64_t valueBits = 0;
    if (!bits.read(32, &v) || !bits.read(32, &v) || !bits.read(4, &valueBits) || !bits.read(1, &v))
      return false;
    std::uint64_t values = entries * dims;
    // With 100 entries and 2 dimensions this gives 10, as 11 * 11 is over 100. power stops growing
    // once it passes entries, so it cannot overflow.
    if (lookup == 1) {  // the largest r with r^dims <= entries
      values = 0;
      for (std::uint64_t r = 1; r <= entries; ++r) {
        std::uint64_t power = 1;
        for (std::uint64_t d = 0; d < dims && power <= entries; ++d) power *= r;
        if (power > entries) break;
        values = r;
      }
    }
    // valueBits is stored as one less than the width of a value.
    if (!bits.skip(values * (valueBits + 1))) return false;
  }
  return true;
}
}  // namespace

bool decodeOgg(const std::vector<std::uint8_t>& bytes, WavData* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The cap also keeps the size within int for the cast passed to stb_vorbis below.
  if (bytes.size() > kMaxSoundFileBytes)
    return fail("over " + std::to_string(kMaxSoundFileBytes >> 20) + " MiB");
  std::vector<std::uint8_t> headers[kOggHeaders];
  if (!oggHeaderPackets(bytes, headers) || !commentHeaderFits(headers[1]))
    return fail(
        "not an Ogg Vorbis file of one or two channels (its headers are incomplete or "
        "their lengths run past their end)");
  if (!setupCodebooksFit(headers[2]))
    return fail(
        "not an Ogg Vorbis file of one or two channels (its setup header is incomplete "
        "or has a codebook past " +
        std::to_string(kMaxCodebookEntries) + " entries)");
  int code = 0;
  stb_vorbis* v =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
  if (!v) return fail("not an Ogg Vorbis file of one or two channels");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  // From here on v has to be closed on every way out, this one and the over-long one included.
  if (info.channels < 1 || info.channels > 2 || info.sample_rate == 0 ||
      info.sample_rate > 384000) {
    stb_vorbis_close(v);
    return fail("not an Ogg Vorbis file of one or two channels");
  }
  std::vector<std::int16_t> samples;
  std::vector<short> chunk(4096 * static_cast<std::size_t>(info.channels));
  while (true) {
    // The last argument counts shorts over all channels, while the result counts frames per
    // channel: a stereo chunk of 8192 shorts holds up to 4096 frames.
    int frames = stb_vorbis_get_samples_short_interleaved(v, info.channels, chunk.data(),
                                                          static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    const std::size_t n =
        static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels);
    // Tested before appending, so samples never outgrows the cap. The cap counts both channels
    // together, so a 48 kHz mono stream may run twenty minutes.
    if (samples.size() + n > kMaxOggSamples) {
      stb_vorbis_close(v);
      return fail("an Ogg Vorbis stream longer than " +
                  std::to_string(kMaxOggSamples / 2 / 48000 / 60) + " minutes of 48 kHz stereo");
    }
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
  }
  stb_vorbis_close(v);
  out->channels = info.channels;
  out->sampleRate = static_cast<int>(info.sample_rate);
  out->samples = std::move(samples);
  return true;
}

namespace {
// The whole file, or false with `error` naming it.
bool readSoundFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // tellg gives -1 on failure, which the first test catches. Refusing here comes before the buffer
  // is allocated.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxSoundFileBytes) {
    if (error)
      *error = path + ": not a sound file of at most " + std::to_string(kMaxSoundFileBytes >> 20) +
               " MiB";
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  // An empty file passes with no bytes, and the decoder then rejects it.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  return true;
}
}  // namespace

bool loadOgg(const std::string& path, WavData* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!readSoundFile(path, &bytes, error)) return false;
  std::string why;
  // The decoder knows no path, so it is added here; readSoundFile's own messages already carry it.
  if (!decodeOgg(bytes, out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

bool loadWav(const std::string& path, WavData* out, std::string* error) {
  // The match is case-sensitive, so "a.OGG" is decoded as WAV.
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
