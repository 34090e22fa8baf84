/*
 * Reads, writes and runs bindings. Reading does the strict work: it resolves the target, checks
 * that the operation exists and converts the argument, so mistakes surface as a FieldError at
 * load. Running is lenient: a binding whose target is gone does nothing, and a failing operation
 * is only logged.
 */
#include "platform/engine/binding.h"

#include "platform/base/log.h"
#include "platform/engine/object.h"

namespace engine {

namespace {
// True when the target is known to be gone. An expired token still has its control block, so
// it is told apart from one never set (then the target is trusted to be alive).
bool targetGone(const Binding& b) {
  if (!b.target) return true;
  // Two weak pointers that order neither before the other share an owner, so this is false just
  // for a token equal to an empty one, meaning never set.
  const bool tracked = b.targetAlive.owner_before(std::weak_ptr<void>{}) ||
                       std::weak_ptr<void>{}.owner_before(b.targetAlive);
  return tracked ? b.targetAlive.expired() : b.target->destroyed();
}
}  // namespace

// Errors are logged, not thrown, so the remaining bindings of invokeAll still run.
void Binding::invoke() const {
  if (targetGone(*this)) return;
  std::string error;
  if (!callOp(*target, op, arg, &error)) log::error("binding: " + error);
}

void invokeAll(const std::vector<Binding>& bindings) {
  // Copy first: an operation may change the list (a scene load, a re-bind).
  std::vector<Binding> copy = bindings;
  // The copies carry their life tokens, so a target destroyed by an earlier binding in the list is
  // skipped.
  for (const Binding& b : copy) b.invoke();
}

// Accepts all components, because the type after '#' already picks the one wanted.
static bool anyComponent(Component*) {
  return true;
}

void FieldCodec<Binding>::read(const nlohmann::json& j, Binding& out, RefResolver& r) {
  if (!j.is_object())
    throw FieldError("expected {\"target\", \"op\", \"arg\"}, got " + jsonTypeName(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "op" && it.key() != "arg")
      throw FieldError("unknown binding key \"" + it.key() + "\"");
  if (!j.contains("target") || !j["target"].is_string())
    throw FieldError("binding needs a \"target\" component reference");
  if (!j.contains("op") || !j["op"].is_string()) throw FieldError("binding needs an \"op\" name");
  std::string ref = j["target"].get<std::string>();
  if (ref.find('#') == std::string::npos)
    throw FieldError("binding target \"" + ref + "\" must name a component (\"/Path#Type\")");
  Component* target = r.component(ref, "component", &anyComponent);
  // Filled separately and moved to `out` at the end, so a throw leaves the old binding intact.
  Binding b;
  b.target = target;
  if (target) b.targetAlive = target->lifeToken();
  b.op = j["op"].get<std::string>();
  if (j.contains("arg")) {
    const auto& a = j["arg"];
    if (a.is_number_integer()) {
      // Unsigned values are compared as unsigned first, since a huge one would turn negative as
      // int64. 2147483647 passes and 2147483648 is refused.
      bool fits = a.is_number_unsigned() ? a.get<std::uint64_t>() <= 2147483647ull
                                         : a.get<std::int64_t>() >= -2147483648ll &&
                                               a.get<std::int64_t>() <= 2147483647ll;
      if (!fits) throw FieldError("binding \"arg\" is out of range for a 32-bit int");
      b.arg = static_cast<int>(a.get<std::int64_t>());
    } else if (a.is_number_float()) {
      b.arg = a.get<float>();
    } else if (a.is_string()) {
      b.arg = a.get<std::string>();
    } else if (!a.is_null()) {
      throw FieldError("binding \"arg\" must be an int, a float or a string");
    }
  }
  // A null target leaves nothing to check against, so the operation name and argument are then
  // stored as read.
  if (target) {
    const TypeInfo* t = target->type();
    const OpInfo* op = t ? t->op(b.op) : nullptr;
    if (!op) throw FieldError(target->typeName() + " has no operation \"" + b.op + "\"");
    auto coerced = coerceArg(b.arg, op->arg);
    if (!coerced)
      throw FieldError(target->typeName() + "." + b.op + " takes " + argKindName(op->arg));
    b.arg = *coerced;
  }
  out = std::move(b);
}

nlohmann::json FieldCodec<Binding>::write(const Binding& b) {
  nlohmann::json j;
  j["target"] = targetGone(b) ? nlohmann::json(nullptr) : componentRefJson(b.target);
  j["op"] = b.op;
  // An argument that is not an int, float or string gets no "arg" key, which read accepts as no
  // argument.
  if (auto* i = std::get_if<int>(&b.arg)) j["arg"] = *i;
  if (auto* f = std::get_if<float>(&b.arg)) j["arg"] = *f;
  if (auto* s = std::get_if<std::string>(&b.arg)) j["arg"] = *s;
  return j;
}

}  // namespace engine
