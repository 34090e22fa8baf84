/*
 * Folds the scene index, the clock, the object tree and the saved preferences into one running
 * 64-bit hash. Feeding order is part of the result: parents go in before their children, siblings
 * in order, and preferences last. A change to that order, to a rounding grain or to the fields fed
 * changes the hashes, so values recorded earlier no longer compare.
 */
#include "platform/engine/state_hash.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"

namespace engine {

namespace {

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // The length goes in first so that neighbouring strings cannot run together: "ab" then "c" must
  // differ from "a" then "bc".
  void text(const std::string& s) {
    std::uint64_t n = s.size();
    bytes(&n, sizeof n);
    bytes(s.data(), s.size());
  }
  void integer(std::int64_t v) { bytes(&v, sizeof v); }
  // A float at a fixed grain; non-finite values and values past 1e12 each hash as a marker.
  void number(double v, double grain) {
    // The bound also protects the cast below: 1e12 at a grain of 1e-3 is 1e15, well inside 64
    // bits.
    if (!std::isfinite(v) || std::fabs(v) > 1e12) {
      integer(std::isnan(v) ? 0x7ff8 : (v > 0 ? 0x7ff0 : -0x7ff0));
      return;
    }
    double q = std::round(v / grain);
    integer(q == 0 ? 0 : static_cast<std::int64_t>(q));  // -0 and 0 alike
  }
};

}  // namespace

std::uint64_t stateHash(const Engine& engine) {
  Fnv f;
  f.integer(engine.activeSceneIndex());
  f.integer(static_cast<std::int64_t>(engine.time().frameCount()));
  f.number(engine.time().gameTime(), 1e-3);
  // Depth first with an explicit stack: a deep hierarchy is not a deep call stack.
  std::vector<const GameObject*> todo;
  // Pushed in reverse, because the stack pops from the back and the first root must be hashed
  // first.
  for (auto it = engine.roots().rbegin(); it != engine.roots().rend(); ++it) todo.push_back(it->get());
  while (!todo.empty()) {
    const GameObject* o = todo.back();
    todo.pop_back();
    f.text(o->name());
    f.integer(o->activeSelf() ? 1 : 0);
    Vec3 p = o->transform().position();
    Vec3 e = o->transform().eulerAngles();
    for (float v : {p.x, p.y, p.z}) f.number(v, 1e-3);
    for (float v : {e.x, e.y, e.z}) f.number(v, 0.1);
    for (const auto& c : o->components()) {
      f.text(c->typeName());
      f.integer(c->enabled() ? 1 : 0);
    }
    // The child count records the shape. Without it, P with children A and B would feed the same
    // sequence as P over A over B.
    f.integer(static_cast<std::int64_t>(o->children().size()));
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
      todo.push_back(it->get());
  }
  for (const auto& [key, value] : PreferenceStore::All()) {
    f.text(key);
    f.integer(value);
  }
  return f.h;
}

std::string stateHashText(const Engine& engine) {
  // Sixteen digits and the terminator; zero padding keeps the length constant.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(stateHash(engine)));
  return buf;
}

}  // namespace engine
