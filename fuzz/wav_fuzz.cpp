// WAV decoding: any bytes as a sound file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  desktop::WavData wav;
  std::string error;
  (void)desktop::decodeWav(bytes, &wav, &error);
  return 0;
}
