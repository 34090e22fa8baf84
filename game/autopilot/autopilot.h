// The autopilot: plays a level of the gameplay scene as a player would, through the player
// vehicle's steering, throttle and brake inputs only. It plans on the road graph
// (platform/roads), follows the planned lane with pure pursuit, slows for bends, junctions and
// anything in its way, stops in a ride's start point, offers the fare when the slider it sees
// is near its top, and drives the passengers to their end point, until the level clears or
// fails. See README.md.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/math.h"
#include "platform/roads/road_graph.h"

namespace engine {
class Engine;
}
namespace vehicle {
class VehicleController;
}
class LevelManager;
class Ride;

namespace autopilot {

// What the level did while the autopilot drove.
struct Report {
  int mode = 1;   // 1 classic, 2 time
  int level = 0;  // 1-based
  std::string result = "running";  // "cleared", "failed", "running" (time ran out)
  double gameTime = 0;             // s, from the scene's load
  int takings = 0, target = 0;
  std::vector<int> fares;           // offered, in order
  std::vector<double> rideTimes;    // s from the vehicle's release to the arrival, per ride
  std::vector<float> timeForRide;   // the rides' countdowns, same order
  double distance = 0;              // metres driven
  int collisions = 0;
  nlohmann::json toJson() const;
};

struct Tuning {
  float cruiseKmh = 52;       // on a straight road (capped by the vehicle's top speed)
  float approachKmh = 22;     // entering a ride's start or end point
  float lateralAccel = 2.6f;  // m/s^2 allowed in bends
  float brakeDecel = 3.0f;    // m/s^2 planned when slowing for what is ahead
  float offerAt = 0.92f;      // share of the slider's range at which the fare is offered
};

class Autopilot {
 public:
  explicit Autopilot(engine::Engine& engine, Tuning tuning = {});

  // Called before every frame while it has the wheel: reads the scene and sets the inputs.
  void step(double dt);
  // Forgets the plan and the report (a new scene, a new level).
  void reset();
  // Touring: instead of the level's rides, drive the road graph's junctions in turn for ever
  // (those more than 60 m away, in the graph's order), moving on to the next 30 m before one
  // is reached, so the drive never slows for a goal. For benchmarks of a real drive.
  void setTouring(bool on);
  bool touring() const { return touring_; }
  // True once the level has cleared or failed.
  bool finished() const;
  const Report& report() const { return report_; }
  // Fills the level, takings and outcome from the scene.
  void refreshReport();

 private:
  struct Target {
    Ride* ride = nullptr;
    bool dropOff = false;
    int junction = -1;  // touring: the graph node driven to
    engine::Vec3 position{};
    bool some() const { return ride || junction >= 0; }
  };
  Target chooseTarget(vehicle::VehicleController& v);
  Target tourTarget(engine::Vec3 pos);
  void plan(engine::Vec3 from, const Target& t);
  static bool turnsBack(const std::vector<engine::Vec3>& points, engine::Vec3 from,
                        engine::Vec3 fwd);
  // Turning round on the road counts as this much further than driving on round the block
  // (planned from this far ahead).
  static constexpr float kTurnRoundMetres = 120.0f;
  static constexpr float kLookOnMetres = 12.0f;
  void drive(vehicle::VehicleController& v, double dt);
  float obstacleLimitKmh(vehicle::VehicleController& v, engine::Vec3 pos, engine::Vec3 fwd);

  engine::Engine& engine_;
  Tuning tuning_;
  Report report_;
  std::vector<engine::Vec3> path_;
  engine::Vec3 heading_{};  // the vehicle's heading over the ground when planning
  std::size_t nearestIndex_ = 0;
  Target target_;
  double replanIn_ = 0;
  double stuckFor_ = 0, reverseFor_ = 0, blockedFor_ = 0;
  bool havePrev_ = false;
  engine::Vec3 prevPos_{};
  Ride* offeredFor_ = nullptr;
  Ride* sliderFor_ = nullptr;
  bool sawLow_ = false;
  Ride* timing_ = nullptr;
  double rideClock_ = 0;
  int collisionsSeen_ = 0;
  // The level manager whose mode the report holds: the saved mode is read once per scene, not
  // from the store every frame.
  const LevelManager* modeReadFor_ = nullptr;
  // Reused for the distance by road to each waiting ride, asked every frame.
  roads::RoadPath byRoad_;
  // Where the waiting passengers stand, and the road point nearest each.
  std::vector<std::pair<engine::Vec3, roads::RoadPoint>> waitingRoadPoints_;
  bool touring_ = false;
  int tourAt_ = -1;
};

// Handed the wheel by `autopilot on` in a scripted session and by the runner's --autopilot.
// Counts the player's handled collisions while installed.
int collisionCount();

}  // namespace autopilot
