/*
 * Checks how a road graph is loaded, how errors in its file are reported and how it answers
 * queries, mainly on one small map. blockDoc() holds that map as JSON; the error tests damage a
 * copy of it and compare the first error, while the query tests build a graph from it through
 * block(). Expected numbers follow from the 100 m grid, the widths of 8 m and 6 m and driving on
 * the left, so a change to the map reaches the tables below.
 */
#include "platform/roads/road_graph.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace roads {
namespace {

using engine::Vec3;
using Json = nlohmann::json;

// A square block of four 100 m roads, (0,0) (100,0) (100,100) (0,100), a one-way road out of
// the north-east corner to a dead end at (200,100), and a road from the dead end back to the
// south-east corner that may only be driven towards the dead end.
Json blockDoc() {
  // Positions are x, height, z. Tests rely on the list order: node 4 is the dead end and edge 4 is
  // OneWayOut. Distance along a road counts from its "from" node, so West runs from z 100 down to
  // 0, and Bend is 200 m long by way of (200,0).
  return Json::parse(R"({"roads": {"drivesOn": "left",
    "nodes": [{"position": [0, 0, 0]}, {"position": [100, 0, 0]},
              {"position": [100, 0, 100]}, {"position": [0, 0, 100]},
              {"position": [200, 0, 100]}],
    "edges": [
      {"name": "South", "from": 0, "to": 1, "width": 8},
      {"name": "East", "from": 1, "to": 2, "width": 8},
      {"name": "North", "from": 2, "to": 3, "width": 8},
      {"name": "West", "from": 3, "to": 0, "width": 8},
      {"name": "OneWayOut", "from": 2, "to": 4, "width": 6, "lanesForward": 1, "lanesBackward": 0},
      {"name": "Bend", "from": 1, "to": 4, "width": 6, "lanesForward": 1, "lanesBackward": 0,
       "points": [[200, 0, 0]]}
    ]}})");
}

RoadGraph block() {
  std::vector<engine::SceneError> errors;
  auto g = RoadGraph::fromJson(blockDoc(), "block.json", &errors);
  // The message is evaluated only if the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front().text();
  return *g;
}

// --- loading errors --------------------------------------------------------------------------

struct BadCase {
  const char* name;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
  const char* edit;      // JSON merge patch applied to the block
  const char* jsonPath;  // where the error must point
  const char* words;     // and what it must say
};

class RoadFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(RoadFileErrors, NameTheFileAndTheKey) {
  Json doc = blockDoc();
  // A merge patch drops keys set to null and replaces arrays whole. An edges patch therefore
  // leaves one edge and all 5 nodes. A patch with a single node leaves old edges pointing at nodes
  // that are gone, so the node's own error has to come first in the list.
  doc.merge_patch(Json::parse(GetParam().edit));
  std::vector<engine::SceneError> errors;
  EXPECT_FALSE(RoadGraph::fromJson(doc, "world/roads.json", &errors).has_value());
  ASSERT_FALSE(errors.empty());
  const engine::SceneError& e = errors.front();
  EXPECT_EQ(e.file, "world/roads.json");
  EXPECT_EQ(e.jsonPath, GetParam().jsonPath);
  EXPECT_NE(e.message.find(GetParam().words), std::string::npos) << e.text();
}

// Errors point at the smallest part at fault: the third coordinate for a bad number, but the whole
// edge for NoLanes, since lanesBackward 0 alone is accepted, as in OneWayOut, and only the pair is
// wrong.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadFileErrors,
    ::testing::Values(
        BadCase{"NoRoadsKey", R"({"roads": null})", "/roads", "expected an object"},
        BadCase{"NodesNotAList", R"({"roads": {"nodes": 3}})", "/roads/nodes", "array of nodes"},
        BadCase{"EdgesMissing", R"({"roads": {"edges": null}})", "/roads/edges",
                "array of edges"},
        BadCase{"UnknownSide", R"({"roads": {"drivesOn": "middle"}})", "/roads/drivesOn",
                "\"left\" or \"right\""},
        BadCase{"CoordinateNotANumber",
                R"({"roads": {"nodes": [{"position": [0, 0, "x"]}]}})",
                "/roads/nodes/0/position/2", "expected a number"},
        BadCase{"NodeWithoutPosition", R"({"roads": {"nodes": [{}]}})",
                "/roads/nodes/0/position", "missing"},
        BadCase{"EdgeToUnknownNode",
                R"({"roads": {"edges": [{"from": 0, "to": 9}]}})", "/roads/edges/0/to",
                "node 9 does not exist (5 nodes)"},
        BadCase{"NegativeWidth",
                R"({"roads": {"edges": [{"from": 0, "to": 1, "width": -2}]}})",
                "/roads/edges/0/width", "above 0"},
        BadCase{"NoLanes",
                R"({"roads": {"edges": [{"from": 0, "to": 1, "lanesForward": 0, "lanesBackward": 0}]}})",
                "/roads/edges/0", "at least one lane"},
        BadCase{"TooManyLanes",
                R"({"roads": {"edges": [{"from": 0, "to": 1, "lanesForward": 99}]}})",
                "/roads/edges/0/lanesForward", "lane count"},
        BadCase{"RoadOfNoLength",
                R"({"roads": {"edges": [{"from": 0, "to": 0}]}})", "/roads/edges/0",
                "no length"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoadFileLoad, MissingAndBrokenFilesAreNamed) {
  testing_support::TempContent content;
  std::vector<engine::SceneError> errors;
  // Nothing has been written yet, so this load meets a missing file.
  EXPECT_FALSE(RoadGraph::load("world/roads.json", &errors).has_value());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "world/roads.json");

  content.write("world/roads.json", "{\"roads\": {\"nodes\": [");
  // The count below must cover the second load alone.
  errors.clear();
  EXPECT_FALSE(RoadGraph::load("world/roads.json", &errors).has_value());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("line 1"), std::string::npos) << errors[0].text();
}

TEST(RoadFileLoad, ValidatorReportsSeparateNetworks) {
  testing_support::TempContent content;
  Json doc = blockDoc();
  // The two new nodes get the indexes 5 and 6; the road between them touches none of the block's
  // nodes, which makes the second network. Its width and lanes are left out and must not add
  // errors.
  doc["roads"]["nodes"].push_back({{"position", {500, 0, 500}}});
  doc["roads"]["nodes"].push_back({{"position", {600, 0, 500}}});
  doc["roads"]["edges"].push_back({{"from", 5}, {"to", 6}});
  content.write("world/roads.json", doc.dump());
  auto errors = engine::validateContent(content.root());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), "world/roads.json: /roads: the roads fall into 2 separate networks");
}

// --- queries ---------------------------------------------------------------------------------

struct NearestCase {
  const char* name;
  friend void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }
  Vec3 query;
  const char* edge;
  // along is measured from the road's "from" node, distance from the centre line on the ground.
  float along, distance;
};

class RoadNearest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(RoadNearest, FindsTheClosestCentreLine) {
  RoadGraph g = block();
  const NearestCase& c = GetParam();
  RoadPoint p = g.nearest(c.query);
  ASSERT_GE(p.edge, 0);
  EXPECT_EQ(g.edges()[p.edge].name, c.edge);
  EXPECT_NEAR(p.along, c.along, 1e-3f);
  EXPECT_NEAR(p.distance, c.distance, 1e-3f);
}

// InsideTheBlock: (10,60) is 10 m from West, 40 from North, 60 from South and 90 from East; West
// starts at z 100, so along is 100 - 60 = 40. OnTheBendsSecondLeg adds the first leg: 100 + 50 =
// 150.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadNearest,
    ::testing::Values(NearestCase{"OnTheSouthRoad", {30, 0, 0}, "South", 30, 0},
                      NearestCase{"BesideTheEastRoad", {103, 0, 40}, "East", 40, 3},
                      NearestCase{"HeightDoesNotCount", {50, 20, 98}, "North", 50, 2},
                      NearestCase{"InsideTheBlock", {10, 0, 60}, "West", 40, 10},
                      NearestCase{"OnTheBendsSecondLeg", {198, 0, 50}, "Bend", 150, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoadQueries, OnRoadUsesEachRoadsOwnWidth) {
  RoadGraph g = block();
  // South is 8 m wide, so its side lies 4 m from the centre line; the third check adds a margin of
  // 0.5 m and reaches 4.5 m.
  EXPECT_TRUE(g.onRoad({50, 0, 3.9f}));
  EXPECT_FALSE(g.onRoad({50, 0, 4.1f}));
  EXPECT_TRUE(g.onRoad({50, 0, 4.1f}, 0.5f));
  EXPECT_TRUE(g.onRoad({150, 0, 102.9f}));   // the 6 m one-way road
  EXPECT_FALSE(g.onRoad({150, 0, 103.2f}));
}

struct LaneCase {
  const char* name;
  friend void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }
  const char* edge;
  bool forward;
  // In the order of travel: a lane driven backward starts at the road's "to" node.
  Vec3 firstPoint, lastPoint;
};

class RoadLanes : public ::testing::TestWithParam<LaneCase> {};

TEST_P(RoadLanes, KeepToTheLeftOfTravel) {
  RoadGraph g = block();
  const LaneCase& c = GetParam();
  int e = -1;
  for (std::size_t i = 0; i < g.edges().size(); ++i)
    if (g.edges()[i].name == c.edge) e = static_cast<int>(i);
  std::vector<Vec3> line = g.laneLine(e, c.forward);
  ASSERT_GE(line.size(), 2u);
  EXPECT_NEAR(line.front().x, c.firstPoint.x, 1e-3f);
  EXPECT_NEAR(line.front().z, c.firstPoint.z, 1e-3f);
  EXPECT_NEAR(line.back().x, c.lastPoint.x, 1e-3f);
  EXPECT_NEAR(line.back().z, c.lastPoint.z, 1e-3f);
}

// A two-way road of 8 m gives each direction 4 m, and the lane line runs through the middle of
// that, 2 m from the centre: z 2 and -2 on South, x 100 - 2 = 98 on East.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadLanes,
    ::testing::Values(
        // Driving east (+X) the left is +Z; driving west it is -Z.
        LaneCase{"EastboundOnTheNorthHalf", "South", true, {0, 0, 2}, {100, 0, 2}},
        LaneCase{"WestboundOnTheSouthHalf", "South", false, {100, 0, -2}, {0, 0, -2}},
        // Driving north (+Z) the left is -X.
        LaneCase{"NorthboundOnTheWestHalf", "East", true, {98, 0, 0}, {98, 0, 100}},
        // A one-way road's single lane is its whole width.
        LaneCase{"OneWayLaneOnTheCentreLine", "OneWayOut", true, {100, 0, 100}, {200, 0, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoadQueries, NoLaneAgainstAOneWayRoad) {
  RoadGraph g = block();
  EXPECT_TRUE(g.laneLine(4, false).empty());
  // An index past the six edges gives an empty line as well.
  EXPECT_TRUE(g.laneLine(99, true).empty());
}

struct PathCase {
  const char* name;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
  Vec3 from, to;
  bool found;
  float length;
};

class RoadPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(RoadPaths, ShortestDriveAlongTheRoads) {
  RoadGraph g = block();
  const PathCase& c = GetParam();
  RoadPath p = g.shortestPath(c.from, c.to);
  ASSERT_EQ(p.found, c.found);
  // Asked into a path that held a longer answer, after the graph's working lists served another
  // query, the answer is the fresh one.
  RoadPath reused = g.shortestPath(Vec3{0, 0, 90}, Vec3{90, 0, 0}, PathOptions{true});
  g.shortestPathInto(c.from, c.to, {}, reused);
  // Compared exactly: a point or edge left over from the 180 m route already in reused would show.
  // NoWayOutOfTheDeadEnd passes through here too, so an old route must also be cleared when none
  // is found.
  EXPECT_EQ(reused.found, p.found);
  EXPECT_EQ(reused.points, p.points);
  EXPECT_EQ(reused.edges, p.edges);
  EXPECT_EQ(reused.length, p.length);
  if (!c.found) return;
  EXPECT_NEAR(p.length, c.length, 1e-2f);
  // The path starts and ends on the road points nearest the two ends, and never leaves a road.
  EXPECT_LT(groundDistance(p.points.front(), g.nearest(c.from).position), 1e-3f);
  EXPECT_LT(groundDistance(p.points.back(), g.nearest(c.to).position), 1e-3f);
  for (std::size_t i = 1; i < p.points.size(); ++i) {
    // A leg that cut a corner would have its middle off the road: from (50,0) straight to (100,50)
    // it is (75,25), 25 m from either road.
    Vec3 mid = engine::lerp(p.points[i - 1], p.points[i], 0.5f);
    EXPECT_TRUE(g.onRoad(mid)) << "leg " << i;
  }
}

// TheLongWayIsTheOnlyWay takes 90 + 90 = 180 by the corner at (0,0), against 10 + 100 + 100 + 10 =
// 220 round the other side. BackToTheCornerThenTheBend goes back 10 to (100,0), then 100 + 50
// along Bend, 160 in all. SameRoadAhead is asked to end 1 m off the centre line, which adds
// nothing to its 50.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadPaths,
    ::testing::Values(
        PathCase{"SameRoadAhead", {10, 0, 0}, {60, 0, 1}, true, 50},
        PathCase{"SameRoadBehind", {60, 0, 0}, {10, 0, 0}, true, 50},
        PathCase{"RoundOneCorner", {50, 0, 0}, {100, 0, 50}, true, 100},
        PathCase{"RoundTheNearCorner", {0, 0, 10}, {10, 0, 0}, true, 20},
        PathCase{"TheLongWayIsTheOnlyWay", {0, 0, 90}, {90, 0, 0}, true, 180},
        // Into the dead end: along the one-way road, never back up the bend.
        PathCase{"OneWayOutOfTheCorner", {100, 0, 90}, {150, 0, 100}, true, 60},
        // Out of the dead end: the one-way road cannot be driven back, nor the bend.
        PathCase{"NoWayOutOfTheDeadEnd", {190, 0, 100}, {50, 0, 0}, false, 0},
        PathCase{"BackToTheCornerThenTheBend", {100, 0, 10}, {200, 0, 50}, true, 160}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoadQueries, LanePathKeepsToTheLane) {
  RoadGraph g = block();
  RoadPath p = g.shortestPath(Vec3{20, 0, 0}, Vec3{80, 0, 0}, PathOptions{true});
  ASSERT_TRUE(p.found);
  // Eastbound on South the lane centre is at z 2. The first and last points are checked too, so
  // they must have moved to the lane although both ends were asked for at z 0.
  for (const Vec3& v : p.points) EXPECT_NEAR(v.z, 2, 1e-3f);
}

}  // namespace
}  // namespace roads
