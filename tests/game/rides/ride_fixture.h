// A level with one ride on flat ground, the player's tuk-tuk (physics, vehicle, CarManager,
// three seats), a chase camera, the RideManager and its bargaining UI, and the LevelManager of
// the level fixture. The ride's pick-up is 30 m ahead of the spawn point along +Z; its
// destination 100 m further on.
#pragma once

#include <string>
#include <vector>

#include "game/rides/character.h"
#include "game/rides/ride.h"
#include "game/rides/ride_end_point.h"
#include "game/rides/ride_manager.h"
#include "game/rides/ride_start_point.h"
#include "game/ui/count_up_text.h"
#include "game/vehicle/car_manager.h"
#include "platform/engine/animation.h"
#include "platform/engine/physics/physics.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/game/level/level_fixture.h"

namespace game_testing {

// Sizes one ride for buildRide. A negative pose count means one pose per passenger, while zero
// really gives none, so {3, 2, -1, -1} yields three passengers, two start poses, three end poses
// and three gate poses. Seats are not part of the shape: buildVehicle makes three whatever it
// says, so four passengers leave one without a seat.
struct RideShape {
  int passengers = 3;
  int startPoses = -1;  // -1: as many as passengers
  int endPoses = -1;
  int gatePoses = -1;
  float minFare = 20;
  float maxFare = 80;
};

// Scene for the ride tests. A test calls buildScene first, adjusts the pointers it leaves in the
// members below, then drives the engine frame by frame, often through runUntil. Before buildScene
// these pointers are null.
class RideTest : public LevelTest {
 protected:
  static constexpr float kPickupZ = 30;
  static constexpr float kDropZ = 130;

  // The two hooks are static and so outlive any one fixture. They are cleared here as well as in
  // the destructor, so a hook installed by one test does not reach the next.
  RideTest() {
    vehicle::VehicleController::onAudioCreated = nullptr;
    vehicle::VehicleController::onHandledCollision = nullptr;
  }
  // Runs before the members and the LevelTest base are torn down, so the hooks are already null by
  // then.
  ~RideTest() override {
    vehicle::VehicleController::onAudioCreated = nullptr;
    vehicle::VehicleController::onHandledCollision = nullptr;
  }

  engine::GameObject* pose(engine::GameObject* parent, const std::string& name, engine::Vec3 p,
                           float yaw = 0) {
    engine::GameObject* o = parent->createChild(name);
    o->transform().setPosition(p);
    o->transform().setEulerAngles({0, yaw, 0});
    return o;
  }

  // Builds the level, the vehicle and one ride (call before the first frame).
  void buildScene(RideShape shape = {}, std::vector<int> targets = {100}) {
    // The order matters. build comes first because the steps after it use lm and player, and
    // buildVehicle precedes buildRideManager, which copies chase, camera and seats and would
    // otherwise store null pointers.
    build(std::move(targets));
    lm->LevelsSpawnPoints[0]->transform().setPosition({0, 0.6f, 0});
    lm->LevelsSpawnPoints[0]->transform().setEulerAngles({0, 0, 0});
    make("Ground")->addComponent<engine::GroundCollider>();
    buildVehicle();
    buildRideManager();
    ride = buildRide(lm->LevelsRidesParent[0], "Ride_1", shape);
    other = buildRide(lm->LevelsRidesParent[0], "Ride_2", RideShape{1});
    // Both rides are laid out at the same coordinates, so the second is moved aside as a whole
    // once its children are in place. Otherwise the two start points would coincide.
    other->gameObject().transform().setPosition({-40, 0, 0});
  }

  void buildVehicle() {
    // The vehicle is the level fixture's player object, fitted out here, not a new one. Its
    // collider sits on the Hull child, which therefore carries the Player tag too.
    engine::GameObject* v = player;
    v->setName("TukTuk");
    v->setTag("Player");
    v->transform().setPosition({0, 0.6f, 0});
    body = v->addComponent<engine::Rigidbody>();
    body->mass = 400;
    body->centerOfMass = {0, 0.25f, 0};
    engine::GameObject* hull = v->createChild("Hull");
    hull->setTag("Player");
    hull->transform().setLocalPosition({0, 0.95f, 0});
    hull->addComponent<engine::BoxCollider>()->size = {1.3f, 1.3f, 2.6f};
    controller = v->addComponent<vehicle::VehicleController>();
    controller->topSpeed = 30;
    controller->engineClip = engine::registerClip("test_engine", 2.0f);
    controller->crashClip = engine::registerClip("test_crash", 0.8f);
    lm->PlayerController = controller;
    car = v->addComponent<CarManager>();
    car->PlayerRigidBody = body;
    engine::GameObject* money = v->createChild("Money");
    car->PlayerMoneyParticles = {money};
    seats = v->createChild("PassengerSittingPositionParent");
    // Seats lie side by side at x = -0.4, 0 and 0.4 in the vehicle's local space.
    for (int i = 0; i < 3; ++i)
      seats->createChild("Seat_" + std::to_string(i))
          ->transform()
          .setLocalPosition({-0.4f + 0.4f * static_cast<float>(i), 0.45f, -0.6f});
    engine::GameObject* rig = make("ChaseRig");
    chase = rig->addComponent<vehicle::ChaseCamera>();
    // The camera stays at the rig's local origin, and the boarding test measures its return to the
    // chase view as a local position near zero.
    camera = rig->createChild("MainCamera")->addComponent<engine::Camera>();
    camera->isMain = true;
    chase->camera = camera;
    chase->target = v;
  }

  void buildRideManager() {
    engine::GameObject* obj = make("RideManager");
    rm = obj->addComponent<RideManager>();
    engine::GameObject* game = child("FareMiniGame");
    rm->FareMiniGame = game;
    rm->FareSlider = game->createChild("FareSlider")->addComponent<engine::Slider>();
    rm->FareSliderText = game->createChild("FareValue")->addComponent<engine::Text>();
    rm->OfferPriceButton = game->createChild("OfferPriceButton");
    rm->SliderBackground = game->createChild("SliderBackground");
    rm->PassengerCount = game->createChild("Passengers")->addComponent<engine::Text>();
    rm->DistanceCount = game->createChild("Distance")->addComponent<engine::Text>();
    rm->DestinationImage = game->createChild("Destination")->addComponent<engine::Image>();
    // The flow test expects the third entry for the Hospital destination that buildRide sets, so
    // keep the order.
    rm->DestinationSprites = {"bazaar", "farm", "hospital"};
    engine::GameObject* watch = child("StopWatch");
    rm->StopWatch = watch;
    rm->Timer = watch->createChild("Timer")->addComponent<engine::Text>();
    rm->StopWatchFillBar = watch->createChild("Fill")->addComponent<engine::Image>();
    engine::GameObject* decided = lm->FareDecided;
    rm->Reward_CountUpText = decided->addComponent<CountUpText>();
    rm->Reward_CountUpText->targetText = decided->addComponent<engine::Text>();
    rm->ChaseCam = chase;
    rm->ChaseCamMain = camera;
    rm->PassengerSittingPositionParent = seats;
  }

  Ride* buildRide(engine::GameObject* parent, const std::string& name, RideShape s) {
    // Resolves the pose counts of the shape: with three passengers, -1 becomes 3 while 2 stays 2.
    auto count = [&](int n) { return n < 0 ? s.passengers : n; };
    engine::GameObject* root = parent->createChild(name);
    auto* r = root->addComponent<Ride>();
    r->RideAudioSource = root->addComponent<engine::AudioSource>();
    r->CallForRakshawDialouge = engine::registerClip("call", 1);
    r->BargainingDialouge = engine::registerClip("bargain", 1);
    r->WarnForCollidingDialouge = engine::registerClip("complain", 1);
    r->EndRideDialouge = engine::registerClip("thanks", 1);
    r->MinFare = s.minFare;
    r->MaxFare = s.maxFare;
    r->destination = Destinations::Hospital;
    // Only the parent is filled here, not the ride's Characters list. The flow test finds that
    // list complete after the first frame.
    r->CharactersParent = root->createChild("Characters");
    for (int i = 0; i < s.passengers; ++i) {
      engine::GameObject* p = r->CharactersParent->createChild("Passenger_" + std::to_string(i));
      auto* c = p->addComponent<Character>();
      c->ride = r;
      c->animator = p->addComponent<engine::Animator>();
      auto* trigger = p->addComponent<engine::SphereCollider>();
      trigger->isTrigger = true;
      trigger->radius = 8.64f;
      c->SphereCollider = trigger;
    }
    engine::GameObject* starts = root->createChild("StartPoses");
    for (int i = 0; i < count(s.startPoses); ++i)
      r->RideStartCharacterPositions.push_back(
          pose(starts, "Pose_" + std::to_string(i), {6, 0, kPickupZ + static_cast<float>(i)}, 270));
    engine::GameObject* ends = root->createChild("EndPoses");
    for (int i = 0; i < count(s.endPoses); ++i)
      r->RideEndCharacterPositions.push_back(
          pose(ends, "Pose_" + std::to_string(i), {7, 0, kDropZ + static_cast<float>(i)}, 90));
    // Gate poses are handed over through their parent, unlike the start and end poses, which go
    // straight into vectors. For three passengers they stand at z = 29.7, 29.15 and 28.6.
    r->PassengerGatePositionParent = root->createChild("GatePoses");
    for (int i = 0; i < count(s.gatePoses); ++i)
      pose(r->PassengerGatePositionParent, "Gate_" + std::to_string(i),
           {3.2f, 0, kPickupZ - 0.3f - 0.55f * static_cast<float>(i)}, 270);
    r->TukTukStartPosition = pose(root, "TukTukStartPosition", {2, 0.6f, kPickupZ});
    r->TukTukEndPosition = pose(root, "TukTukEndPosition", {2, 0.6f, kDropZ});
    r->RideCamera = pose(root, "RideCamera", {9, 3, kPickupZ + 7}, 225);
    r->RideDirections = root->createChild("RideDirections");
    // Centred at z = 27 with a depth of 14, the trigger spans z = 20 to 34. A vehicle at the spawn
    // point, z = 0, is outside it, and one placed at kPickupZ - 3 is in its middle.
    engine::GameObject* start = pose(root, "StartPoint", {0, 0, kPickupZ - 3});
    auto* startBox = start->addComponent<engine::BoxCollider>();
    startBox->isTrigger = true;
    startBox->size = {9, 4, 14};
    startBox->center = {0, 2, 0};
    r->PassengerCollider = start->addComponent<RideStartPoint>();
    r->PassengerCollider->Ride = r;
    // The trigger spans z = 124 to 136. From the start point at 27 to this one at 130 is the 103 m
    // the flow test reads on the display.
    engine::GameObject* end = pose(root, "EndPoint", {0, 0, kDropZ});
    auto* endBox = end->addComponent<engine::BoxCollider>();
    endBox->isTrigger = true;
    endBox->size = {9, 4, 12};
    endBox->center = {0, 2, 0};
    r->PassengerEndPoint = end->addComponent<RideEndPoint>();
    r->PassengerEndPoint->minimap_Item =
        end->createChild("Marker")->addComponent<minimap::MinimapMarker>();
    return r;
  }

  // Puts the vehicle at rest at `z` on the road (x = 0), facing +Z.
  void placeVehicle(float z) { body->teleport({0, 0.6f, z}, engine::Quat{}); }

  // Runs physics steps until `done` holds or `seconds` have passed; true when it held.
  template <class F>
  bool runUntil(F done, double seconds, double dt = engine::Time::kFixedDeltaTime) {
    // The condition is tested before each frame and once more after the last, so one that already
    // holds runs no frame and one met by the final frame still counts. A step of 1/60 over 6 s
    // gives about 360 frames. dt must be positive, or time never advances towards the limit.
    for (double t = 0; t < seconds; t += dt) {
      if (done()) return true;
      engine_->frame(dt);
    }
    return done();
  }

  bool fired() const { return ride->hasStarted(); }
  // The index is not checked, and Characters must already be filled, so run a frame after
  // buildScene before calling this or passenger.
  engine::Animator& anim(int i) const {
    return *ride->Characters[static_cast<std::size_t>(i)]->animator;
  }
  engine::GameObject& passenger(int i) const {
    return ride->Characters[static_cast<std::size_t>(i)]->gameObject();
  }

  // Built from the base class's engine_, which exists before any member here, and destroyed before
  // the base is.
  engine::PhysicsWorld world{*engine_};
  RideManager* rm = nullptr;
  Ride* ride = nullptr;
  Ride* other = nullptr;
  CarManager* car = nullptr;
  engine::Rigidbody* body = nullptr;
  vehicle::VehicleController* controller = nullptr;
  vehicle::ChaseCamera* chase = nullptr;
  engine::Camera* camera = nullptr;
  engine::GameObject* seats = nullptr;
};

}  // namespace game_testing
