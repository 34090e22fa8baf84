// The analytics events as JSON, and the batches the uploader posts. Pure functions (no disk, no
// network), so tests and fuzzers can call them with anything.
//
// An event body: {"service": "app"|"progression"|"design", "name": "...", ...}
//   app:          "params": [{"name": "...", "type": "string"|"double"|"int", "value": ...}]
//   progression:  "status": "Start"|"Complete"|"Fail", "names": ["Splash_V13", "count_1"]
//   design:       (the name only)
// plus "ts", the device's clock in seconds since the epoch.
// A batch: {"events": [{"id": "<event id>", "event": <event body>}, ...]}
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/analytics/event_store.h"

namespace analytics {

using ParamValue = std::variant<std::string, double, long long>;
struct Param {
  std::string name;
  ParamValue value;
};

enum class ProgressionStatus { Start, Complete, Fail };
const char* statusName(ProgressionStatus s);

// Event names and parameter names: 1..64 bytes of letters, digits, '_', '.', ':' or '-';
// strings: at most 1024 bytes of valid UTF-8. False (with `error`) otherwise.
bool validName(std::string_view name, std::string* error);

std::string appEventBody(const std::string& name, const std::vector<Param>& params, double ts);
std::string progressionBody(ProgressionStatus status, const std::vector<std::string>& names,
                            double ts);
std::string designBody(const std::string& name, double ts);

// One line for `print analytics`: {"service", "name", "status", "names", "params"} without "ts".
std::string summary(const std::string& body);

std::string batchBody(const std::vector<StoredEvent>& events);

struct ParsedBatch {
  std::vector<std::string> ids;
  std::vector<std::string> names;
};
// Checks a batch as a collector would: an object with an "events" array of {"id": non-empty
// string, "event": object with a valid "service" and "name"}; at most `maxEvents`.
bool parseBatch(std::string_view body, ParsedBatch* out, std::string* error,
                std::size_t maxEvents = 10000);

}  // namespace analytics
