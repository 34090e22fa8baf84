/*
 * Keeps one process-wide list of enabled markers and answers position, heading and range questions
 * about them. OnEnable() adds a marker, OnDisable() and the destructor take it out, and shown()
 * and near() read that same list, which holds plain pointers and owns none of the markers.
 */
#include "platform/minimap/minimap_marker.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace minimap {

namespace {
std::vector<MinimapMarker*>& shownList() {
  static std::vector<MinimapMarker*> list;
  return list;
}
}  // namespace

MinimapMarker::MinimapMarker() {
  setHooks(0);
}
MinimapMarker::~MinimapMarker() {
  // Finds nothing after an OnDisable(), but otherwise keeps a dangling pointer out of the list.
  std::erase(shownList(), this);
}

engine::Vec3 MinimapMarker::worldPosition() const {
  return transform().position();
}

float MinimapMarker::heading() const {
  engine::Vec3 f = transform().forward();
  // With x as the first argument, +Z gives 0 and +X gives 90; -X gives -90, which becomes 270
  // below.
  float deg = std::atan2(f.x, f.z) * engine::kRad2Deg;
  return deg < 0 ? deg + 360 : deg;
}

const std::vector<MinimapMarker*>& MinimapMarker::shown() {
  return shownList();
}

std::vector<MinimapMarker*> MinimapMarker::near(engine::Vec3 center, float radius) {
  std::vector<MinimapMarker*> out;
  for (MinimapMarker* m : shownList()) {
    engine::Vec3 p = m->worldPosition();
    float dx = p.x - center.x, dz = p.z - center.z;
    if (dx * dx + dz * dz <= radius * radius) out.push_back(m);
  }
  return out;
}

// Shown and hidden with its object: the engine enables and disables it as the object is shown
// and hidden, and disables it before it is destroyed.
void MinimapMarker::OnEnable() {
  auto& l = shownList();
  // A repeated OnEnable() keeps the marker's first place; a duplicate entry would make near()
  // return it twice.
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void MinimapMarker::OnDisable() {
  std::erase(shownList(), this);
}

void MinimapMarker::describe(nlohmann::json& j) const {
  j["minimap_shown"] = isActiveAndEnabled();
  j["minimap_icon"] = icon;
}

namespace {
engine::TypeRegistrar<MinimapMarker> gMarker("MinimapMarker", [](auto& t) {
  t.field("color", &MinimapMarker::color)
      .field("icon", &MinimapMarker::icon)
      .field("size", &MinimapMarker::size)
      .field("rotateWithObject", &MinimapMarker::rotateWithObject);
});
}  // namespace

}  // namespace minimap
