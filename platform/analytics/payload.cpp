/*
 * Turns analytics calls into JSON event bodies, wraps stored bodies into an upload batch, and
 * checks such a batch from the receiving end. The body builders and batchBody() all serialise
 * through dump(), and parseBatch() reads back the shape batchBody() writes. Text is parsed with
 * exceptions off, so malformed input shows up as a discarded value that each caller tests for.
 */
#include "platform/analytics/payload.h"

#include <nlohmann/json.hpp>

namespace analytics {

using nlohmann::json;

const char* statusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  // Reached only by a value outside the enum, for example one cast from an integer.
  return "Start";
}

bool validName(std::string_view name, std::string* error) {
  if (name.empty() || name.size() > 64) {
    *error = "a name must be 1 to 64 bytes long";
    return false;
  }
  for (char c : name) {
    // Explicit ranges keep the test independent of the locale; bytes of multi-byte UTF-8
    // characters match none of them and are refused.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == ':' || c == '-';
    if (!ok) {
      *error = "a name may hold only letters, digits and _ . : -";
      return false;
    }
  }
  return true;
}

namespace {
// Indent -1 keeps the output on one line. The replace handler turns invalid UTF-8 into U+FFFD,
// where the default handler would throw.
std::string dump(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

std::string appEventBody(const std::string& name, const std::vector<Param>& params, double ts) {
  json p = json::array();
  for (const auto& prm : params) {
    json e = {{"name", prm.name}};
    if (auto* s = std::get_if<std::string>(&prm.value)) {
      e["type"] = "string";
      e["value"] = *s;
    } else if (auto* d = std::get_if<double>(&prm.value)) {
      e["type"] = "double";
      e["value"] = *d;
    } else {
      // The variant has three alternatives, so long long is the only one left here.
      e["type"] = "int";
      e["value"] = std::get<long long>(prm.value);
    }
    p.push_back(std::move(e));
  }
  return dump({{"service", "app"}, {"name", name}, {"params", p}, {"ts", ts}});
}

std::string progressionBody(ProgressionStatus status, const std::vector<std::string>& names,
                            double ts) {
  // The name repeats the first of `names`: {"Splash_V13", "count_1"} gives "Splash_V13". An empty
  // list gives an empty name, which validName() refuses.
  return dump({{"service", "progression"},
               {"name", names.empty() ? std::string() : names.front()},
               {"status", statusName(status)},
               {"names", names},
               {"ts", ts}});
}

std::string designBody(const std::string& name, double ts) {
  return dump({{"service", "design"}, {"name", name}, {"ts", ts}});
}

std::string summary(const std::string& body) {
  json j = json::parse(body, nullptr, false);
  // A discarded parse is not an object either, so malformed text and arrays alike give "{}".
  if (!j.is_object()) return "{}";
  j.erase("ts");
  return dump(j);
}

std::string batchBody(const std::vector<StoredEvent>& events) {
  json arr = json::array();
  for (const auto& e : events) {
    json body = json::parse(e.body, nullptr, false);
    // Dumping a discarded value would not produce valid JSON, so an empty object takes its place
    // and the entry keeps its id.
    if (body.is_discarded()) body = json::object();
    arr.push_back({{"id", e.id}, {"event", std::move(body)}});
  }
  return dump({{"events", std::move(arr)}});
}

// Stops at the first fault and names it in `error`. Results gather in a local and move to `out`
// only at the end, so a refused batch leaves `out` untouched.
bool parseBatch(std::string_view body, ParsedBatch* out, std::string* error,
                std::size_t maxEvents) {
  json j = json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *error = "the batch is not a JSON object";
    return false;
  }
  auto it = j.find("events");
  if (it == j.end() || !it->is_array()) {
    *error = "the batch has no \"events\" array";
    return false;
  }
  // Exactly `maxEvents` entries still pass.
  if (it->size() > maxEvents) {
    *error = "the batch holds " + std::to_string(it->size()) + " events, over " +
             std::to_string(maxEvents);
    return false;
  }
  ParsedBatch p;
  std::size_t i = 0;
  for (const auto& e : *it) {
    std::string where = "events[" + std::to_string(i++) + "]";
    // The order of these tests matters: operator[] on a const object needs the key to exist, and
    // get<std::string>() throws on another type.
    if (!e.is_object() || !e.contains("id") || !e["id"].is_string() ||
        e["id"].get<std::string>().empty()) {
      *error = where + " has no id";
      return false;
    }
    if (!e.contains("event") || !e["event"].is_object()) {
      *error = where + " has no event object";
      return false;
    }
    const json& ev = e["event"];
    if (!ev.contains("service") || !ev["service"].is_string()) {
      *error = where + ".event has no service";
      return false;
    }
    std::string svc = ev["service"].get<std::string>();
    if (svc != "app" && svc != "progression" && svc != "design") {
      *error = where + ".event.service is not app, progression or design";
      return false;
    }
    if (!ev.contains("name") || !ev["name"].is_string()) {
      *error = where + ".event has no name";
      return false;
    }
    std::string nameError;
    if (!validName(ev["name"].get<std::string>(), &nameError)) {
      *error = where + ".event.name: " + nameError;
      return false;
    }
    p.ids.push_back(e["id"].get<std::string>());
    p.names.push_back(ev["name"].get<std::string>());
  }
  *out = std::move(p);
  return true;
}

}  // namespace analytics
