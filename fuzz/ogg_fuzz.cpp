// Ogg Vorbis decoding (the music): any bytes as an .ogg file, decoded the way the game loads it,
// and measured the way the engine reads a clip's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/audio/wav.h"
#include "platform/engine/ogg_headers.h"

// What the decoder left allocated after a refused file (see stb_vorbis_impl.c).
extern "C" void tt_fuzz_stb_reclaim(void);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  desktop::WavData ogg;
  std::string error;
  if (desktop::decodeOgg(bytes, &ogg, &error)) {
    // What comes back is whole frames of one or two channels at a real rate.
    if (ogg.channels < 1 || ogg.channels > 2 || ogg.sampleRate <= 0) std::abort();
    if (ogg.samples.size() % static_cast<std::size_t>(ogg.channels) != 0) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  tt_fuzz_stb_reclaim();
  std::string why;
  const double seconds = engine::oggSeconds(bytes, &why);
  if (seconds < 0 ? why.empty() : !(seconds > 0)) std::abort();
  tt_fuzz_stb_reclaim();
  return 0;
}
