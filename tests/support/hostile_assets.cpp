/*
 * Builds small binary assets in memory, byte by byte, so loader tests need no files on disk. The
 * GLB path goes from raw floats and JSON text through one packer that computes the lengths, so
 * wrong values come only from the JSON or the joint number. The Ogg path instead patches a copy of
 * an existing file. No state is kept between calls.
 */
#include "tests/support/hostile_assets.h"

#include <cstring>

namespace testing_support {

namespace {
// Least significant byte first, whatever the host's order: 0x01020304 is appended as 04 03 02 01.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putFloats(std::vector<std::uint8_t>& b, std::initializer_list<float> fs) {
  for (float f : fs) {
    std::uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
  }
}
}  // namespace

std::vector<std::uint8_t> makeGlb(const std::string& json, const std::vector<std::uint8_t>& bin) {
  std::string j = json;
  while (j.size() % 4) j += ' ';
  std::vector<std::uint8_t> b2 = bin;
  while (b2.size() % 4) b2.push_back(0);
  std::vector<std::uint8_t> out;
  out.insert(out.end(), {'g', 'l', 'T', 'F'});
  put32(out, 2);
  // Counted after padding: 5 bytes of JSON become 8, and with 132 binary bytes the total is 12 + 8
  // + 8 + 8 + 132 = 168. An empty binary leaves out its chunk header too.
  put32(out, static_cast<std::uint32_t>(12 + 8 + j.size() + (b2.empty() ? 0 : 8 + b2.size())));
  put32(out, static_cast<std::uint32_t>(j.size()));
  out.insert(out.end(), {'J', 'S', 'O', 'N'});
  out.insert(out.end(), j.begin(), j.end());
  if (!b2.empty()) {
    put32(out, static_cast<std::uint32_t>(b2.size()));
    out.insert(out.end(), {'B', 'I', 'N', 0});
    out.insert(out.end(), b2.begin(), b2.end());
  }
  return out;
}

std::vector<std::uint8_t> skinnedTriangleGlb(const TriangleOptions& o) {
  std::vector<std::uint8_t> bin;
  putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});                          // positions: 36 bytes
  // The byte counts here must match the bufferViews below: offsets 0, 36 and 84, 132 bytes in all.
  putFloats(bin, {o.joint, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});           // joints: 48 bytes
  putFloats(bin, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});                 // weights: 48 bytes
  const std::string view = o.positionsView ? R"("bufferView": 0, )" : "";
  const std::string uri = o.bufferUri.empty() ? "" : R"(, "uri": ")" + o.bufferUri + "\"";
  const std::string json = R"({"asset": {"version": "2.0"},
    "nodes": [{"mesh": 0, "skin": 0}, {"name": "Bone"}],
    "skins": [{"joints": [1]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
    "accessors": [
      {)" + view + R"("componentType": 5126, "count": )" +
                           std::to_string(o.positionCount) + R"(, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC4"},
      {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 48},
                    {"buffer": 0, "byteOffset": 84, "byteLength": 48}],
    "buffers": [{"byteLength": 132)" + uri + "}]}";
  // With a uri the buffer's bytes are to come from elsewhere, so no BIN chunk is written, though
  // byteLength still says 132.
  return makeGlb(json, o.bufferUri.empty() ? bin : std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> oggClaimingComment(std::vector<std::uint8_t> ogg, std::uint32_t claimed,
                                             std::size_t keepBytes) {
  static const std::uint8_t kComment[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  // The bound leaves room for the 7-byte marker and the 4 length bytes, so the patch stays inside
  // the vector; without a match nothing is patched.
  for (std::size_t i = 0; i + sizeof kComment + 4 <= ogg.size(); ++i)
    if (std::memcmp(&ogg[i], kComment, sizeof kComment) == 0) {
      for (int k = 0; k < 4; ++k)
        ogg[i + sizeof kComment + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(claimed >> (8 * k));
      break;
    }
  // Only ever shortens: a keepBytes at or beyond the size leaves the file whole.
  if (keepBytes && keepBytes < ogg.size()) ogg.resize(keepBytes);
  return ogg;
}

}  // namespace testing_support
