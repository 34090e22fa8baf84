/*
 * Runs small hand-built town scenes through the engine's content validation and checks the errors
 * that come back. scene() assembles a JSON scene from three fragments, so that a case can break
 * one traffic rule while the rest stays valid; cases that need another shape spell out their whole
 * scene. WorldRules writes each scene to the same path in a temporary content folder, validates
 * that folder and compares the result with the text the case expects.
 */
#include "game/world/world_validation.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "platform/engine/scene_file.h"
#include "tests/support/engine_fixture.h"

namespace {

// A scene with one route of two waypoints, a manager and a car; each case breaks one thing.
std::string scene(const std::string& routePoints, const std::string& managerRoutes,
                  const std::string& carFields) {
  // The arguments are pasted in unescaped, so each must be a valid JSON fragment for its place:
  // array elements for the first two, object members for carFields.
  return R"({"objects": [
    {"name": "Route", "components": [{"type": "WaypointGroup"}], "children": [)" + routePoints +
         R"(]},
    {"name": "Car", "components": [{"type": "TrafficCar", "fields": {)" + carFields + R"(}}]},
    {"name": "Traffic", "components": [{"type": "TrafficManager", "fields": {
      "TrafficCars": ["/Car#TrafficCar"], "waypoints": [)" + managerRoutes + R"(]}}]}
  ]})";
}

const char* kPoints = R"({"name": "P0", "position": [0, 0, 0]}, {"name": "P1", "position": [0, 0, 9]})";
const char* kRoute = R"("/Route#WaypointGroup")";

struct RuleCase {
  const char* name;
  std::string file;
  const char* want;  // empty: no error
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

class WorldRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WorldRules, ReportedByValidate) {
  testing_support::TempContent content;
  content.write("scenes/town.json", GetParam().file);
  auto errors = engine::validateContent(content.root());
  std::string want = GetParam().want;
  // front() is evaluated only when the expectation fails, so it does not touch an empty vector.
  if (want.empty()) {
    EXPECT_TRUE(errors.empty()) << errors.front().text();
    return;
  }
  // One broken rule must give exactly one error, not a trail of follow-up errors. The assertion
  // also guards the errors[0] reads below.
  ASSERT_EQ(errors.size(), 1u);
  // A partial match lets a case stop short of how a number is printed, as NegativeTurnRadius does
  // after "-2".
  EXPECT_NE(errors[0].text().find(want), std::string::npos) << errors[0].text();
  EXPECT_EQ(errors[0].file, "scenes/town.json");
}

INSTANTIATE_TEST_SUITE_P(
    World, WorldRules,
    ::testing::Values(
        RuleCase{"AGoodTown", scene(kPoints, kRoute, ""), ""},
        RuleCase{"ManagerWithoutRoutes", scene(kPoints, "", ""),
                 "/Traffic#TrafficManager: the TrafficManager has no routes"},
        RuleCase{"RouteWithoutWaypoints", scene("", kRoute, ""),
                 "/Route#WaypointGroup: the route has no waypoints"},
        RuleCase{"ZeroTurnRadius", scene(kPoints, kRoute, R"("turnRadius": 0)"),
                 "/Car#TrafficCar: turnRadius must be positive"},
        RuleCase{"NegativeTurnRadius", scene(kPoints, kRoute, R"("turnRadius": -2)"),
                 "turnRadius must be positive (it is -2"},
        RuleCase{"CarsOwnRouteWithoutWaypoints",
                 R"({"objects": [{"name": "Empty"},
                    {"name": "Car", "components": [{"type": "TrafficCar",
                      "fields": {"WarpointGroup": "/Empty"}}]}]})",
                 "/Car#TrafficCar: its route Empty has no waypoints"},
        RuleCase{"BarrierWithoutArm",
                 R"({"objects": [{"name": "Gate", "components": [{"type": "MovingBarrier"}]}]})",
                 "/Gate#MovingBarrier: Moving_Stand (the arm) is not set"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
