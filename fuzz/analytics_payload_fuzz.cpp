// Analytics payloads: any bytes as a stored event body and as a batch a collector receives.
// The game's own batch is always a JSON object; the collector's check never crashes and keeps
// one id per name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/analytics/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  analytics::ParsedBatch parsed;
  std::string error;
  if (analytics::parseBatch(text, &parsed, &error, 64)) {
    if (parsed.ids.size() != parsed.names.size() || parsed.ids.size() > 64) std::abort();
  } else if (error.empty()) {
    std::abort();
  }

  // The bytes as one event read back from events.sqlite.
  const std::string summary = analytics::summary(text);
  if (!nlohmann::json::parse(summary, nullptr, false).is_object()) std::abort();
  const std::string batch = analytics::batchBody({{1, "install-1", text}});
  if (!nlohmann::json::parse(batch, nullptr, false).is_object()) std::abort();
  analytics::ParsedBatch again;
  error.clear();
  if (analytics::parseBatch(batch, &again, &error)) {
    if (again.ids.size() != 1 || again.ids[0] != "install-1") std::abort();
  } else if (error.rfind("events[0]", 0) != 0) {
    std::abort();  // only the event itself can be what is wrong
  }
  return 0;
}
