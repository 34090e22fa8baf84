// The minimap's pointer to an off-map destination: an arrow on the edge pointing the way, and
// the distance in whole metres, counting down as the vehicle closes in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/desktop/ui/minimap_view.h"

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

}  // namespace
}  // namespace desktop
