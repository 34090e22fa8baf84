// Whole files read from content that may be hostile: regular files only (a FIFO would block
// the reader for ever, /dev/zero would never end), opened without blocking, and never more than
// a cap, checked before the bytes are read and again while they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class FileRead { Ok, Missing, NotRegular, TooLarge, Unreadable };

// Reads all of `path` into `out` when it is a regular file of at most `maxBytes`. Otherwise
// `error` says why (without the path): "not a regular file (a FIFO)", "larger than 8 MiB"...
FileRead readRegularFile(const std::string& path, std::size_t maxBytes,
                         std::vector<std::uint8_t>* out, std::string* error);

}  // namespace engine
