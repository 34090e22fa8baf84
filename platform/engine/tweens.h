// Tween shortcuts on scene objects and UI: each tween is linked to the object it moves, so it
// ends quietly when the object is destroyed and ends with its scene.
#pragma once

#include <functional>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"

namespace engine {

class Camera;
class Image;
class RectTransform;

namespace tw {

tween::Tween move(GameObject& obj, Vec3 worldEnd, float duration);
tween::Tween localMove(GameObject& obj, Vec3 localEnd, float duration);
// World rotation, the shortest way.
tween::Tween rotate(GameObject& obj, Quat worldEnd, float duration);
tween::Tween localRotate(GameObject& obj, Quat localEnd, float duration);
tween::Tween scale(GameObject& obj, Vec3 localEnd, float duration);
tween::Tween fade(Image& image, float alphaEnd, float duration);
tween::Tween fillAmount(Image& image, float end, float duration);
tween::Tween anchorPos(RectTransform& rect, Vec2 end, float duration);
tween::Tween fieldOfView(Camera& cam, float end, float duration);
// Any float through a getter and a setter; ends when `owner` is destroyed or its scene ends.
tween::Tween value(Component& owner, std::function<float()> get, std::function<void(float)> set,
                   float end, float duration);
// A delayed call on real time (ignores the time scale); ends when `owner` is destroyed or its
// scene ends.
tween::Tween delayedCall(Component& owner, float seconds, std::function<void()> fn);
// A sequence linked to `owner`'s object.
tween::Sequence sequence(GameObject& owner);

}  // namespace tw
}  // namespace engine
