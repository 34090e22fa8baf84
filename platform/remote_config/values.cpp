/*
 * Turns a reply body into a map of strings, or into a one-line reason for refusing it.
 * parseValues() checks size, syntax, top-level type and then each value, stopping at the first
 * problem; the helpers word its messages. Errors come back in the result, and `ok` turns true as
 * the last step.
 */
#include "platform/remote_config/values.h"

#include <nlohmann/json.hpp>

namespace remote_config {

namespace {

std::string quoted(const std::string& s) {
  // Keys come from outside: show at most 40 bytes of them, escaped as JSON.
  std::string shown = s.size() > 40 ? s.substr(0, 40) + "..." : s;
  // Cutting at 40 bytes can split a UTF-8 character; the replace handler substitutes such bytes
  // where the default one would throw.
  return nlohmann::json(shown).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

const char* kindName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::string:
      return "a string";
    default:
      return "binary data";
  }
}

}  // namespace

ParsedValues parseValues(std::string_view body, std::size_t maxBytes) {
  ParsedValues out;
  if (body.size() > maxBytes) {
    out.error = "the reply is " + std::to_string(body.size()) + " bytes, over the limit of " +
                std::to_string(maxBytes) + " bytes";
    return out;
  }
  // With exceptions turned off, bad input, an empty body included, yields a discarded value.
  nlohmann::json doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded()) {
    out.error = "the reply is not JSON";
    return out;
  }
  if (!doc.is_object()) {
    out.error = std::string("the reply is ") + kindName(doc) + ", not a JSON object";
    return out;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) {
      out.error = "value of " + quoted(it.key()) + " is " + kindName(it.value()) +
                  ", not a string";
      // One wrong value refuses the whole reply, so the entries gathered so far are dropped:
      // {"a":"1","b":2} fails on "b" and returns no "a". An empty object passes with no values.
      out.values.clear();
      return out;
    }
    out.values[it.key()] = it.value().get<std::string>();
  }
  out.ok = true;
  return out;
}

}  // namespace remote_config
