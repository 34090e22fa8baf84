// The component registry: each component type declares its fields (name -> member, with a codec
// that reads and prints it) and its bindable operations (name -> member function). One registry
// serves scene files, button bindings, scheduled calls by name and scripted sessions.
//
//   static engine::TypeRegistrar<RideManager> reg("RideManager", [](auto& t) {
//     t.field("FareSlider", &RideManager::FareSlider);
//     t.op("OfferPrice", &RideManager::OfferPrice);
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/codec.h"
#include "platform/engine/component.h"

namespace engine {

using Json = nlohmann::json;

// Argument of a bound operation: none, an int, a float or a string.
using OpArg = std::variant<std::monostate, int, float, std::string>;
enum class ArgKind { None, Int, Float, String };
const char* argKindName(ArgKind k);
// Converts `arg` to what the operation takes (an int is accepted where a float is expected).
// Returns nullopt when it cannot.
std::optional<OpArg> coerceArg(const OpArg& arg, ArgKind want);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

// What a field (or an element of a list field) refers to, for scripted sessions.
struct FieldTarget {
  GameObject* object = nullptr;
  Component* component = nullptr;
  std::optional<Json> value;  // set for value fields
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  bool isValue = false;   // numbers, flags, texts, vectors: printed with the component
  bool isStatic = false;  // a static field of the class
  std::function<void(Component*, const Json&, RefResolver&)> read;
  std::function<Json(const Component*)> write;
  // Resolves the field (index < 0) or element `index` of a list field.
  std::function<FieldTarget(Component*, int index)> target;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // The per-frame hooks (Component::Hooks) the type overrides; the frame skips the others.
  std::uint8_t hooks = Component::kAll;
  // Rules a component's fields must keep once a file has set them all: each returns what is
  // wrong ("" when nothing is), and a file with any such error is refused like a malformed one.
  std::vector<std::function<std::string(const Component&)>> checks;
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

class Registry {
 public:
  static Registry& global();
  // A second type under a name already taken is an error (logged): the name keeps naming the
  // first type, and the second is reachable by its type only.
  TypeInfo& add(std::string name, std::type_index t);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index t) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
  // Types that asked for a name already taken: reachable by type only, never freed.
  std::vector<std::unique_ptr<TypeInfo>> shadowed_;
};

template <class T>
FieldTarget fieldTargetOf(T& v, int index);

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // `member` may belong to a base class of C, so derived types can list inherited fields.
  template <class T, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& field(std::string name, T B::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<T>::typeName();
    f.isValue = FieldCodec<T>::kIsValue;
    f.read = [member](Component* c, const Json& j, RefResolver& r) {
      FieldCodec<T>::read(j, static_cast<C*>(c)->*member, r);
    };
    f.write = [member](const Component* c) {
      return FieldCodec<T>::write(static_cast<const C*>(c)->*member);
    };
    f.target = [member](Component* c, int index) {
      return fieldTargetOf(static_cast<C*>(c)->*member, index);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A rule the loaded values must keep (see TypeInfo::checks).
  TypeBuilder& check(std::function<std::string(const C&)> rule) {
    info_.checks.push_back(
        [rule = std::move(rule)](const Component& c) { return rule(static_cast<const C&>(c)); });
    return *this;
  }

  // A value reached through a getter and a setter (clamping setters, for example).
  template <class T, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& property(std::string name, T (B::*get)() const, void (B::*set)(T)) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<T>::typeName();
    f.isValue = FieldCodec<T>::kIsValue;
    f.read = [get, set](Component* c, const Json& j, RefResolver& r) {
      T tmp = (static_cast<C*>(c)->*get)();
      FieldCodec<T>::read(j, tmp, r);
      (static_cast<C*>(c)->*set)(tmp);
    };
    f.write = [get](const Component* c) {
      return FieldCodec<T>::write((static_cast<const C*>(c)->*get)());
    };
    f.target = [get](Component* c, int) {
      FieldTarget t;
      t.value = FieldCodec<T>::write((static_cast<C*>(c)->*get)());
      return t;
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class T>
  TypeBuilder& staticField(std::string name, T* address) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<T>::typeName();
    f.isValue = FieldCodec<T>::kIsValue;
    f.isStatic = true;
    f.read = [address](Component*, const Json& j, RefResolver& r) {
      FieldCodec<T>::read(j, *address, r);
    };
    f.write = [address](const Component*) { return FieldCodec<T>::write(*address); };
    f.target = [address](Component*, int index) { return fieldTargetOf(*address, index); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& op(std::string name, R (B::*fn)()) {
    info_.ops.push_back({std::move(name), ArgKind::None,
                         [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class R, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& op(std::string name, R (B::*fn)(int)) {
    info_.ops.push_back({std::move(name), ArgKind::Int, [fn](Component& c, const OpArg& a) {
                           (static_cast<C&>(c).*fn)(std::get<int>(a));
                         }});
    return *this;
  }
  template <class R, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& op(std::string name, R (B::*fn)(float)) {
    info_.ops.push_back({std::move(name), ArgKind::Float, [fn](Component& c, const OpArg& a) {
                           (static_cast<C&>(c).*fn)(std::get<float>(a));
                         }});
    return *this;
  }
  template <class R, class B, std::enable_if_t<std::is_base_of_v<B, C>, int> = 0>
  TypeBuilder& op(std::string name, R (B::*fn)(const std::string&)) {
    info_.ops.push_back({std::move(name), ArgKind::String, [fn](Component& c, const OpArg& a) {
                           (static_cast<C&>(c).*fn)(std::get<std::string>(a));
                         }});
    return *this;
  }
  // Any callable taking (C&) or (C&, arg) for operations that are not plain members.
  TypeBuilder& opFn(std::string name, ArgKind kind, std::function<void(C&, const OpArg&)> fn) {
    info_.ops.push_back({std::move(name), kind, [fn = std::move(fn)](Component& c, const OpArg& a) {
                           fn(static_cast<C&>(c), a);
                         }});
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  TypeInfo& info_;
};

// Registers C under `name` from a static initialiser. Types reach their base's fields and
// operations by calling the base's reflect function from their own.
template <class C>
struct TypeRegistrar {
  TypeRegistrar(std::string name, const std::function<void(TypeBuilder<C>&)>& reflect) {
    TypeInfo& info = Registry::global().add(std::move(name), typeid(C));
    info.hooks = overriddenHooks();
    if constexpr (std::is_default_constructible_v<C>) {
      info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    }
    TypeBuilder<C> b(info);
    reflect(b);
  }

  // &C::Update names the class that last declared Update: Component itself unless C or a base
  // between them overrides it.
  static constexpr std::uint8_t overriddenHooks() {
    using Hook = void (Component::*)();
    std::uint8_t h = 0;
    if (!std::is_same_v<decltype(&C::FixedUpdate), Hook>) h |= Component::kFixed;
    if (!std::is_same_v<decltype(&C::Update), Hook>) h |= Component::kUpdate;
    if (!std::is_same_v<decltype(&C::LateUpdate), Hook>) h |= Component::kLate;
    return h;
  }
};

// Runs an operation by name with an argument; errors say what is wrong.
bool callOp(Component& c, std::string_view op, const OpArg& arg, std::string* error);

// --- Field targets (what a REF into a field resolves to) ---------------------------------
template <class T>
FieldTarget fieldTargetOf(T& v, int index) {
  FieldTarget t;
  if constexpr (std::is_same_v<T, GameObject*>) {
    if (index < 0) t.object = v;
  } else if constexpr (std::is_pointer_v<T> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
    if (index < 0) t.component = v;
  } else if constexpr (IsVector<T>::value) {
    if (index >= 0 && static_cast<std::size_t>(index) < v.size()) {
      return fieldTargetOf(v[static_cast<std::size_t>(index)], -1);
    }
    if (index < 0) t.value = FieldCodec<T>::write(v);
  } else {
    if (index < 0) t.value = FieldCodec<T>::write(v);
  }
  return t;
}

}  // namespace engine
