// Ogg Vorbis header checks, made before stb_vorbis sees a file. stb_vorbis trusts the lengths and
// counts in a stream's three header packets: a few kilobytes claiming a 2 GB comment, or a
// codebook of millions of entries, keep it allocating, filling and sorting for seconds. Both the
// decoder of the desktop front end and the engine's clip lengths go through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A sound file past this size is refused before it is read.
inline constexpr std::uint64_t kMaxSoundFileBytes = 64ull << 20;
// A setup header's codebook past this many entries is refused (encoders write a few thousand).
inline constexpr std::uint64_t kMaxCodebookEntries = 1 << 16;

// Whether the first logical stream's identification, comment and setup headers are whole and
// their lengths and codebooks stay inside them; false with `why` otherwise.
bool oggHeadersFit(const std::vector<std::uint8_t>& bytes, std::string* why);

// The length in seconds of an Ogg Vorbis file of one or two channels, read from its bytes after
// oggHeadersFit; negative with `why` when it is not one.
double oggSeconds(const std::vector<std::uint8_t>& bytes, std::string* why);

}  // namespace engine
