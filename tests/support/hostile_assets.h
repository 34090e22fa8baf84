// Small hostile asset files built in memory for the loader tests: a .glb from a JSON text and
// its binary chunk, and an Ogg Vorbis file whose comment header claims more than it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A glTF binary: the 12-byte header, the JSON chunk (padded with blanks) and the BIN chunk
// (padded with zeros), every length consistent.
std::vector<std::uint8_t> makeGlb(const std::string& json, const std::vector<std::uint8_t>& bin);

// One skinned triangle with float JOINTS_0 (vertex 0 names `joint` with weight 1) and a skin of
// one joint. `positionCount` overrides the positions accessor's count, `positionsView` whether
// it has a buffer view, `bufferUri` gives the buffer a uri (another file).
struct TriangleOptions {
  float joint = 0;
  std::uint64_t positionCount = 3;
  bool positionsView = true;
  std::string bufferUri;
};
std::vector<std::uint8_t> skinnedTriangleGlb(const TriangleOptions& o);

// An Ogg Vorbis file with its comment header's vendor length set to `claimed`, everything else
// kept: a decoder that trusts the length allocates and fills that much before reading on. The
// file is cut after its header pages (`keepBytes`, 0: whole).
std::vector<std::uint8_t> oggClaimingComment(std::vector<std::uint8_t> ogg, std::uint32_t claimed,
                                             std::size_t keepBytes = 0);

}  // namespace testing_support
