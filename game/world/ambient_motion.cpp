/*
 * Moves and animates scenery, the menu camera rig and canvas dots through small components that do
 * not call one another. Each constructor picks the engine hook its component needs: the fixed
 * step, the update, the late update, or none for those that act on request. FakeShadow and
 * FollowPosition also publish themselves through a static instance, set in Awake and released in
 * OnDestroy. The followers check that their target is set and not destroyed before they read it.
 */
#include "game/world/ambient_motion.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

// --- MovingArrow ----------------------------------------------------------------------------

MovingArrow::MovingArrow() {
  setHooks(kFixed);
}

void MovingArrow::Start() {
  // A copy owned by this renderer, so that other objects sharing the material stay still.
  if (auto* r = gameObject().getComponent<engine::MeshRenderer>()) arrowScrollMaterial = r->material();
}

void MovingArrow::FixedUpdate() {
  if (!arrowScrollMaterial) return;
  // The offset comes from the absolute game time instead of being summed step by step, so no
  // rounding error builds up. At speed -3 it is -6 after two seconds.
  auto t = static_cast<float>(engine().time().time());
  offsetX = t * scrollSpeedX;
  offsetY = t * scrollSpeedY;
  arrowScrollMaterial->SetTextureOffset("_MainTex", {offsetX, offsetY});
}

// --- FakeShadow -----------------------------------------------------------------------------

FakeShadow::FakeShadow() {
  // The late hook lets the shadow read the target's position after the frame's ordinary updates
  // have moved it.
  setHooks(kLate);
}

void FakeShadow::Awake() {
  instance = this;
}

void FakeShadow::OnDestroy() {
  // Without the release, instance would go on pointing at a destroyed component.
  engine::releaseInstance(instance, this);
}

void FakeShadow::LateUpdate() {
  if (!Target || Target->destroyed()) return;
  engine::Vec3 p = Target->transform().position();
  // The height is the shadow's own, not the target's, so a target that bounces or climbs does not
  // lift it. std::clamp needs its lower bound first, hence the min and max, which let the two
  // limits be given in either order. With the default band, a shadow at -10 is brought to -10.563.
  float y = std::clamp(transform().position().y, std::min(groundMin, groundMax),
                       std::max(groundMin, groundMax));
  newPosition = {p.x, y, p.z};
  transform().setPosition(newPosition);
  // The -90 about x lays the shadow flat. Only the target's heading is taken over, so its pitch
  // and roll never tilt the shadow off the ground.
  transform().setEulerAngles({-90, 0, Target->transform().eulerAngles().y});
}

// --- FollowPosition -------------------------------------------------------------------------

FollowPosition::FollowPosition() {
  setHooks(kFixed);
}

void FollowPosition::Awake() {
  instance = this;
}

void FollowPosition::OnDestroy() {
  engine::releaseInstance(instance, this);
}

void FollowPosition::Start() {
  // Replaces whatever target the scene data held, so the glide begins toward the main-menu view;
  // going to another view means assigning Current_Target after this.
  Current_Target = Target_MainMenu;
}

void FollowPosition::FixedUpdate() {
  if (!Current_Target || Current_Target->destroyed()) return;
  engine::Vec3 pos = transform().position();
  engine::Vec3 to = Current_Target->transform().position();
  // k is the share of the remaining distance covered in this step, so the motion slows as it nears
  // the target. A smoothed frame time of 0.02 s gives 0.1, a tenth of the way. The upper clamp
  // matters from 0.2 s on, where a larger k would overshoot.
  float k = std::clamp(engine().time().smoothDeltaTime() * 5.0f, 0.0f, 1.0f);
  transform().setPosition(pos + (to - pos) * k);
}

// --- FollowRotation -------------------------------------------------------------------------

FollowRotation::FollowRotation() {
  setHooks(kUpdate);
}

void FollowRotation::Update() {
  if (Target && !Target->destroyed()) transform().setRotation(Target->transform().rotation());
}

// --- WindCloth ------------------------------------------------------------------------------

WindCloth::WindCloth() {
  setHooks(kUpdate);
}

void WindCloth::Update() {
  if (vehicle_Controller) applyFor(vehicle_Controller->speedKmh());
}

// Takes the speed as a number, so a wave can be set without a vehicle controller. The comparison
// is strict: exactly 40 km/h still gets the min values.
void WindCloth::applyFor(float speedKmh) {
  if (!WindCloth_Material) return;
  bool fast = speedKmh > kWindAboveKmh;
  WindCloth_Material->SetFloat("_WaveSpeed", fast ? maxSpeedOutputValue : minSpeedOutputValue);
  WindCloth_Material->SetFloat("_WaveHeight", fast ? maxHeightOutputValue : minHeightOutputValue);
}

// --- RandomTransform ------------------------------------------------------------------------

RandomTransform::RandomTransform() {
  setHooks(0);
}

void RandomTransform::SetRandom() {
  engine::Random& r = engine().random();
  for (engine::GameObject* o : selectedObjects) {
    // Empty entries are skipped before any number is drawn, so they do not use up the random
    // sequence.
    if (!o) continue;
    float sx = r.range(minScale.x, maxScale.x);
    float sy = r.range(minScale.y, maxScale.y);
    float sz = r.range(minScale.z, maxScale.z);
    // The three axes are drawn independently, so an object can come out stretched, not just larger
    // or smaller. The scale is local, while the rotation below is set in world space.
    o->transform().setLocalScale({sx, sy, sz});
    float ex = r.range(minRotation.x, maxRotation.x);
    float ey = r.range(minRotation.y, maxRotation.y);
    float ez = r.range(minRotation.z, maxRotation.z);
    o->transform().setEulerAngles({ex, ey, ez});
  }
}

// --- ParticleDrawer -------------------------------------------------------------------------

ParticleDrawer::ParticleDrawer() {
  setHooks(0);
}

void ParticleDrawer::OnDestroy() {
  // Only forgets the pointers; destroying the dots is the work of ClearParticles.
  particles.clear();
}

void ParticleDrawer::CreateParticle(engine::Vec2 screenPosition) {
  if (!canvasRect || !particleTemplate) {
    engine::log::warning("ParticleDrawer on " + gameObject().path() +
                         ": canvasRect or particleTemplate is not set");
    return;
  }
  engine::Rect area;
  float w = static_cast<float>(engine::Device::screenWidth());
  float h = static_cast<float>(engine::Device::screenHeight());
  // Without a screen rectangle the touch cannot be converted, so no dot is made.
  if (!engine::screenRectOf(canvasRect->gameObject(), w, h, &area)) return;
  const engine::Canvas* canvas = canvasRect->gameObject().getComponentInParent<engine::Canvas>();
  // Screen pixels per canvas unit; with no canvas above the rectangle, one pixel counts as one
  // unit.
  float f = canvas ? canvas->scaleFactor(w, h) : 1.0f;
  // The local point relative to the rectangle's pivot, in canvas units.
  engine::Vec2 pivot = canvasRect->pivot;
  // For example, a rectangle starting at x 100, 400 pixels wide with pivot 0.5, has its pivot at
  // 300; a touch at 500 with a scale factor of 2 lands 100 units right of it.
  engine::Vec2 local{(screenPosition.x - (area.x + area.w * pivot.x)) / f,
                     (screenPosition.y - (area.y + area.h * pivot.y)) / f};
  engine::GameObject* dot = canvasRect->gameObject().createChild(particleTemplate->name());
  // The dot is assembled by hand from the template's name, rectangle and image; other components
  // on the template are not carried over.
  auto* rt = dot->addComponent<engine::RectTransform>();
  if (const auto* trt = particleTemplate->getComponent<engine::RectTransform>()) {
    rt->sizeDelta = trt->sizeDelta;
    rt->pivot = trt->pivot;
  }
  // Both anchors sit at the parent's pivot because local is measured from that point; any other
  // anchor would shift the dot.
  rt->anchorMin = rt->anchorMax = pivot;
  rt->anchoredPosition = local;
  dot->transform().setLocalPosition({local.x, local.y, 0});
  // particleSize is a scale factor on the template's size, not a size in pixels.
  dot->transform().setLocalScale({particleSize, particleSize, 1});
  if (const auto* timg = particleTemplate->getComponent<engine::Image>()) {
    auto* img = dot->addComponent<engine::Image>();
    img->sprite = timg->sprite;
    // Otherwise the fresh dot under the pointer could catch the drag that is drawing the trail.
    img->raycastTarget = false;
    img->color = particleColor;
  }
  dot->setActive(true);
  // Each pointer press or drag event that gets this far adds one dot, and the list grows until
  // ClearParticles empties it.
  particles.push_back(dot);
}

void ParticleDrawer::ClearParticles() {
  // Dots already destroyed elsewhere are passed over, and emptying the list makes a repeated call
  // harmless.
  for (engine::GameObject* p : particles)
    if (p && !p->destroyed()) engine().destroy(p);
  particles.clear();
}

static engine::TypeRegistrar<MovingArrow> regMovingArrow("MovingArrow", [](auto& t) {
  t.field("arrowScrollMaterial", &MovingArrow::arrowScrollMaterial)
      .field("scrollSpeedX", &MovingArrow::scrollSpeedX)
      .field("scrollSpeedY", &MovingArrow::scrollSpeedY);
});
static engine::TypeRegistrar<FakeShadow> regFakeShadow("FakeShadow", [](auto& t) {
  t.field("Target", &FakeShadow::Target)
      .field("newPosition", &FakeShadow::newPosition)
      .field("groundMin", &FakeShadow::groundMin)
      .field("groundMax", &FakeShadow::groundMax);
});
static engine::TypeRegistrar<FollowPosition> regFollowPosition("FollowPosition", [](auto& t) {
  t.field("Target_Garage", &FollowPosition::Target_Garage)
      .field("Target_MainMenu", &FollowPosition::Target_MainMenu)
      .field("Current_Target", &FollowPosition::Current_Target);
});
static engine::TypeRegistrar<FollowRotation> regFollowRotation("FollowRotation", [](auto& t) {
  t.field("Target", &FollowRotation::Target);
});
static engine::TypeRegistrar<WindCloth> regWindCloth("WindCloth", [](auto& t) {
  t.field("WindCloth_Material", &WindCloth::WindCloth_Material)
      .field("vehicle_Controller", &WindCloth::vehicle_Controller)
      .field("minSpeedOutputValue", &WindCloth::minSpeedOutputValue)
      .field("maxSpeedOutputValue", &WindCloth::maxSpeedOutputValue)
      .field("minHeightOutputValue", &WindCloth::minHeightOutputValue)
      .field("maxHeightOutputValue", &WindCloth::maxHeightOutputValue);
});
static engine::TypeRegistrar<RandomTransform> regRandomTransform("RandomTransform", [](auto& t) {
  t.field("minScale", &RandomTransform::minScale)
      .field("maxScale", &RandomTransform::maxScale)
      .field("minRotation", &RandomTransform::minRotation)
      .field("maxRotation", &RandomTransform::maxRotation)
      .field("selectedObjects", &RandomTransform::selectedObjects)
      .op("SetRandom", &RandomTransform::SetRandom);
});
// Dots are created through the pointer handlers, which supply the screen position, so
// ClearParticles is the one operation registered.
static engine::TypeRegistrar<ParticleDrawer> regParticleDrawer("ParticleDrawer", [](auto& t) {
  t.field("particleTemplate", &ParticleDrawer::particleTemplate)
      .field("canvasRect", &ParticleDrawer::canvasRect)
      .field("particleSize", &ParticleDrawer::particleSize)
      .field("particleColor", &ParticleDrawer::particleColor)
      .op("ClearParticles", &ParticleDrawer::ClearParticles);
});
