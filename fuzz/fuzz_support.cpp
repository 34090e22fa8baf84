/*
 * Puts each fuzz input on disk for code that opens files by path: writeScratch builds on
 * scratchDir, whose folder is created once per process.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/log.h"

namespace fuzz_support {

const std::string& scratchDir() {
  static const std::string dir = [] {
    std::string d = "/tmp/tuktuk-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = scratchDir() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Truncating keeps a shorter input from ending in the previous one's leftover bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The stream closes as this returns, so the bytes are flushed before the caller opens the path.
  return path;
}

void quietLogs() {
  engine::log::setStderrEnabled(false);
}

}  // namespace fuzz_support
