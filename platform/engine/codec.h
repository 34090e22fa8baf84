// Field codecs: how a component field is read from a scene file (or a scripted `set`) and
// printed. Specialise FieldCodec<T> next to a type to make it usable as a field.
//
// Reference syntax in scene files:
//   "/Canvas/MainPanel"          an object by absolute path
//   "./Wheel/Front"              an object below the root of the prefab or level file being read
//   "/Player#CarManager"         a component (by registered type name) on that object
//   "/Player"                    for a component field: the first component of the field's type
//   null                         no reference
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/math.h"

namespace engine {

class Component;
class GameObject;

// Thrown by codecs; the loader adds the file and the JSON path.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves references while a scene file is read.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  virtual GameObject* object(const std::string& ref) = 0;
  // A component of a type derived from the one asked for; `check` tells whether a candidate fits.
  virtual Component* component(const std::string& ref, const std::string& wantType,
                               bool (*check)(Component*)) = 0;
  // Named asset of the given kind ("clip", "material", "sprite"); nullptr when unknown.
  virtual void* asset(const std::string& kind, const std::string& name) = 0;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

std::string jsonTypeName(const nlohmann::json& j);

template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<int> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "int"; }
  static void read(const nlohmann::json& j, int& out, RefResolver&);
  static nlohmann::json write(int v) { return v; }
};
template <>
struct FieldCodec<float> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "float"; }
  static void read(const nlohmann::json& j, float& out, RefResolver&);
  static nlohmann::json write(float v) { return v; }
};
template <>
struct FieldCodec<bool> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "bool"; }
  static void read(const nlohmann::json& j, bool& out, RefResolver&);
  static nlohmann::json write(bool v) { return v; }
};
template <>
struct FieldCodec<std::string> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "string"; }
  static void read(const nlohmann::json& j, std::string& out, RefResolver&);
  static nlohmann::json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<Vec2> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "vec2"; }
  static void read(const nlohmann::json& j, Vec2& out, RefResolver&);
  static nlohmann::json write(Vec2 v) { return nlohmann::json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "vec3"; }
  static void read(const nlohmann::json& j, Vec3& out, RefResolver&);
  static nlohmann::json write(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "color"; }
  // [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
  static void read(const nlohmann::json& j, Color& out, RefResolver&);
  static nlohmann::json write(Color c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
};
template <>
struct FieldCodec<GameObject*> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "object"; }
  static void read(const nlohmann::json& j, GameObject*& out, RefResolver& r);
  static nlohmann::json write(const GameObject* v);
};

// Pointers to components.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return T::kTypeName; }
  static bool check(Component* c) { return dynamic_cast<T*>(c) != nullptr; }
  static void read(const nlohmann::json& j, T*& out, RefResolver& r) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a reference string, got " + jsonTypeName(j));
    out = dynamic_cast<T*>(r.component(j.get<std::string>(), typeName(), &check));
  }
  static nlohmann::json write(const T* v);
};

// Enumerations are stored as their int value.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool kIsValue = true;
  static std::string typeName() { return "enum"; }
  static void read(const nlohmann::json& j, T& out, RefResolver& r) {
    int v = 0;
    FieldCodec<int>::read(j, v, r);
    out = static_cast<T>(v);
  }
  static nlohmann::json write(T v) { return static_cast<int>(v); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr bool kIsValue = FieldCodec<T>::kIsValue;
  static std::string typeName() { return "list<" + FieldCodec<T>::typeName() + ">"; }
  static void read(const nlohmann::json& j, std::vector<T>& out, RefResolver& r) {
    if (!j.is_array()) throw FieldError("expected a list, got " + jsonTypeName(j));
    std::vector<T> tmp(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::read(j[i], tmp[i], r);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    out = std::move(tmp);
  }
  static nlohmann::json write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldCodec<T>::write(e));
    return a;
  }
};

// The component a reference names on `obj`: with `typeName` (the part after '#'), the
// component of that registered type, which must pass `check`; without, the first component
// that passes `check`. Throws FieldError saying what is missing. Destroyed components never
// match.
Component* componentForRef(GameObject& obj, const std::string& ref, const std::string* typeName,
                           const std::string& wantType, bool (*check)(Component*));

// The named asset of a kind; throws FieldError when there is none.
void* requireAsset(const std::string& kind, const std::string& name);

// Path of a component for printing: "/Player#CarManager".
nlohmann::json componentRefJson(const Component* c);

template <class T>
nlohmann::json FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>>::write(
    const T* v) {
  return componentRefJson(v);
}

}  // namespace engine
