// Button and slider bindings: "run operation OP of component TARGET with ARG". Written in scene
// files as {"target": "/LevelManager#LevelManager", "op": "Pause", "arg": 3}; the operation and
// its argument are checked against the registry when the file is read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/codec.h"
#include "platform/engine/registry.h"

namespace engine {

struct Binding {
  Component* target = nullptr;
  std::string op;
  OpArg arg;
  // Set from target->lifeToken() (scene files do): once the target is destroyed the binding is
  // skipped without touching it. A binding made without it trusts `target` to be alive.
  std::weak_ptr<void> targetAlive;
  // Runs the operation; a target that is gone is skipped.
  void invoke() const;
};

// Runs every binding in order.
void invokeAll(const std::vector<Binding>& bindings);

template <>
struct FieldCodec<Binding> {
  static constexpr bool kIsValue = false;
  static std::string typeName() { return "binding"; }
  static void read(const nlohmann::json& j, Binding& out, RefResolver& r);
  static nlohmann::json write(const Binding& b);
};

}  // namespace engine
