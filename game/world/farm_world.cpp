/*
 * Runs the farm scene's ambient behaviour: animals step along their path points each frame, while
 * the other components react to collisions, trigger volumes or their own start-up. Trigger
 * handlers filter by the player tag and then call a separate action method, which is also
 * registered as an operation and so can run without the trigger. Sounds go through playAudio,
 * which finds the sound manager by type name. The registrars at the end publish the fields and
 * operations under string names.
 */
#include "game/world/farm_world.h"

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/tweens.h"
#include "platform/tween/ease.h"

using engine::Quat;
using engine::Vec3;

namespace {

// Normalised linear interpolation the short way round.
Quat nlerp(Quat a, Quat b, float t) {
  // A quaternion and its negation are the same rotation, but a negative dot product would make the
  // blend take the long way round, so one end is flipped first.
  if (engine::dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
         a.w + (b.w - a.w) * t};
  // A straight blend of two unit quaternions comes out shorter than unit length, so it is rescaled
  // to be a valid rotation.
  return q.normalized();
}

// SoundManager.PlayAudio(index) of the scene's sound manager (one per scene), reached through
// its registered operation: the menus, which own it, already build on this folder.
void playAudio(engine::Engine& e, int index) {
  engine::Component* sm = e.findComponentByTypeName("SoundManager", false);
  // Without a sound manager, a registered type or the named operation, the call silently does
  // nothing.
  if (!sm || !sm->type()) return;
  if (const engine::OpInfo* op = sm->type()->op("PlayAudio")) op->call(*sm, engine::OpArg{index});
}

// The tag is checked on the object that holds the collider, so that object itself must carry it.
bool isPlayer(const engine::Collider& c) {
  return c.gameObject().compareTag("Player");
}

}  // namespace

// --- FarmAnimal ------------------------------------------------------------------------------

void FarmAnimal::turnToward(Vec3 target, float factor) {
  engine::Transform& t = transform();
  Quat look = Quat::lookRotation(target - t.position(), {0, 1, 0});
  // The factor is a share of the remaining turn, not an angle: at speed 5 and a 0.02 s frame it is
  // 0.1, so the turn eases out. At 1 or more the animal faces the target at once.
  t.setRotation(nlerp(t.rotation(), look, engine::clamp01(factor)));
}

void FarmAnimal::Update() {
  if (pathPoints.empty()) {
    engine::log::warning("No path points defined!");
    return;
  }
  // The list is a public field and may shrink, so an index outside it restarts at the first point
  // before it is used below.
  if (currentPointIndex < 0 || currentPointIndex >= static_cast<int>(pathPoints.size()))
    currentPointIndex = 0;
  engine::GameObject* point = pathPoints[static_cast<std::size_t>(currentPointIndex)];
  if (!point) {
    // Warns once per component. The index does not advance past an unset point, so the animal
    // waits there until the point is set.
    if (!warnedNull_) {
      warnedNull_ = true;
      engine::log::warning("FarmAnimal " + gameObject().path() + ": path point " +
                           std::to_string(currentPointIndex) + " is not set; it stays still");
    }
    return;
  }
  const float dt = engine().time().deltaTime();
  engine::Transform& t = transform();
  Vec3 p = point->transform().position();
  Vec3 pos = t.position();
  Vec3 to = p - pos;
  float dist = to.length();
  float step = speed * dt;
  // A step that would reach or pass the point lands exactly on it: at speed 5 and 0.02 s the step
  // is 0.1, so from 0.05 away the animal stops on the point. The zero test also keeps the division
  // from dividing by zero.
  Vec3 next = (dist <= step || dist == 0) ? p : pos + to / dist * step;
  t.setPosition(next);
  turnToward(p, speed * dt);
  // Measured from the new position. With a radius of 2 the animal heads for the next point up to 2
  // units early, which rounds off corners. The remainder closes the loop: with four points, 3 is
  // followed by 0.
  if (engine::distance(next, p) <= detectionRadius) {
    currentPointIndex = (currentPointIndex + 1) % static_cast<int>(pathPoints.size());
  }
}

void FarmAnimal::GoToStartPosition() {
  if (pathPoints.empty() || !pathPoints[0]) return;
  Vec3 p = pathPoints[0]->transform().position();
  transform().setPosition(p);
  turnToward(p, speed * engine().time().deltaTime());
}

void FarmAnimal::describe(nlohmann::json& j) const {
  j["path_point"] = currentPointIndex;
}

// --- MovingObjectCollider --------------------------------------------------------------------

void MovingObjectCollider::OnCollisionEnter(const engine::Collision&) {
  // One sound per arming: the flag drops on the first hit, and the timer to raise it starts only
  // when a contact ends, so a long contact stays silent after its first sound.
  if (!DoPlaySound) return;
  DoPlaySound = false;
  playAudio(engine(), soundIndex);
}

void MovingObjectCollider::OnCollisionExit(const engine::Collision&) {
  Invoke("EnableSound", 3);
}

void MovingObjectCollider::EnableSound() {
  DoPlaySound = true;
}

// --- MovingBarrier ---------------------------------------------------------------------------

void MovingBarrier::OnTriggerEnter(engine::Collider& other) {
  if (isPlayer(other)) MoveBarrierUp();
}

void MovingBarrier::OnTriggerExit(engine::Collider& other) {
  if (isPlayer(other)) MoveBarrierDown();
}

void MovingBarrier::MoveBarrierUp() {
  if (!Moving_Stand) return;
  // The out-back ease swings slightly past the raised angle before settling on it. The angles are
  // relative to the arm's parent.
  engine::tw::localRotate(*Moving_Stand, Quat::euler(up_Vector), up_Time)
      .ease(tween::Ease::OutBack);
}

void MovingBarrier::MoveBarrierDown() {
  if (!Moving_Stand) return;
  engine::tw::localRotate(*Moving_Stand, Quat::euler(down_Vector), down_Time)
      .ease(tween::Ease::OutBack);
}

// --- Region ----------------------------------------------------------------------------------

void Region::OnTriggerEnter(engine::Collider& other) {
  if (isPlayer(other)) Enter();
}

void Region::Enter() {
  // Enabling comes first, so an object in both lists ends up inactive. Empty slots are skipped.
  for (engine::GameObject* o : Enter_EnableObjects)
    if (o) o->setActive(true);
  for (engine::GameObject* o : Enter_DisableObjects)
    if (o) o->setActive(false);
}

void RegionMusic::Start() {
  engine::preloadClip(Enter_Music);
}

void RegionMusic::OnTriggerEnter(engine::Collider& other) {
  if (isPlayer(other)) Enter();
}

void RegionMusic::Enter() {
  // The source may be destroyed while this pointer is still set, so both are checked before the
  // fade.
  if (Music && !Music->destroyed()) Music->crossfadeTo(Enter_Music, crossfadeSeconds);
}

// --- CullingDistance -------------------------------------------------------------------------

void CullingDistance::Awake() {
  // The camera must sit on this same object; otherwise the component only logs a warning.
  engine::Camera* cam = gameObject().getComponent<engine::Camera>();
  if (!cam) {
    engine::log::warning("CullingDistance " + gameObject().path() + " has no camera");
    return;
  }
  // Clears the distances of all layers first, so only the one layer set below has its own limit,
  // whatever the camera held before.
  cam->layerCullDistances.fill(0);
  cam->layerCullDistances[kLayer] = kDistance;
}

// --- registration ----------------------------------------------------------------------------

static engine::TypeRegistrar<FarmAnimal> regFarmAnimal("FarmAnimal", [](auto& t) {
  // Operation names are matched as strings at run time, as playAudio does, so renaming one here
  // breaks its callers without a compile error.
  t.field("pathPoints", &FarmAnimal::pathPoints)
      .field("speed", &FarmAnimal::speed)
      .field("detectionRadius", &FarmAnimal::detectionRadius)
      .op("GoToStartPosition", &FarmAnimal::GoToStartPosition);
});
static engine::TypeRegistrar<MovingObjectCollider> regMovingObjectCollider(
    "MovingObjectCollider", [](auto& t) {
      t.field("DoPlaySound", &MovingObjectCollider::DoPlaySound)
          .field("soundIndex", &MovingObjectCollider::soundIndex)
          .op("EnableSound", &MovingObjectCollider::EnableSound);
    });
static engine::TypeRegistrar<MovingBarrier> regMovingBarrier("MovingBarrier", [](auto& t) {
  t.field("Moving_Stand", &MovingBarrier::Moving_Stand)
      .field("up_Vector", &MovingBarrier::up_Vector)
      .field("up_Time", &MovingBarrier::up_Time)
      .field("down_Vector", &MovingBarrier::down_Vector)
      .field("down_Time", &MovingBarrier::down_Time)
      .op("MoveBarrierUp", &MovingBarrier::MoveBarrierUp)
      .op("MoveBarrierDown", &MovingBarrier::MoveBarrierDown);
});
static engine::TypeRegistrar<Region> regRegion("Region", [](auto& t) {
  t.field("Enter_EnableObjects", &Region::Enter_EnableObjects)
      .field("Enter_DisableObjects", &Region::Enter_DisableObjects)
      .op("Enter", &Region::Enter);
});
static engine::TypeRegistrar<RegionMusic> regRegionMusic("RegionMusic", [](auto& t) {
  t.field("Music", &RegionMusic::Music)
      .field("Enter_Music", &RegionMusic::Enter_Music)
      .field("crossfadeSeconds", &RegionMusic::crossfadeSeconds)
      .op("Enter", &RegionMusic::Enter);
});
// Registers no fields: the layer and distance are compile-time constants.
static engine::TypeRegistrar<CullingDistance> regCullingDistance("CullingDistance",
                                                                 [](auto&) {});
