#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "game/level/level_manager.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "game/world/farm_world.h"
#include "game/world/traffic.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/ui.h"
#include "platform/roads/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace autopilot {

namespace {

using engine::Vec3;

int gCollisions = 0;

using HookFn = void (*)(vehicle::VehicleController&, const engine::Collision&);

// Counts the collisions the vehicle handles, keeping whatever the game hooked there.
void watchCollisions() {
  auto& hook = vehicle::VehicleController::onHandledCollision;
  if (hook && !hook.target<HookFn>()) return;  // already ours
  HookFn previous = hook ? *hook.target<HookFn>() : nullptr;
  hook = [previous](vehicle::VehicleController& v, const engine::Collision& c) {
    ++gCollisions;
    if (previous) previous(v, c);
  };
}

float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float dot2(Vec3 a, Vec3 b) { return a.x * b.x + a.z * b.z; }

bool shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

int collisionCount() { return gCollisions; }

nlohmann::json Report::toJson() const {
  nlohmann::json j;
  j["mode"] = mode == 2 ? "time" : "classic";
  j["level"] = level;
  j["result"] = result;
  j["game_time"] = std::round(gameTime * 100) / 100;
  j["takings"] = takings;
  j["target"] = target;
  j["fares"] = fares;
  nlohmann::json rides = nlohmann::json::array();
  for (std::size_t i = 0; i < rideTimes.size(); ++i) {
    nlohmann::json r;
    r["time"] = std::round(rideTimes[i] * 100) / 100;
    if (i < timeForRide.size()) r["time_for_ride"] = timeForRide[i];
    rides.push_back(r);
  }
  j["rides"] = rides;
  j["distance"] = std::round(distance);
  j["collisions"] = collisions;
  return j;
}

Autopilot::Autopilot(engine::Engine& engine, Tuning tuning) : engine_(engine), tuning_(tuning) {}

void Autopilot::reset() {
  report_ = {};
  path_.clear();
  nearestIndex_ = 0;
  target_ = {};
  replanIn_ = 0;
  stuckFor_ = reverseFor_ = blockedFor_ = 0;
  havePrev_ = false;
  offeredFor_ = nullptr;
  sliderFor_ = nullptr;
  sawLow_ = false;
  timing_ = nullptr;
  rideClock_ = 0;
  collisionsSeen_ = gCollisions;
  modeReadFor_ = nullptr;
  waitingRoadPoints_.clear();
}

bool Autopilot::finished() const { return report_.result != "running"; }

void Autopilot::refreshReport() {
  LevelManager* lm = LevelManager::instance;
  if (!lm) return;
  if (modeReadFor_ != lm) {
    report_.mode = LevelManager::storedMode();
    modeReadFor_ = lm;
  }
  report_.level = lm->CurrentLevel;
  report_.takings = lm->TodaysPayments;
  int idx = lm->CurrentLevel - 1;
  if (idx >= 0 && static_cast<std::size_t>(idx) < lm->LevelsFareTarget.size())
    report_.target = lm->LevelsFareTarget[static_cast<std::size_t>(idx)];
  report_.gameTime = engine_.time().gameTime();
  report_.collisions = gCollisions - collisionsSeen_;
  if (!lm->canFail && lm->canClear) report_.result = "cleared";
  if (!lm->canClear && lm->canFail) report_.result = "failed";
}

Autopilot::Target Autopilot::chooseTarget(vehicle::VehicleController& v) {
  Target t;
  RideManager* rm = RideManager::instance;
  if (rm && rm->CurrentRide && rm->CurrentRide->hasStarted() && !rm->CurrentRide->hasEnded()) {
    Ride* r = rm->CurrentRide;
    if (r->PassengerEndPoint) {
      t.ride = r;
      t.dropOff = true;
      t.position = r->PassengerEndPoint->transform().position();
    }
    return t;
  }
  // The waiting ride nearest by road.
  LevelManager* lm = LevelManager::instance;
  int idx = lm ? lm->CurrentLevel - 1 : -1;
  if (idx < 0 || static_cast<std::size_t>(idx) >= lm->LevelsRidesParent.size()) return t;
  engine::GameObject* parent = lm->LevelsRidesParent[static_cast<std::size_t>(idx)];
  if (!shown(parent)) return t;
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  Vec3 here = v.gameObject().transform().position();
  // The road point nearest the vehicle once a frame, and a waiting passenger's (who stands
  // still) once per place: finding one walks every road.
  roads::RoadPoint from;
  if (graph) from = graph->nearest(here);
  auto roadPointAt = [&](Vec3 p) -> const roads::RoadPoint& {
    for (const auto& [at, rp] : waitingRoadPoints_)
      if (at == p) return rp;
    waitingRoadPoints_.emplace_back(p, graph->nearest(p));
    return waitingRoadPoints_.back().second;
  };
  float best = std::numeric_limits<float>::max();
  for (const auto& child : parent->children()) {
    Ride* r = child->getComponent<Ride>();
    if (!r || r->hasStarted() || !r->canBoard() || !r->PassengerCollider) continue;
    if (!shown(&r->PassengerCollider->gameObject())) continue;
    Vec3 p = r->PassengerCollider->transform().position();
    float d = engine::distance(here, p);
    if (graph) {
      graph->shortestPathInto(from, roadPointAt(p), {.followLane = true}, byRoad_);
      d = byRoad_.length;
    }
    if (d < best) {
      best = d;
      t.ride = r;
      t.position = p;
    }
  }
  return t;
}

void Autopilot::setTouring(bool on) {
  touring_ = on;
  tourAt_ = -1;
  path_.clear();
  target_ = {};
}

Autopilot::Target Autopilot::tourTarget(Vec3 pos) {
  Target t;
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  if (!graph || graph->nodes().empty()) return t;
  const auto& nodes = graph->nodes();
  const int n = static_cast<int>(nodes.size());
  auto near = [&](int i, float metres) {
    return flatLength(nodes[static_cast<std::size_t>(i)].position - pos) < metres;
  };
  if (tourAt_ < 0 || tourAt_ >= n || near(tourAt_, 30)) {
    int next = tourAt_ < 0 ? 0 : (tourAt_ + 1) % n;
    for (int k = 0; k < n && near(next, 60); ++k) next = (next + 1) % n;
    tourAt_ = next;
  }
  t.junction = tourAt_;
  t.position = nodes[static_cast<std::size_t>(tourAt_)].position;
  return t;
}

// Whether a path, taken from `from`, heads back against `fwd` in its first metres.
bool Autopilot::turnsBack(const std::vector<Vec3>& points, Vec3 from, Vec3 fwd) {
  float along = 0;
  Vec3 last = from;
  for (const Vec3& q : points) {
    Vec3 p = flat(q);
    along += flatLength(p - last);
    last = p;
    if (along >= 8.0f) return dot2(p - from, fwd) < 0;
  }
  return false;
}

void Autopilot::plan(Vec3 from, const Target& t) {
  path_.clear();
  nearestIndex_ = 0;
  const roads::RoadGraph* graph = roads::RoadGraph::shipped();
  if (graph) {
    roads::RoadPath p = graph->shortestPath(from, t.position, {.followLane = true});
    if (p.found) path_ = p.points;
    // A way that starts behind the vehicle means turning round on the road, which a tuk-tuk
    // on a narrow street may not manage in one go: drive on and round the block instead when
    // that is not much further.
    const Vec3 fwd = heading_;
    if (p.found && flatLength(fwd) > 0.5f && turnsBack(p.points, flat(from), fwd)) {
      const Vec3 ahead = flat(from) + fwd * kLookOnMetres;
      roads::RoadPath on = graph->shortestPath(ahead, t.position, {.followLane = true});
      if (on.found && !turnsBack(on.points, ahead, fwd) &&
          on.length + kLookOnMetres < p.length + kTurnRoundMetres) {
        path_ = on.points;
        path_.insert(path_.begin(), ahead);
      }
    }
  }
  // The last stretch: from the road into the point itself.
  Vec3 goal = flat(t.position);
  if (path_.empty() || flatLength(path_.back() - goal) > 0.5f) path_.push_back(goal);
  if (path_.size() == 1) path_.insert(path_.begin(), flat(from));
  // Resample every 2 m of arc, so that the lookahead and the bend estimate see every corner
  // and short joins between lanes do not read as sharp turns.
  std::vector<Vec3> dense{flat(path_.front())};
  float carry = 0;
  const float step = 2.0f;
  for (std::size_t i = 0; i + 1 < path_.size(); ++i) {
    Vec3 a = flat(path_[i]), b = flat(path_[i + 1]);
    float len = flatLength(b - a);
    float at = step - carry;
    while (at <= len) {
      dense.push_back(a + (b - a) * (at / len));
      at += step;
    }
    carry = len - (at - step);
  }
  if (flatLength(dense.back() - flat(path_.back())) > 0.3f) dense.push_back(flat(path_.back()));
  path_ = std::move(dense);
}

float Autopilot::obstacleLimitKmh(vehicle::VehicleController& v, Vec3 pos, Vec3 fwd) {
  Vec3 right{fwd.z, 0, -fwd.x};
  float speed = v.speedKmh() / 3.6f;
  float look = 8 + speed * 2.2f;
  float nearest = std::numeric_limits<float>::max();
  auto consider = [&](Vec3 p, float halfWidth) {
    Vec3 d = flat(p - pos);
    if (halfWidth <= 0) return;
    float ahead = dot2(d, fwd), side = dot2(d, right);
    if (ahead < 1.0f || ahead > look) return;
    if (std::fabs(side) > halfWidth) return;
    nearest = std::min(nearest, ahead);
  };
  engine_.forEachOfType<TrafficCar>([&](TrafficCar* c) {
    // An oncoming car keeps to its own lane: only one dead ahead is in the way.
    Vec3 theirs = flat(c->gameObject().transform().forward());
    bool oncoming = dot2(theirs, fwd) < -0.3f * std::max(flatLength(theirs), 1e-3f);
    consider(c->gameObject().transform().position(), oncoming ? 1.0f : 2.4f);
    return true;
  });
  engine_.forEachOfType<FarmAnimal>([&](FarmAnimal* a) {
    consider(a->gameObject().transform().position(), 2.0f);
    return true;
  });
  if (nearest == std::numeric_limits<float>::max()) return 1e9f;
  // Stop 6 m short of it; from there, the speed that still stops in time.
  float room = std::max(0.0f, nearest - 6.0f);
  return std::sqrt(2 * tuning_.brakeDecel * room) * 3.6f;
}

void Autopilot::drive(vehicle::VehicleController& v, double dt) {
  engine::Transform& tr = v.gameObject().transform();
  Vec3 pos = flat(tr.position());
  Vec3 fwd = flat(tr.forward());
  float fl = flatLength(fwd);
  if (fl < 1e-4f) return;
  fwd = fwd * (1 / fl);
  Vec3 right{fwd.z, 0, -fwd.x};
  float speed = v.speedKmh() / 3.6f;

  // Where on the path we are (only ever forward, a little window at a time).
  std::size_t best = nearestIndex_;
  float bestD = std::numeric_limits<float>::max();
  for (std::size_t i = nearestIndex_; i < path_.size() && i < nearestIndex_ + 40; ++i) {
    float d = flatLength(path_[i] - pos);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  nearestIndex_ = best;
  if (bestD > 10) replanIn_ = 0;  // pushed off the line: plan again

  // Pure pursuit towards the point `look` metres further along.
  float look = std::clamp(3.5f + speed * 0.45f, 4.0f, 12.0f);
  Vec3 aim = path_.back();
  float acc = 0;
  for (std::size_t i = best; i + 1 < path_.size(); ++i) {
    float seg = flatLength(path_[i + 1] - path_[i]);
    if (acc + seg >= look) {
      float t = (look - acc) / seg;
      aim = path_[i] + (path_[i + 1] - path_[i]) * t;
      break;
    }
    acc += seg;
  }
  Vec3 d = aim - pos;
  float ahead = dot2(d, fwd), side = dot2(d, right);
  float dist2 = std::max(ahead * ahead + side * side, 1.0f);
  float curvature = 2 * side / dist2;
  const float wheelBase = std::fabs(v.frontWheel.z - v.rearWheelLeft.z);
  float angle = std::atan(curvature * wheelBase) * 57.29578f;
  float top = std::max(v.topSpeed, 1.0f);
  float speedShare = std::clamp(v.speedKmh() / top, 0.0f, 1.0f);
  float maxAngle = v.maxSteerAngle + (v.highSpeedSteerAngle - v.maxSteerAngle) * speedShare;
  float steer = std::clamp(angle / std::max(maxAngle, 1.0f), -1.0f, 1.0f);
  if (ahead < 0) steer = side >= 0 ? 1.0f : -1.0f;  // the aim is behind: turn round

  // The speed the road ahead allows: every bend within braking reach, and the goal.
  float want = std::min(tuning_.cruiseKmh, top - 1.5f) / 3.6f;
  float along = 0;
  for (std::size_t i = best + 1; i + 2 < path_.size() && along < 60; ++i) {
    along += flatLength(path_[i] - path_[i - 1]);
    // The turn over about 4 m around point i.
    std::size_t j = std::min(path_.size() - 1, i + 2);
    Vec3 a = path_[i] - path_[i >= 2 ? i - 2 : i - 1], b = path_[j] - path_[i];
    float la = flatLength(a), lb = flatLength(b);
    if (la < 1e-3f || lb < 1e-3f) continue;
    float c = std::clamp(dot2(a, b) / (la * lb), -1.0f, 1.0f);
    float turn = std::acos(c);
    if (turn < 0.05f) continue;
    float radius = (la + lb) * 0.5f / turn;
    float vBend = std::sqrt(tuning_.lateralAccel * radius);
    vBend = std::max(vBend, 3.0f);
    float vHere = std::sqrt(vBend * vBend + 2 * tuning_.brakeDecel * std::max(0.0f, along - 2));
    want = std::min(want, vHere);
  }
  // The goal: arrive at the approach speed.
  float toGoal = 0;
  for (std::size_t i = best; i + 1 < path_.size(); ++i)
    toGoal += flatLength(path_[i + 1] - path_[i]);
  float approach = tuning_.approachKmh / 3.6f;
  want = std::min(want, std::sqrt(approach * approach + 2 * tuning_.brakeDecel * toGoal));
  // Steering hard: slow down.
  want = std::min(want, std::max(3.0f, want * (1.0f - 0.5f * std::fabs(steer))));
  // Traffic and animals.
  float obstacle = obstacleLimitKmh(v, pos, fwd) / 3.6f;
  if (obstacle < want) {
    blockedFor_ += dt;
    // Something that will not move (a car waiting for us): creep past after a while.
    if (blockedFor_ > 3) obstacle = std::max(obstacle, 2.5f);
    want = obstacle;
  } else {
    blockedFor_ = 0;
  }

  // Stuck against something: back off a little, then try again.
  if (reverseFor_ > 0) {
    reverseFor_ -= dt;
    v.setInputs(-0.7f, -steer, 0);
    return;
  }
  if (speed < 0.5f && want > 1) {
    stuckFor_ += dt;
    if (stuckFor_ > 2) {
      stuckFor_ = 0;
      reverseFor_ = 1.5;
    }
  } else {
    stuckFor_ = 0;
  }

  float err = want - speed;
  float throttle = 0, brake = 0;
  if (err > 0) {
    throttle = std::clamp(0.35f + err * 0.4f, 0.0f, 1.0f);
  } else if (err < -0.8f) {
    brake = std::clamp(-err * 0.3f, 0.0f, 1.0f);
  }
  if (want < 0.3f) {
    throttle = 0;
    brake = 1;
  }
  v.setInputs(throttle, steer, brake);
  if (std::getenv("TT_AUTOPILOT_DEBUG"))
    std::fprintf(stderr, "ap t=%.2f pos=%.1f,%.1f v=%.1f want=%.1f obst=%.1f steer=%.2f thr=%.2f br=%.2f idx=%zu/%zu goal=%.1f\n",
                 engine_.time().gameTime(), pos.x, pos.z, speed, want, obstacle, steer, throttle, brake,
                 best, path_.size(), toGoal);
}

void Autopilot::step(double dt) {
  watchCollisions();
  refreshReport();
  LevelManager* lm = LevelManager::instance;
  RideManager* rm = RideManager::instance;
  if (!lm || !lm->PlayerController || finished()) {
    if (lm && lm->PlayerController) lm->PlayerController->setInputs(0, 0, 1);
    return;
  }
  vehicle::VehicleController& v = *lm->PlayerController;
  Vec3 pos = v.gameObject().transform().position();
  engine::Rigidbody* body = v.body();
  bool frozen = body && body->isKinematic;
  if (havePrev_ && !frozen) report_.distance += flatLength(pos - prevPos_);
  prevPos_ = pos;
  havePrev_ = true;

  // Time the drive of each ride from the release to the arrival.
  if (rm && rm->CurrentRide && rm->CurrentRide->hasStarted()) {
    Ride* r = rm->CurrentRide;
    if (timing_ != r && !frozen && !r->hasEnded()) {
      timing_ = r;
      rideClock_ = 0;
      report_.rideTimes.push_back(0);
      report_.timeForRide.push_back(r->TimeForRide);
    }
    if (timing_ == r && !r->hasEnded() && !report_.rideTimes.empty()) {
      rideClock_ += dt * engine_.time().timeScale();
      report_.rideTimes.back() = rideClock_;
    }
  }

  // Bargaining: offer when the slider, as shown, is near its top.
  if (rm && rm->CurrentRide && rm->startSliderCaluclation && offeredFor_ != rm->CurrentRide &&
      shown(rm->OfferPriceButton) && rm->FareSlider && shown(&rm->FareSlider->gameObject())) {
    float share = rm->FareSlider->normalizedValue();
    // Only on a rising sweep seen from low down: the slider may still show the last ride's
    // value for a moment.
    if (sliderFor_ != rm->CurrentRide) {
      sliderFor_ = rm->CurrentRide;
      sawLow_ = false;
    }
    if (share < 0.5f) sawLow_ = true;
    if (sawLow_ && share >= tuning_.offerAt) {
      if (auto* b = rm->OfferPriceButton->getComponent<engine::Button>()) {
        if (b->click()) {
          offeredFor_ = rm->CurrentRide;
          report_.fares.push_back(rm->PriceOffered);
        }
      }
    }
  }
  if (frozen) {
    v.setInputs(0, 0, 0);
    path_.clear();
    return;
  }

  Target t = touring_ ? tourTarget(pos) : chooseTarget(v);
  if (!t.some()) {
    v.setInputs(0, 0, 1);
    return;
  }
  replanIn_ -= dt;
  if (t.ride != target_.ride || t.dropOff != target_.dropOff || t.junction != target_.junction ||
      path_.empty() || replanIn_ <= 0) {
    target_ = t;
    Vec3 f = flat(v.gameObject().transform().forward());
    heading_ = flatLength(f) > 1e-4f ? f * (1 / flatLength(f)) : Vec3{};
    plan(pos, t);
    replanIn_ = 5;
  }
  drive(v, dt);
}

}  // namespace autopilot
