/*
 * Keeps descriptions of component types, found by name or by C++ type, and runs their operations
 * by name. add() hands back an empty TypeInfo to be filled with fields and ops, and the lookups
 * return pointers to those same objects. callOp() goes from a component to its TypeInfo, finds the
 * op there, fits the argument through coerceArg() and only then makes the call.
 */
#include "platform/engine/registry.h"

#include "platform/base/log.h"
#include "platform/engine/object.h"

namespace engine {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "an int";
    case ArgKind::Float:
      return "a float";
    case ArgKind::String:
      return "a string";
  }
  return "?";
}

std::optional<OpArg> coerceArg(const OpArg& arg, ArgKind want) {
  switch (want) {
    case ArgKind::None:
      return OpArg{std::monostate{}};  // extra arguments are ignored for parameterless ops
    case ArgKind::Int:
      if (auto* i = std::get_if<int>(&arg)) return OpArg{*i};
      return std::nullopt;
    case ArgKind::Float:
      if (auto* f = std::get_if<float>(&arg)) return OpArg{*f};
      if (auto* i = std::get_if<int>(&arg)) return OpArg{static_cast<float>(*i)};
      return std::nullopt;
    case ArgKind::String:
      if (auto* s = std::get_if<std::string>(&arg)) return OpArg{*s};
      return std::nullopt;
  }
  return std::nullopt;
}

// The result points into fields, so it goes stale once add() clears them for a repeated
// registration.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

Registry& Registry::global() {
  static Registry r;
  return r;
}

TypeInfo& Registry::add(std::string name, std::type_index t) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = t;
  TypeInfo* raw = info.get();
  auto taken = byName_.find(name);
  if (taken == byName_.end()) {
    byName_[name] = std::move(info);
  } else if (taken->second->type == t) {
    // The same type again: start its description afresh (components keep pointing at it).
    TypeInfo& same = *taken->second;
    // Emptied in place so the address stays the same; the new info is dropped on return.
    same.fields.clear();
    same.ops.clear();
    return same;
  } else {
    // Replacing the first would leave its components and its type entry pointing at freed
    // memory; keep it and say so.
    log::error("component type name \"" + name + "\" is registered twice (" + t.name() + " and " +
               taken->second->type.name() + "); it keeps naming the first");
    // Owned here so that raw stays valid: find() by type reaches this entry, while find() by name
    // and all() give the first.
    shadowed_.push_back(std::move(info));
  }
  byType_[t] = raw;
  return *raw;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [_, t] : byName_) out.push_back(t.get());
  return out;
}

bool callOp(Component& c, std::string_view op, const OpArg& arg, std::string* error) {
  const TypeInfo* t = c.type();
  // A component without a TypeInfo fails the same way as an unknown operation.
  const OpInfo* info = t ? t->op(op) : nullptr;
  if (!info) {
    if (error) *error = c.typeName() + " has no operation \"" + std::string(op) + "\"";
    return false;
  }
  auto a = coerceArg(arg, info->arg);
  if (!a) {
    if (error) *error = c.typeName() + "." + std::string(op) + " takes " + argKindName(info->arg);
    return false;
  }
  info->call(c, *a);
  return true;
}

}  // namespace engine
