#include "platform/engine/ogg_headers.h"

#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

namespace {
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The three header packets of the stream's first logical bitstream (identification, comment and
// setup), joined from their pages; false when the pages end before all three are whole.
constexpr int kOggHeaders = 3;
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
    if (body + size > b.size()) return false;
    if (!haveSerial) {
      haveSerial = true;
      serial = pageSerial;
    }
    if (pageSerial == serial) {
      for (std::size_t i = 0; i < segments && packet < kOggHeaders; ++i) {
        packets[packet].insert(packets[packet].end(), b.begin() + static_cast<long>(body),
                               b.begin() + static_cast<long>(body + lacing[i]));
        body += lacing[i];
        if (lacing[i] < 255) ++packet;  // a lacing value under 255 ends the packet
      }
    }
    pos = pos + 27 + segments + size;
  }
  return true;
}

// The comment header's lengths (the vendor text, the count, each comment) stay inside the
// packet. stb_vorbis trusts them: it allocates what a 32-bit length asks for and fills it byte by
// byte, so a hostile file could take gigabytes and seconds, or wrap the size round.
bool commentHeaderFits(const std::vector<std::uint8_t>& c) {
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
  const std::vector<std::uint8_t>& p_;
  std::size_t bit_;
};

// The setup header's codebooks stay within what real encoders write. A few bytes can describe a
// codebook of sixteen million entries, which stb_vorbis builds and sorts for seconds before it
// plays a sample; an encoder's largest books hold a few thousand.
bool setupCodebooksFit(const std::vector<std::uint8_t>& s) {
  if (s.size() < 7 || s[0] != 5 || std::memcmp(&s[1], "vorbis", 6) != 0) return false;
  PacketBits bits(s, 7);
  std::uint64_t books = 0;
  if (!bits.read(8, &books)) return false;
  for (std::uint64_t b = 0; b <= books; ++b) {
    std::uint64_t sync = 0, dims = 0, entries = 0, ordered = 0;
    if (!bits.read(24, &sync) || sync != 0x564342 || !bits.read(16, &dims) ||
        !bits.read(24, &entries) || !bits.read(1, &ordered))
      return false;
    if (entries > kMaxCodebookEntries || dims == 0) return false;
    std::uint64_t v = 0;
    if (ordered) {
      if (!bits.read(5, &v)) return false;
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
    if (lookup == 1) {  // the largest r with r^dims <= entries
      values = 0;
      for (std::uint64_t r = 1; r <= entries; ++r) {
        std::uint64_t power = 1;
        for (std::uint64_t d = 0; d < dims && power <= entries; ++d) power *= r;
        if (power > entries) break;
        values = r;
      }
    }
    if (!bits.skip(values * (valueBits + 1))) return false;
  }
  return true;
}
}  // namespace

bool oggHeadersFit(const std::vector<std::uint8_t>& bytes, std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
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
  return true;
}

double oggSeconds(const std::vector<std::uint8_t>& bytes, std::string* why) {
  if (!oggHeadersFit(bytes, why)) return -1;
  int code = 0;
  stb_vorbis* v =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
  if (!v) {
    if (why) *why = "not an Ogg Vorbis file of one or two channels";
    return -1;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const double seconds = stb_vorbis_stream_length_in_seconds(v);
  stb_vorbis_close(v);
  if (info.channels < 1 || info.channels > 2 || info.sample_rate == 0 ||
      info.sample_rate > 384000) {
    if (why) *why = "not an Ogg Vorbis file of one or two channels";
    return -1;
  }
  if (!(seconds > 0)) {
    if (why) *why = "an Ogg Vorbis stream without a sample";
    return -1;
  }
  return seconds;
}

}  // namespace engine
