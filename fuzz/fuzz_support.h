// What the fuzz targets share: a scratch folder per process, quiet logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// A folder of this process's own under /tmp, made on first use and reused by every input.
const std::string& scratchDir();
// Writes bytes to scratchDir()/name (folders made as needed) and returns the full path.
std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size);
// Log lines off stderr: a fuzzer's output is its own findings.
void quietLogs();

}  // namespace fuzz_support
