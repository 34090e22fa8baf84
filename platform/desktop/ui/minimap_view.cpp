/*
 * Works out and draws a map from above that turns with the vehicle it follows. Road centre lines
 * are cut once into flat world-space quads, which are kept between draws. Each draw picks the
 * subject, builds a frame from its position and heading, and sends quads and markers through the
 * same world-to-screen mapping. Screen y grows upwards here. The zoom, placement and label
 * functions keep no state of their own.
 */
#include "platform/desktop/ui/minimap_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/desktop/ui/ui_renderer.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/roads/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using engine::Vec3;

std::vector<RoadQuad> roadQuads(const roads::RoadGraph& graph) {
  std::vector<RoadQuad> out;
  for (const roads::Edge& e : graph.edges()) {
    const float half = std::max(e.width, 0.5f) * 0.5f;
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge number on an empty
    // line.
    for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
      Vec3 a = e.line[i], b = e.line[i + 1];
      float dx = b.x - a.x, dz = b.z - a.z;
      float len = std::hypot(dx, dz);
      // Repeated points have no direction, and dividing by their length would put NaN into the
      // corners.
      if (len < 1e-4f) continue;
      Vec3 dir{dx / len, 0, dz / len};
      Vec3 side{dir.z * half, 0, -dir.x * half};  // to the left of travel
      a = a - dir * half;
      b = b + dir * half;
      RoadQuad q;
      q.corners = {a + side, b + side, b - side, a - side};
      q.centre = (a + b) * 0.5f;
      // Half the diagonal of the lengthened quad: a 6 m piece of a 4 m wide road gives hypot(3 +
      // 2, 2), about 5.4 m.
      q.reach = std::hypot(len * 0.5f + half, half);
      out.push_back(q);
    }
  }
  return out;
}

Vec2 mapPoint(const MapFrame& f, Vec3 world) {
  float dx = world.x - f.centre.x, dz = world.z - f.centre.z;
  float a = f.heading * engine::kDeg2Rad;
  // Turn the world by -heading so the subject's forward (+Z turned by heading) points up.
  float right = dx * std::cos(a) - dz * std::sin(a);
  float ahead = dx * std::sin(a) + dz * std::cos(a);
  // Pixels per metre. In a 200 x 200 area with radius 50, k is 2, so with heading 90 a point 10 m
  // along +X gets right = 0, ahead = 10 and lands 20 pixels above the middle.
  float k = std::min(f.area.w, f.area.h) * 0.5f / std::max(f.radius, 1.0f);
  return {f.area.x + f.area.w * 0.5f + right * k, f.area.y + f.area.h * 0.5f + ahead * k};
}

std::optional<EdgeArrow> edgeArrow(const Rect& area, Vec2 p, float size, float unit) {
  Vec2 mid{area.x + area.w / 2, area.y + area.h / 2};
  Vec2 d = p - mid;
  float lim = std::min(area.w, area.h) / 2 - unit * 0.6f;
  // How many times farther out than the inset square the point lies, by its larger axis. Dividing
  // d by it therefore puts the arrow on that square while keeping its direction. In a 200 x 200
  // area with unit 10, lim is 94, and d = (188, 0) gives over = 2 and an edge point 94 to the
  // right.
  float over = std::max(std::fabs(d.x), std::fabs(d.y)) / std::max(lim, 1.0f);
  if (over <= 1) return std::nullopt;
  float len = std::max(std::hypot(d.x, d.y), 1e-3f);
  Vec2 dir{d.x / len, d.y / len}, side{-dir.y, dir.x};
  // On the edge, pulled in a little so that the tip stays inside the frame.
  Vec2 at = mid + d * (1.0f / over) - dir * (size * 0.4f);
  // Offsets run inwards along dir: in the example above, with size 10, the tip is 99 from the
  // middle, the back 85 and the label 69.
  Vec2 back = at - dir * (size * 0.5f);
  EdgeArrow a;
  a.tip = at + dir * (size * 0.9f);
  a.left = back + side * (size * 0.75f);
  a.right = back - side * (size * 0.75f);
  a.back = back;
  a.label = at - dir * (size * 2.1f);
  return a;
}

float nextZoomStep(float radius) {
  for (float step = kMinimapMinRadius; step <= kMinimapMaxRadius; step *= 2)
    if (step > radius * 1.01f) return step;
  return kMinimapMinRadius;
}

float wheelZoom(float radius, int notches) {
  // Just the sign of `notches` counts, so a fast spin reported as 3 still zooms by one factor.
  if (notches == 0) return radius;
  return std::clamp(radius * (notches > 0 ? 0.8f : 1.25f), kMinimapMinRadius, kMinimapMaxRadius);
}

Rect minimapArea(int width, int height) {
  // For a height of 1080 and a greater width, side is 281 and m is 32, which puts the bottom edge
  // at 1080 - 281 - 112 = 687.
  float side = std::round(std::min(static_cast<float>(width), static_cast<float>(height)) * 0.26f);
  float m = std::round(static_cast<float>(height) * 0.03f);
  // The game keeps its own read-outs on the right.
  return Rect{m, static_cast<float>(height) - side - m * 3.5f, side, side};
}

std::string distanceLabel(Vec3 from, Vec3 to) {
  return std::to_string(std::lround(std::hypot(to.x - from.x, to.z - from.z))) + "m";
}

engine::GameObject* minimapSubject(engine::Engine& engine) {
  engine::GameObject* any = nullptr;
  engine::GameObject* player = nullptr;
  engine.forEachOfType<vehicle::VehicleController>([&](vehicle::VehicleController* vc) {
    if (vc->gameObject().compareTag("Player")) {
      player = &vc->gameObject();
      return false;
    }
    // The first untagged vehicle is just a fallback; a tagged one found later still wins.
    if (!any) any = &vc->gameObject();
    return true;
  });
  return player ? player : any;
}

void MinimapView::draw(engine::Engine& engine, UiRenderer& ui, const Rect& area) {
  engine::GameObject* subject = minimapSubject(engine);
  if (!subject) return;
  MapFrame f;
  f.centre = subject->transform().position();
  Vec3 fwd = subject->transform().forward();
  // atan2 takes x first so that the angle runs clockwise from +Z: a forward of +X gives 90.
  f.heading = std::atan2(fwd.x, fwd.z) * engine::kRad2Deg;
  f.radius = radius;
  f.area = area;

  ShapeStyle frame;
  frame.shape = Shape::Rounded;
  frame.radius = area.w * 0.08f;
  ui.rect({area.x - 4, area.y - 4, area.w + 8, area.h + 8}, {0.05f, 0.05f, 0.06f, 0.75f}, frame);
  ui.rect(area, {0.30f, 0.45f, 0.28f, 0.9f}, frame);

  // The road graph is read once (and again if the content root changes and with it the graph).
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  // Compares addresses only. A null graph empties the list, so no roads of an earlier graph stay
  // on the map.
  if (graph != roadsFrom_) {
    roads_ = graph ? roadQuads(*graph) : std::vector<RoadQuad>{};
    roadsFrom_ = graph;
  }
  ui.clip(area);
  // The map's corner is radius * sqrt(2) from its middle.
  const float reach = radius * 1.42f;
  for (const RoadQuad& r : roads_) {
    // Compares bounding circles, so a quad that is partly in view is kept and the clip trims it.
    if (std::hypot(r.centre.x - f.centre.x, r.centre.z - f.centre.z) > reach + r.reach) continue;
    std::array<Vec2, 4> q;
    for (int i = 0; i < 4; ++i)
      q[static_cast<std::size_t>(i)] = mapPoint(f, r.corners[static_cast<std::size_t>(i)]);
    ui.quad(q, {0.78f, 0.78f, 0.74f, 1});
  }
  // Lifted before the markers, so a dot near the edge is drawn whole even where it overlaps the
  // frame.
  ui.clearClip();

  // Markers, clamped onto the edge when they are off the map.
  float unit = std::max(6.0f, area.w * 0.07f);
  Vec2 mid{area.x + area.w / 2, area.y + area.h / 2};
  for (minimap::MinimapMarker* mk : minimap::MinimapMarker::shown()) {
    if (!mk->isActiveAndEnabled()) continue;
    Vec2 p = mapPoint(f, mk->worldPosition());
    float s = unit * std::clamp(mk->size, 0.2f, 4.0f);
    if (auto arrow = edgeArrow(area, p, s, unit)) {
      // Off the map: an arrow on the edge points the way, with the distance in metres beside
      // it, counting down as the vehicle gets closer.
      ui.quad({arrow->tip, arrow->left, arrow->back, arrow->right}, mk->color);
      float w = unit * 4.2f, h = unit * 1.6f;
      Rect box{arrow->label.x - w / 2, arrow->label.y - h / 2, w, h};
      ui.rect(box, {0.05f, 0.05f, 0.06f, 0.7f}, ShapeStyle{});
      ui.text({{distanceLabel(f.centre, mk->worldPosition()), {1, 1, 1, 1}, false}}, box,
              std::max(8, static_cast<int>(h * 0.75f)), 4);
      continue;
    }
    ShapeStyle dot;
    dot.shape = Shape::Ellipse;
    // The larger dark shape goes first and shows as an outline round the coloured one; the
    // player's arrow is built the same way.
    ui.rect({p.x - s * 0.65f, p.y - s * 0.65f, s * 1.3f, s * 1.3f}, {0.05f, 0.05f, 0.05f, 0.8f},
            dot);
    ui.rect({p.x - s / 2, p.y - s / 2, s, s}, mk->color, dot);
  }

  // The player: an arrow in the middle, always pointing up.
  ShapeStyle tri;
  tri.shape = Shape::Triangle;
  float s = unit * 1.5f;
  ui.rect({mid.x - s * 0.6f, mid.y - s * 0.6f, s * 1.2f, s * 1.2f}, {0.05f, 0.05f, 0.05f, 0.8f},
          tri);
  ui.rect({mid.x - s / 2, mid.y - s / 2, s, s}, {0.2f, 0.6f, 1.0f, 1}, tri);
}

}  // namespace desktop
