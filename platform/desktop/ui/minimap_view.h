// The minimap: a corner view from above of the roads round the player, turned so that the
// player's heading points up, with the player in the middle and every shown MinimapMarker
// (markers beyond the edge sit on the edge, pointing the way to go).
//
// Roads come from the town's road graph (content/world/roads.json): each road's centre line is
// drawn as a band of the road's width.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/ui.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace roads {
class RoadGraph;
}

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

// The flat pieces the minimap paints for a road graph: one quad for each straight piece of every
// road's centre line, as wide as the road and lengthened by half its width at both ends so that
// bends and junctions close up. Corners go round the quad (on the ground plane).
struct RoadQuad {
  std::array<engine::Vec3, 4> corners;
  engine::Vec3 centre;
  float reach = 0;  // from the centre to the farthest corner, over the ground
};
std::vector<RoadQuad> roadQuads(const roads::RoadGraph& graph);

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
  std::vector<RoadQuad> roads_;
  const roads::RoadGraph* roadsFrom_ = nullptr;  // the graph roads_ was made from
};

}  // namespace desktop
