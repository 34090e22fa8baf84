// The shipped traffic over five minutes: no vehicle drives into another or into an animal, and
// no vehicle waits in one place for long. Run once with the player's tuk-tuk away from the
// traffic and once with it parked at the ring's kerb, as at a pick-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/scenes.h"
#include "game/world/farm_world.h"
#include "game/world/traffic.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Vec3;

// A box collider's footprint on the ground (the vehicles and animals turn about the vertical
// only) and its height range.
struct Footprint {
  std::string who;
  bool animal = false;
  float cx = 0, cz = 0;      // centre
  float ax[2], az[2];        // unit axes (right, forward) on the ground
  float hx = 0, hz = 0;      // half extents along them
  float y0 = 0, y1 = 0;
};

Footprint footprint(const engine::BoxCollider& box, std::string who, bool animal) {
  const engine::Transform& t = box.gameObject().transform();
  Vec3 s = t.lossyScale();
  Vec3 c = t.transformPoint(box.center);
  Vec3 r = t.right(), f = t.forward();
  Footprint fp;
  fp.who = std::move(who);
  fp.animal = animal;
  fp.cx = c.x;
  fp.cz = c.z;
  float lr = std::hypot(r.x, r.z), lf = std::hypot(f.x, f.z);
  fp.ax[0] = r.x / lr;
  fp.ax[1] = f.x / lf;
  fp.az[0] = r.z / lr;
  fp.az[1] = f.z / lf;
  fp.hx = std::abs(box.size.x * s.x) / 2;
  fp.hz = std::abs(box.size.z * s.z) / 2;
  float hy = std::abs(box.size.y * s.y) / 2;
  fp.y0 = c.y - hy;
  fp.y1 = c.y + hy;
  return fp;
}

// How far two footprints reach into each other: the least overlap over the separating axes of
// two rectangles (0 when they are apart or only touch).
float depth(const Footprint& a, const Footprint& b) {
  if (a.y1 <= b.y0 || b.y1 <= a.y0) return 0;
  float best = 1e9f;
  const Footprint* boxes[2] = {&a, &b};
  for (const Footprint* o : boxes) {
    for (int k = 0; k < 2; ++k) {
      float ux = o->ax[k], uz = o->az[k];
      auto reach = [&](const Footprint& p) {
        return p.hx * std::abs(p.ax[0] * ux + p.az[0] * uz) +
               p.hz * std::abs(p.ax[1] * ux + p.az[1] * uz);
      };
      float gap = std::abs((b.cx - a.cx) * ux + (b.cz - a.cz) * uz);
      float overlap = reach(a) + reach(b) - gap;
      if (overlap <= 0) return 0;
      best = std::min(best, overlap);
    }
  }
  return best;
}

struct FlowCase {
  const char* name;
  bool parked;      // the player's tuk-tuk parked on the ring
  Vec3 at;          // where it stands then
  float yaw;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class TrafficFlow : public testing_support::EngineTest,
                    public ::testing::WithParamInterface<FlowCase> {
 protected:
  TrafficFlow() {
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
    engine::Device::setHeadless(true);
    scenes::install(*engine_);
  }
  ~TrafficFlow() override {
    engine::PreferenceStore::use(nullptr);
    engine::Device::reset();
  }
  engine::PhysicsWorld world{*engine_};
};

constexpr float kInside = 0.05f;    // metres: deeper than a touch
constexpr double kJam = 20;         // seconds a vehicle may wait in one place
constexpr double kRun = 300;        // five minutes

TEST_P(TrafficFlow, FiveMinutesWithoutOverlapsOrLongJams) {
  const FlowCase& c = GetParam();
  std::string error;
  ASSERT_TRUE(engine_->loadSceneNow(scenes::kGameplay, &error)) << error;
  runFrames(1);
  engine::GameObject* player = engine_->find("/Player/TukTuk");
  ASSERT_NE(player, nullptr);
  auto* body = player->getComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  if (c.parked) {
    // Parked as at a pick-up: standing still, held by the ride (kinematic).
    body->isKinematic = true;
    player->transform().setPosition(c.at);
    player->transform().setEulerAngles({0, c.yaw, 0});
  } else {
    // Out of the way of every route: in a field beside the town.
    body->isKinematic = true;
    player->transform().setPosition({150, 0.6f, 100});
  }
  runFrames(1);

  std::vector<TrafficCar*> cars = engine_->findObjectsOfType<TrafficCar>();
  std::vector<FarmAnimal*> animals = engine_->findObjectsOfType<FarmAnimal>();
  ASSERT_GE(cars.size(), 20u);
  ASSERT_GE(animals.size(), 10u);
  std::vector<std::pair<const engine::BoxCollider*, std::string>> carBoxes;
  for (TrafficCar* car : cars)
    for (auto* b : engine_->findObjectsOfType<engine::BoxCollider>())
      if (car->gameObject().isAncestorOf(&b->gameObject()))
        carBoxes.push_back({b, car->gameObject().name()});
  ASSERT_EQ(carBoxes.size(), cars.size());
  const auto* hull = engine_->find("/Player/TukTuk/Hull")->getComponent<engine::BoxCollider>();
  ASSERT_NE(hull, nullptr);

  std::map<std::string, float> worst;        // pair -> deepest overlap
  std::map<TrafficCar*, Vec3> anchor;        // where each car last moved from
  std::map<TrafficCar*, double> since;       // and when
  double longestJam = 0;
  std::string jammed;
  const double step = 0.1;
  for (double t = 0; t < kRun; t += step) {
    runFor(step);
    std::vector<Footprint> fps;
    for (const auto& [b, who] : carBoxes) fps.push_back(footprint(*b, who, false));
    fps.push_back(footprint(*hull, "Player", false));
    for (FarmAnimal* a : animals) {
      auto* b = a->gameObject().getComponent<engine::BoxCollider>();
      if (b) fps.push_back(footprint(*b, a->gameObject().name(), true));
    }
    for (std::size_t i = 0; i < fps.size(); ++i)
      for (std::size_t j = i + 1; j < fps.size(); ++j) {
        if (fps[i].animal && fps[j].animal) continue;  // a herd may bunch up
        float d = depth(fps[i], fps[j]);
        if (d > kInside) {
          float& w = worst[fps[i].who + " / " + fps[j].who];
          w = std::max(w, d);
        }
      }
    for (TrafficCar* car : cars) {
      Vec3 p = car->transform().position();
      if (!anchor.count(car) || engine::distance(p, anchor[car]) > 1.0f) {
        anchor[car] = p;
        since[car] = t;
      }
      if (t - since[car] > longestJam) {
        longestJam = t - since[car];
        jammed = car->gameObject().name();
      }
    }
  }
  for (const auto& [pair, d] : worst) ADD_FAILURE() << pair << " inside each other by " << d << " m";
  EXPECT_LE(longestJam, kJam) << jammed << " waited " << longestJam << " s in one place";
}

// The ring's west side, heading north; traffic keeps to the left, so the northbound lane's
// centre is 2 m west of the centre line and the kerb 4 m: where a ride parks the tuk-tuk at a
// pick-up, with the ring's cars passing it in both lanes.
INSTANTIATE_TEST_SUITE_P(
    Town, TrafficFlow,
    ::testing::Values(FlowCase{"Alone", false, {}, 0},
                      FlowCase{"PlayerParkedAtTheRingsKerb", true, {-104, 0.6f, 60}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
