#include "platform/vehicle/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicle {

using engine::Quat;
using engine::Vec3;

namespace {

// Share of the remaining way covered in `dt` at `rate` per second, the same at any frame rate.
float approach(float rate, float dt) {
  // At rate 5, 0.1 s covers 1 - e^-0.5, about 39%, and two steps of 0.05 s cover the same. A rate
  // of 0 or less means no smoothing.
  return rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt);
}

// Brings an angle into -180 to 180; fmod keeps the sign, hence both corrections. Turning from 170
// to -170 gives -340, which becomes 20, the short way round.
float wrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}

}  // namespace

ChaseCamera::ChaseCamera() {
  setHooks(kLate);
}

void ChaseCamera::Awake() {
  // An assigned camera wins, then one on an existing child; only a camera added here is marked
  // main.
  if (!camera) {
    engine::GameObject* cam = gameObject().findChild("ChaseCam");
    if (!cam) cam = gameObject().createChild("ChaseCam");
    camera = cam->getComponent<engine::Camera>();
    if (!camera) {
      camera = cam->addComponent<engine::Camera>();
      camera->isMain = true;
    }
  }
}

void ChaseCamera::Start() {
  snap();
}

engine::GameObject* ChaseCamera::followed() {
  // Without a usable target the search runs again on each call, so a vehicle that appears later is
  // picked up.
  if (target && !target->destroyed()) return target;
  if (auto* v = engine().findObjectOfType<VehicleController>()) return &v->gameObject();
  return nullptr;
}

void ChaseCamera::snap() {
  follow(0, true);
}

void ChaseCamera::LateUpdate() {
  // Until a first placement succeeds each frame asks for a jump, so a target found late is not
  // approached from afar.
  follow(engine().time().deltaTime(), !placed_);
}

void ChaseCamera::follow(float dt, bool immediate) {
  engine::GameObject* t = followed();
  if (!t) return;
  engine::Transform& rig = transform();
  Vec3 tp = t->transform().position();
  Vec3 f = t->transform().forward();
  float wantYaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
  const float wantHeight = tp.y + height;
  if (!placed_) free_ = rig.position();
  Vec3 here = free_;
  float k = immediate ? 1 : approach(positionDamping, dt);
  float kh = immediate ? 1 : approach(heightDamping, dt);
  float kr = immediate ? 1 : approach(rotationDamping, dt);
  if (immediate || !placed_) yaw_ = wantYaw;
  yaw_ = wrapDegrees(yaw_ + wrapDegrees(wantYaw - yaw_) * kr);

  // Behind the target along the smoothed heading, at the follow distance over the ground;
  // over what is close behind, higher and nearer, looking past the target.
  Vec3 back = Quat::euler(0, yaw_, 0) * Vec3{0, 0, -1};
  const float top = topBehind(*t, back);
  const float closeWant = top >= 0 ? 1.0f : 0.0f;
  // A target put somewhere else (a teleport, a restart) has left what was behind it.
  const bool jumped = placed_ && engine::distance(tp, lastTarget_) > kJumpMetres;
  lastTarget_ = tp;
  if (immediate || jumped) {
    close_ = closeWant;
    if (top >= 0) closeTop_ = top;
  } else {
    const float rise = approach(closeRiseDamping, dt);
    const float settle = approach(closeReturnDamping, dt);
    close_ += (closeWant - close_) * (closeWant > close_ ? rise : settle);
    if (top >= 0) closeTop_ += (top - closeTop_) * (top > closeTop_ ? rise : settle);
  }
  Vec3 want{tp.x + back.x * distance, wantHeight, tp.z + back.z * distance};
  Vec3 pos{here.x + (want.x - here.x) * k, here.y + (want.y - here.y) * kh,
           here.z + (want.z - here.z) * k};
  if (immediate) pos = want;
  free_ = pos;
  // The close view is blended over the usual one, which goes on following underneath.
  if (close_ > 0) {
    const float closeAt = std::max(closeHeight, closeTop_ + closeClearance);
    const Vec3 over{tp.x + back.x * closeDistance, tp.y + closeAt, tp.z + back.z * closeDistance};
    pos = pos + (over - pos) * close_;
  }

  // Pulled in at once in front of whatever blocks the line; back out gently.
  Vec3 pivot = tp + Vec3{0, lookHeight, 0};
  float clear = clearLine(*t, pivot, pos);
  if (immediate || clear < share_)
    share_ = clear;
  else
    share_ += (clear - share_) * approach(returnDamping, dt);
  pos = pivot + (pos - pivot) * share_;

  rig.setPosition(pos);
  Vec3 look = pivot - back * (closeLookAhead * close_) - pos;
  if (look.length() > 1e-4f) rig.setRotation(Quat::lookRotation(look));
  placed_ = true;

  if (camera && !camera->destroyed()) {
    float share = 0;
    if (auto* v = t->getComponent<VehicleController>())
      share = v->topSpeed > 0 ? engine::clamp01(v->speedKmh() / v->topSpeed) : 0;
    float fov = engine::lerpf(minFieldOfView, maxFieldOfView, share);
    float kf = immediate ? 1 : approach(fieldOfViewDamping, dt);
    if (!returning_) fov_ = camera->fieldOfView;
    fov_ += (fov - fov_) * kf;
    if (!returning_) {
      camera->fieldOfView = fov_;
    } else if (returnShare_ >= 1) {
      returning_ = false;
      camera->fieldOfView = fov_;
      camera->gameObject().transform().setLocalPosition({});
      camera->gameObject().transform().setLocalRotation(Quat{});
    } else {
      // From where the camera was handed back towards the rig, in the vehicle's frame: along
      // and up at an even pace, but out to the side only late, so that it goes round the
      // vehicle rather than over it; turning as the rig does but looking at the vehicle on the
      // way (where neither end looks).
      const float s = returnShare_;
      const engine::Transform& vt = t->transform();
      const Vec3 a = vt.inverseTransformPoint(fromPos_);
      const Vec3 b = vt.inverseTransformPoint(rig.position());
      const float side = s * s * s;
      const Vec3 p = vt.transformPoint(
          {a.x + (b.x - a.x) * side, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s});
      Quat q = engine::slerp(fromRot_, rig.rotation(), s);
      const Vec3 toPivot = pivot - p;
      if (toPivot.length() > 1e-3f)
        q = engine::slerp(q, Quat::lookRotation(toPivot), std::sin(engine::kPi * s));
      engine::Transform& ct = camera->gameObject().transform();
      ct.setPosition(p);
      ct.setRotation(q);
      camera->fieldOfView = engine::lerpf(fromFov_, fov_, s);
    }
  }
}

void ChaseCamera::beginReturn() {
  if (!camera || camera->destroyed()) return;
  const engine::Transform& ct = camera->gameObject().transform();
  fromPos_ = ct.position();
  fromRot_ = ct.rotation();
  fromFov_ = camera->fieldOfView;
  fov_ = minFieldOfView;
  returnShare_ = 0;
  returning_ = true;
}

void ChaseCamera::setReturnShare(float share) {
  returnShare_ = engine::clamp01(share);
}

void ChaseCamera::describe(nlohmann::json& j) const {
  j["clear_share"] = share_;
  j["close_share"] = close_;
  j["returning"] = returning_;
}

// Returns the free share of the line from pivot to camera: a hit 3 along a line of 6 gives 0.5.
// With no physics world or almost no length it returns 1, which also avoids dividing by zero.
float ChaseCamera::clearLine(engine::GameObject& target, Vec3 pivot, Vec3 want) {
  auto* physics = engine::PhysicsWorld::of(engine());
  Vec3 out = want - pivot;
  float full = out.length();
  if (!physics || full < 1e-3f) return 1;
  const engine::Rigidbody* own = target.getComponentInParent<engine::Rigidbody>();
  engine::RaycastHit hit;
  if (!physics->sphereCast(pivot, collisionRadius, out, full, &hit,
                           static_cast<std::uint32_t>(collisionLayers), false, own))
    return 1;
  return engine::clamp01(hit.distance / full);
}

float ChaseCamera::topBehind(engine::GameObject& target, Vec3 back) {
  if (behindLayers == 0) return -1;
  auto* physics = engine::PhysicsWorld::of(engine());
  if (!physics) return -1;
  // From the target's origin back to the follow distance and a little past it, so that a car
  // pulling up behind is seen before it is under the camera.
  const float length = distance + 2;
  const Vec3 tp = target.transform().position();
  const Vec3 centre = tp + back * (length / 2) + Vec3{0, behindHeight / 2 - 0.5f, 0};
  const Quat turn = Quat::lookRotation(Vec3{back.x, 0, back.z});
  physics->overlapBoxInto(centre, {behindWidth / 2, behindHeight / 2, length / 2}, turn, &behind_,
                          static_cast<std::uint32_t>(behindLayers), false);
  float top = -1;
  for (engine::Collider* c : behind_) {
    const engine::GameObject& o = c->gameObject();
    // The vehicle's own body and whoever rides in it.
    if (&o == &target || target.isAncestorOf(&o)) continue;
    float y = tp.y + behindHeight;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c)) {
      y = -1e9f;
      const Vec3 h = box->size * 0.5f;
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        y = std::max(y, o.transform().transformPoint(box->center + corner).y);
      }
    }
    top = std::max(top, std::max(0.0f, y - tp.y));
  }
  return top;
}

namespace {
engine::TypeRegistrar<ChaseCamera> gChase("ChaseCamera", [](auto& t) {
  using C = ChaseCamera;
  t.field("target", &C::target)
      .field("camera", &C::camera)
      .field("distance", &C::distance)
      .field("height", &C::height)
      .field("lookHeight", &C::lookHeight)
      .field("positionDamping", &C::positionDamping)
      .field("heightDamping", &C::heightDamping)
      .field("rotationDamping", &C::rotationDamping)
      .field("minFieldOfView", &C::minFieldOfView)
      .field("maxFieldOfView", &C::maxFieldOfView)
      .field("fieldOfViewDamping", &C::fieldOfViewDamping)
      .field("collisionRadius", &C::collisionRadius)
      .field("collisionLayers", &C::collisionLayers)
      .field("returnDamping", &C::returnDamping)
      .field("behindLayers", &C::behindLayers)
      .field("behindWidth", &C::behindWidth)
      .field("behindHeight", &C::behindHeight)
      .field("closeDistance", &C::closeDistance)
      .field("closeHeight", &C::closeHeight)
      .field("closeClearance", &C::closeClearance)
      .field("closeLookAhead", &C::closeLookAhead)
      .field("closeRiseDamping", &C::closeRiseDamping)
      .field("closeReturnDamping", &C::closeReturnDamping);
});
}  // namespace

}  // namespace vehicle
