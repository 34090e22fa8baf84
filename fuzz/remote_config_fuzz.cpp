// Remote configuration replies: any bytes as the server's answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/remote_config/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  remote_config::ParsedValues v = remote_config::parseValues(body);
  if (v.ok && !v.error.empty()) __builtin_trap();
  return 0;
}
