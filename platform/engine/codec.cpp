/*
 * Turns JSON values into typed fields and references back into JSON. Each read checks the JSON
 * type and range first and throws FieldError with a readable reason, assigning `out` only once the
 * value is known to be good. Object, component and asset references are looked up by name, and a
 * destroyed object or component is written as null so that no stale path is printed.
 */
#include "platform/engine/codec.h"

#include <cmath>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine {

// Integers are tested before floats so that messages can tell 3 from 3.5; what is left at the end
// is taken as an object.
std::string jsonTypeName(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a bool";
  if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
  if (j.is_number_float()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  return "an object";
}

void FieldCodec<int>::read(const nlohmann::json& j, int& out, RefResolver&) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    // Checked while still unsigned, because a value above the int64 range would wrap in the
    // conversion below and could pass as a small number.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > 2147483647ull)
      throw FieldError("integer out of range for a 32-bit int");
    std::int64_t v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw FieldError("integer out of range for a 32-bit int");
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // A whole number written as a float is accepted: 3.0 gives 3, while 3.5 falls through to the
    // error. NaN fails the equality and infinity the range test, so the cast is always defined.
    if (std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
      out = static_cast<int>(d);
      return;
    }
  }
  throw FieldError("expected an integer, got " + jsonTypeName(j));
}

void FieldCodec<float>::read(const nlohmann::json& j, float& out, RefResolver&) {
  if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
  double d = j.get<double>();
  // The limit lies just under the largest float, about 3.4028e38, so the narrowing cannot
  // overflow.
  if (!std::isfinite(d) || std::fabs(d) > 3.4e38) throw FieldError("number out of range");
  out = static_cast<float>(d);
}

void FieldCodec<bool>::read(const nlohmann::json& j, bool& out, RefResolver&) {
  if (!j.is_boolean()) throw FieldError("expected true or false, got " + jsonTypeName(j));
  out = j.get<bool>();
}

void FieldCodec<std::string>::read(const nlohmann::json& j, std::string& out, RefResolver&) {
  if (!j.is_string()) throw FieldError("expected a string, got " + jsonTypeName(j));
  out = j.get<std::string>();
}

// Callers check the array size first, as the index is not tested here. The index goes into the
// message so that the faulty element can be found.
static float numberAt(const nlohmann::json& j, std::size_t i) {
  if (!j[i].is_number()) throw FieldError("element " + std::to_string(i) + " is not a number");
  double d = j[i].get<double>();
  if (!std::isfinite(d)) throw FieldError("element " + std::to_string(i) + " is not finite");
  if (std::fabs(d) > std::numeric_limits<float>::max())
    throw FieldError("element " + std::to_string(i) + " is out of range for a float");
  return static_cast<float>(d);
}

void FieldCodec<Vec2>::read(const nlohmann::json& j, Vec2& out, RefResolver&) {
  if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + jsonTypeName(j));
  out = {numberAt(j, 0), numberAt(j, 1)};
}

void FieldCodec<Vec3>::read(const nlohmann::json& j, Vec3& out, RefResolver&) {
  if (!j.is_array() || j.size() != 3)
    throw FieldError("expected [x, y, z], got " + jsonTypeName(j));
  out = {numberAt(j, 0), numberAt(j, 1), numberAt(j, 2)};
}

void FieldCodec<Color>::read(const nlohmann::json& j, Color& out, RefResolver&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Reads two hex digits as 0..255 and scales them to 0..1.
    auto hex = [&](std::size_t at) -> float {
      auto v = std::stoi(s.substr(at, 2), nullptr, 16);
      return static_cast<float>(v) / 255.0f;
    };
    // Has to come before any call of hex, since std::stoi would throw its own exception type on
    // bad digits, not a FieldError.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    // "#ff8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 because the two alpha digits
    // are absent.
    out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw FieldError("expected [r, g, b] or [r, g, b, a], got " + jsonTypeName(j));
  // List elements are not clamped, so components above 1 are kept.
  out = {numberAt(j, 0), numberAt(j, 1), numberAt(j, 2), j.size() == 4 ? numberAt(j, 3) : 1.0f};
}

void FieldCodec<GameObject*>::read(const nlohmann::json& j, GameObject*& out, RefResolver& r) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected an object path, got " + jsonTypeName(j));
  out = r.object(j.get<std::string>());
}

nlohmann::json FieldCodec<GameObject*>::write(const GameObject* v) {
  if (!v || v->destroyed()) return nullptr;
  return v->path();
}

Component* componentForRef(GameObject& obj, const std::string& ref, const std::string* typeName,
                           const std::string& wantType, bool (*check)(Component*)) {
  // A named type is looked up first and then checked, so a wrong type gets its own message,
  // distinct from a missing component.
  if (typeName) {
    Component* c = obj.getComponentByType(*typeName);
    if (!c) throw FieldError("no " + *typeName + " on \"" + obj.path() + "\"");
    if (!check(c)) throw FieldError(ref + " is a " + *typeName + ", expected a " + wantType);
    return c;
  }
  // Without a type name the order of the object's components decides which match is used.
  for (auto& c : obj.components())
    if (!c->destroyed() && check(c.get())) return c.get();
  throw FieldError("no " + wantType + " on \"" + obj.path() + "\"");
}

void* requireAsset(const std::string& kind, const std::string& name) {
  std::string err;
  void* a = Assets::find(kind, name, &err);
  // A provider may return null without filling in a message, so a general one is built then.
  if (!a) throw FieldError(err.empty() ? "unknown " + kind + " \"" + name + "\"" : err);
  return a;
}

nlohmann::json componentRefJson(const Component* c) {
  if (!c || c->destroyed()) return nullptr;
  return c->gameObject().path() + "#" + c->typeName();
}

}  // namespace engine
