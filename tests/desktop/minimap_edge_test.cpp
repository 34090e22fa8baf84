// The minimap's pointer to an off-map destination: an arrow on the edge pointing the way, and
// the distance in whole metres, counting down as the vehicle closes in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop/ui/minimap_view.h"
#include "platform/roads/road_graph.h"

namespace desktop {
namespace {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;

struct EdgeCase {
  const char* name;
  Vec2 point;      // the marker's map point
  bool onTheEdge;  // an arrow rather than a dot
  Vec2 way;        // the direction the arrow must point (unit)
  friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
};

class MinimapEdge : public ::testing::TestWithParam<EdgeCase> {};

// A 200 x 200 map at (10, 20): its middle is (110, 120).
TEST_P(MinimapEdge, OffMapMarkersBecomeAnArrowOnTheEdgePointingTheWay) {
  const EdgeCase& k = GetParam();
  const Rect area{10, 20, 200, 200};
  auto a = edgeArrow(area, k.point, 14, 14);
  ASSERT_EQ(a.has_value(), k.onTheEdge);
  if (!a) return;
  Vec2 d = a->tip - a->back;
  float len = std::hypot(d.x, d.y);
  EXPECT_NEAR(d.x / len, k.way.x, 1e-3f);
  EXPECT_NEAR(d.y / len, k.way.y, 1e-3f);
  for (Vec2 q : {a->tip, a->left, a->right, a->label}) {  // all inside the frame
    EXPECT_GE(q.x, area.x);
    EXPECT_LE(q.x, area.x + area.w);
    EXPECT_GE(q.y, area.y);
    EXPECT_LE(q.y, area.y + area.h);
  }
  // The label sits inward of the arrow.
  Vec2 mid{110, 120};
  EXPECT_LT(std::hypot(a->label.x - mid.x, a->label.y - mid.y),
            std::hypot(a->tip.x - mid.x, a->tip.y - mid.y));
}

INSTANTIATE_TEST_SUITE_P(
    Points, MinimapEdge,
    ::testing::Values(EdgeCase{"OnTheMap", {150, 150}, false, {0, 0}},
                      EdgeCase{"FarAhead", {110, 900}, true, {0, 1}},
                      EdgeCase{"FarBehind", {110, -700}, true, {0, -1}},
                      EdgeCase{"FarRight", {5000, 120}, true, {1, 0}},
                      EdgeCase{"AheadLeft", {-890, 1120}, true, {-0.70711f, 0.70711f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DistanceCase {
  const char* name;
  Vec3 from, to;
  const char* label;
  friend void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }
};

class MinimapDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(MinimapDistance, IsWholeMetresOverTheGround) {
  const DistanceCase& k = GetParam();
  EXPECT_EQ(distanceLabel(k.from, k.to), k.label);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, MinimapDistance,
    ::testing::Values(DistanceCase{"Straight", {0, 0, 0}, {0, 0, 97}, "97m"},
                      DistanceCase{"HeightIgnored", {0, 0, 0}, {3, 40, 4}, "5m"},
                      DistanceCase{"RoundsToNearest", {2, 0, -95}, {30, 0, 0}, "99m"},
                      DistanceCase{"Arrived", {1, 0, 1}, {1, 0, 1}, "0m"}),
    [](const auto& info) { return std::string(info.param.name); });

// The zoom key steps out through 30, 60, 120 and 240 m and wraps round; from where the wheel left
// the map it goes to the next step out. The wheel zooms by a fifth a notch within 30..240 m.
TEST(MinimapZoom, TheKeyStepsOutAndWrapsTheWheelZoomsWithinTheLimits) {
  struct Row {
    float from, to;
  };
  for (Row r : {Row{60, 120}, Row{120, 240}, Row{240, 30}, Row{30, 60}, Row{48, 60}, Row{59, 60},
                Row{59.9f, 120} /* within 1 % of a step counts as on it */, Row{200, 240},
                Row{25, 30}, Row{500, 30}})
    EXPECT_EQ(nextZoomStep(r.from), r.to) << r.from;
  EXPECT_FLOAT_EQ(wheelZoom(60, 1), 48);
  EXPECT_FLOAT_EQ(wheelZoom(60, -1), 75);
  EXPECT_FLOAT_EQ(wheelZoom(60, 0), 60);
  EXPECT_FLOAT_EQ(wheelZoom(32, 1), 30);
  EXPECT_FLOAT_EQ(wheelZoom(220, -3), 240);
  // Drawn in the top left corner of the window, inside it.
  Rect a = minimapArea(1280, 720);
  EXPECT_FLOAT_EQ(a.w, 187);
  EXPECT_GT(a.x, 0);
  EXPECT_LT(a.y + a.h, 720);
  EXPECT_GT(a.y, 720 / 2);
}


// The roads the minimap paints come from the road graph: every point of a road's surface is
// covered, including the outside of a bend, and the ground beside the roads is not.
bool insideQuad(const RoadQuad& q, Vec3 p) {
  bool sign = false, first = true;
  for (std::size_t i = 0; i < 4; ++i) {
    Vec3 a = q.corners[i], b = q.corners[(i + 1) % 4];
    float cross = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    if (first) sign = cross > 0;
    if ((cross > 0) != sign && std::fabs(cross) > 1e-4f) return false;
    first = false;
  }
  return true;
}

struct CoverCase {
  const char* name;
  Vec3 point;
  bool painted;
  friend void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }
};

class MinimapRoads : public ::testing::TestWithParam<CoverCase> {};

// An 8 m road east from (0, 0) to (100, 0), and a 6 m road north from its end that bends
// at (100, 50) towards (60, 90).
TEST_P(MinimapRoads, PaintsTheRoadGraphsSurfaces) {
  std::vector<engine::SceneError> errors;
  auto g = roads::RoadGraph::fromJson(nlohmann::json::parse(R"({"roads": {"drivesOn": "left",
    "nodes": [{"position": [0, 0, 0]}, {"position": [100, 0, 0]}, {"position": [60, 0, 90]}],
    "edges": [{"name": "East", "from": 0, "to": 1, "width": 8},
              {"name": "Bend", "from": 1, "to": 2, "width": 6, "points": [[100, 0, 50]]}]}})"),
                                      "test.json", &errors);
  ASSERT_TRUE(g.has_value());
  std::vector<RoadQuad> quads = roadQuads(*g);
  EXPECT_EQ(quads.size(), 3u);  // one per straight piece
  const CoverCase& k = GetParam();
  bool painted = false;
  for (const RoadQuad& q : quads) painted = painted || insideQuad(q, k.point);
  EXPECT_EQ(painted, k.painted);
  for (const RoadQuad& q : quads)
    for (Vec3 c : q.corners)
      EXPECT_LE(std::hypot(c.x - q.centre.x, c.z - q.centre.z), q.reach + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, MinimapRoads,
    ::testing::Values(CoverCase{"OnTheCentreLine", {50, 0, 0}, true},
                      CoverCase{"NearTheKerb", {50, 0, -3.9f}, true},
                      CoverCase{"BesideTheRoad", {50, 0, 4.5f}, false},
                      CoverCase{"OutsideOfTheBend", {102.8f, 0, 51.5f}, true},
                      CoverCase{"JunctionCorner", {103, 0, 3.5f}, true},
                      CoverCase{"InsideTheBlock", {80, 0, 40}, false},
                      CoverCase{"PastTheEnd", {-10, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
