/*
 * Builds tweens from a getter and a setter over one property, hands them to the engine's tween
 * manager with the end value and duration, and links the result to a life token and an object id.
 * The shortcuts for objects, UI and cameras capture raw pointers, which are valid only while the
 * target lives, so a new shortcut must go through the same linking step.
 */
#include "platform/engine/tweens.h"

#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace engine::tw {

namespace {
// Prefers the object's own engine and falls back to the current one. One of the two must exist,
// since the result is dereferenced.
tween::TweenManager& mgr(GameObject& o) {
  Engine* e = o.engine() ? o.engine() : Engine::current();
  return e->tweens();
}
tween::Tween linked(GameObject& o, tween::Tween t) {
  return t.link(o.lifeToken(), o.id());
}
// Callables handed in by a component usually capture it, so they must end with the component
// itself (not only with its object); the object id still ends them with their scene.
tween::Tween linked(Component& c, tween::Tween t) {
  return t.link(c.lifeToken(), c.gameObject().id());
}
}  // namespace

// The setter writes the world position at every update, so a parent that moves meanwhile does not
// shift the end point.
tween::Tween move(GameObject& obj, Vec3 end, float duration) {
  GameObject* o = &obj;
  return linked(obj, mgr(obj).to([o] { return o->transform().position(); },
                                 [o](Vec3 v) { o->transform().setPosition(v); }, end, duration));
}

// The end is in the parent's space, so the object travels along with a parent that moves during
// the tween.
tween::Tween localMove(GameObject& obj, Vec3 end, float duration) {
  GameObject* o = &obj;
  return linked(obj,
                mgr(obj).to([o] { return o->transform().localPosition(); },
                            [o](Vec3 v) { o->transform().setLocalPosition(v); }, end, duration));
}

// Because the end is an orientation and not an angle, an end 270 degrees away is reached by
// turning 90 degrees the other way. Full spins cannot be expressed here.
tween::Tween rotate(GameObject& obj, Quat end, float duration) {
  GameObject* o = &obj;
  return linked(obj, mgr(obj).to([o] { return o->transform().rotation(); },
                                 [o](Quat q) { o->transform().setRotation(q); }, end, duration));
}

tween::Tween localRotate(GameObject& obj, Quat end, float duration) {
  GameObject* o = &obj;
  return linked(obj,
                mgr(obj).to([o] { return o->transform().localRotation(); },
                            [o](Quat q) { o->transform().setLocalRotation(q); }, end, duration));
}

tween::Tween scale(GameObject& obj, Vec3 end, float duration) {
  GameObject* o = &obj;
  return linked(obj, mgr(obj).to([o] { return o->transform().localScale(); },
                                 [o](Vec3 v) { o->transform().setLocalScale(v); }, end, duration));
}

// Writes alpha alone, so a tint set on the other channels meanwhile survives. An image faded to 0
// also stops counting as a target in the button hit test, which asks for alpha above 0.
tween::Tween fade(Image& image, float end, float duration) {
  Image* i = &image;
  return linked(image.gameObject(), mgr(image.gameObject())
                                        .to([i] { return i->color.a; },
                                            [i](float a) { i->color.a = a; }, end, duration));
}

// Goes through setFillAmount, so a value that overshoots, such as 1.1, is stored as 1.
tween::Tween fillAmount(Image& image, float end, float duration) {
  Image* i = &image;
  return linked(image.gameObject(), mgr(image.gameObject())
                                        .to([i] { return i->fillAmount(); },
                                            [i](float f) { i->setFillAmount(f); }, end, duration));
}

tween::Tween anchorPos(RectTransform& rect, Vec2 end, float duration) {
  RectTransform* r = &rect;
  GameObject& o = rect.gameObject();
  // Two floats tweened together keep the library's value types small.
  Vec3 end3{end.x, end.y, 0};
  // Both coordinates are written at every update, so a second writer on just one axis would be
  // overwritten. The z part stays 0 and is dropped by the setter.
  return linked(o, mgr(o).to(
                       [r] {
                         return Vec3{r->anchoredPosition.x, r->anchoredPosition.y, 0};
                       },
                       [r](Vec3 v) {
                         r->anchoredPosition = {v.x, v.y};
                       },
                       end3, duration));
}

tween::Tween fieldOfView(Camera& cam, float end, float duration) {
  Camera* c = &cam;
  return linked(cam.gameObject(), mgr(cam.gameObject())
                                      .to([c] { return c->fieldOfView; },
                                          [c](float f) { c->fieldOfView = f; }, end, duration));
}

tween::Tween value(Component& owner, std::function<float()> get, std::function<void(float)> set,
                   float end, float duration) {
  // The object serves to find the engine, while the lifetime comes from the component, whose state
  // the callables may use.
  return linked(owner, mgr(owner.gameObject()).to(std::move(get), std::move(set), end, duration));
}

tween::Tween delayedCall(Component& owner, float seconds, std::function<void()> fn) {
  // The final true selects real time, so the call still comes while the time scale is 0.
  return linked(owner, mgr(owner.gameObject()).delayedCall(seconds, std::move(fn), true));
}

tween::Sequence sequence(GameObject& owner) {
  // Linked directly because linked() would hand back a plain Tween, and callers need the Sequence
  // to add steps.
  return mgr(owner).sequence().link(owner.lifeToken(), owner.id());
}

}  // namespace engine::tw
