// Parsing a remote configuration reply: a JSON object whose values are all strings. Pure (no
// network, no state), so tests and fuzzers can feed it anything.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace remote_config {

// Replies larger than this are refused whole.
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

struct ParsedValues {
  bool ok = false;
  std::map<std::string, std::string> values;
  // What was wrong, when !ok ("the reply is 70000 bytes, over the limit of 65536 bytes",
  // "value of \"adDelay\" is a number, not a string"...).
  std::string error;
};

// Accepts exactly a JSON object of string values (an empty object is fine). Anything else —
// too large, not JSON, not an object, a value that is not a string, a key or value that is not
// valid UTF-8 — is refused with a message naming what and where.
ParsedValues parseValues(std::string_view body, std::size_t maxBytes = kMaxReplyBytes);

}  // namespace remote_config
