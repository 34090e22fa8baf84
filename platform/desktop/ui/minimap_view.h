// The minimap: a corner view from above of the roads round the player, turned so that the
// player's heading points up, with the player in the middle and every shown MinimapMarker
// (markers beyond the edge sit on the edge, pointing the way to go).
//
// Roads are the mesh renderers whose object, one of its parents, or its material has "road" in
// its name (any case); their footprints are drawn flat.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/render/mat4.h"
#include "platform/base/math.h"
#include "platform/engine/ui.h"

namespace engine {
class MeshRenderer;
}

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace desktop {

class UiRenderer;

struct MapFrame {
  engine::Vec3 centre;  // world point in the middle of the map
  float heading = 0;    // degrees, clockwise from +Z, that points up on the map
  float radius = 60;    // metres from the middle to the map's edge
  engine::Rect area;    // screen pixels
};

// A marker beyond the map's edge: an arrow on the edge pointing the way (tip, two back corners)
// and where its distance label goes, inside the map.
struct EdgeArrow {
  engine::Vec2 tip, left, back, right;
  engine::Vec2 label;
};
// `p` is the marker's map point (mapPoint), `size` the marker's drawn size, `unit` the map's
// unit; nullopt while the marker lies on the map (it is drawn as a dot there).
std::optional<EdgeArrow> edgeArrow(const engine::Rect& area, engine::Vec2 p, float size,
                                   float unit);
// The distance label: whole metres over the ground, followed by "m".
std::string distanceLabel(engine::Vec3 from, engine::Vec3 to);

// Screen position of a world point on the map (outside `area` when it is off the map).
engine::Vec2 mapPoint(const MapFrame& f, engine::Vec3 world);

// The object the minimap follows: a shown object tagged "Player" that carries a vehicle
// controller, else any shown vehicle controller's object; nullptr when there is none.
engine::GameObject* minimapSubject(engine::Engine& engine);

// The map's zoom: metres from the middle to the edge, between these.
constexpr float kMinimapMinRadius = 30;
constexpr float kMinimapMaxRadius = 240;
// The zoom key (M, pad Y, a tap on the map) steps out through 30, 60, 120 and 240 m and from the
// farthest back to the nearest; from a radius the wheel left between steps it goes to the next
// step out.
float nextZoomStep(float radius);
// One notch of the mouse wheel: up zooms in (0.8x), down out (1.25x), within the limits.
float wheelZoom(float radius, int notches);
// Where the map is drawn in a window of this size (pixels, origin bottom left): top left, under
// the level label.
engine::Rect minimapArea(int width, int height);

class MinimapView {
 public:
  float radius = 60;
  void stepZoom() { radius = nextZoomStep(radius); }
  // Draws into `area`; nothing when there is nobody to follow.
  void draw(engine::Engine& engine, UiRenderer& ui, const engine::Rect& area);

 private:
  struct Road {
    std::array<engine::Vec3, 4> corners;
    const engine::MeshRenderer* renderer = nullptr;
    std::weak_ptr<void> alive;  // the renderer's
  };
  void collectRoads(const engine::GameObject& obj, const Mat4& parent, bool roadAbove);
  std::vector<Road> roads_;
  // The scene load the roads were collected for: the walk of the scene runs once per load.
  std::uint64_t roadsLoad_ = 0;
  std::size_t roadsRoots_ = 0;
  bool roadsReady_ = false;
};

}  // namespace desktop
