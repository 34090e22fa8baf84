// Scripted-session commands for driving: `drive THROTTLE STEER BRAKE` holds the player's inputs
// until the next `drive`, and `teleport REF X Y Z [YAW]` puts an object (and its body) somewhere
// at once. The REF keys `kinematic` (Rigidbody) and `speed_kmh` (VehicleController) come from
// the components' own describe().
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/session.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicle {
namespace {

// The player's vehicle: the shown one tagged "Player", else the first shown one.
VehicleController* playerVehicle(engine::Engine& e) {
  VehicleController* first = nullptr;
  VehicleController* player = nullptr;
  e.forEachOfType<VehicleController>([&](VehicleController* v) {
    if (v->gameObject().compareTag("Player")) {
      player = v;
      return false;
    }
    if (!first) first = v;
    return true;
  });
  return player ? player : first;
}

struct HeldInputs {
  bool set = false;
  float throttle = 0, steer = 0, brake = 0;
};

constexpr double kFar = 1e6;  // metres: anything further is a typo, not a place

engine::SessionExtension gDriving([](engine::ScriptSession& session) {
  auto held = std::make_shared<HeldInputs>();
  engine::Engine& eng = session.engine();

  session.addCommand("drive", [held](engine::ScriptSession& s, const engine::ScriptLine& l) {
    if (l.words.size() != 4)
      s.bad("drive takes THROTTLE STEER BRAKE (for example: drive 1 0 0), got " +
            std::to_string(l.words.size() - 1) + " value(s)");
    float throttle = static_cast<float>(s.parseNumber(l.words[1], "THROTTLE", -1, 1));
    float steer = static_cast<float>(s.parseNumber(l.words[2], "STEER", -1, 1));
    float brake = static_cast<float>(s.parseNumber(l.words[3], "BRAKE", 0, 1));
    VehicleController* v = playerVehicle(s.engine());
    if (!v) s.bad("drive: there is no shown VehicleController in the scene");
    *held = {true, throttle, steer, brake};
    v->setInputs(throttle, steer, brake);
  });

  // Held before every frame, so that nothing else that writes the inputs between frames (the
  // on-screen controls) undoes them, and a reloaded scene's vehicle gets them too.
  session.addFrameHook([held, &eng](double) {
    if (!held->set) return;
    if (VehicleController* v = playerVehicle(eng))
      v->setInputs(held->throttle, held->steer, held->brake);
  });

  session.addCommand("teleport", [](engine::ScriptSession& s, const engine::ScriptLine& l) {
    if (l.words.size() != 5 && l.words.size() != 6)
      s.bad("teleport takes REF X Y Z [YAW] (for example: teleport /Player/TukTuk 0 0.6 10 90)");
    engine::GameObject* obj = s.resolveObject(l.words[1]);
    engine::Vec3 p{static_cast<float>(s.parseNumber(l.words[2], "X", -kFar, kFar)),
                   static_cast<float>(s.parseNumber(l.words[3], "Y", -kFar, kFar)),
                   static_cast<float>(s.parseNumber(l.words[4], "Z", -kFar, kFar))};
    engine::Quat rot = obj->transform().rotation();
    if (l.words.size() == 6)
      rot = engine::Quat::euler(
          0, static_cast<float>(s.parseNumber(l.words[5], "YAW", -3600, 3600)), 0);
    if (auto* rb = obj->getComponent<engine::Rigidbody>()) {
      rb->teleport(p, rot);
    } else {
      obj->transform().setPosition(p);
      obj->transform().setRotation(rot);
    }
  });
});

}  // namespace
}  // namespace vehicle
