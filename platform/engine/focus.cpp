/*
 * Decides which button holds the keyboard or gamepad focus and what a key does with it. Candidates
 * are gathered afresh on each query from the root canvases and filtered by a hit test at each
 * button's centre, so covers and hidden panels need no bookkeeping here. The navigator itself
 * keeps just the focused button with its life token, and the autofocus buttons seen at the last
 * refresh. When the focus is gone, refresh, move and press fall back on the same default choice.
 */
#include "platform/engine/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace engine {

namespace {

void collect(const GameObject& obj, std::vector<Button*>& out) {
  // Ends the walk for the whole subtree, not just for this object.
  if (!obj.activeSelf() || obj.destroyed()) return;
  if (Button* b = obj.getComponent<Button>()) out.push_back(b);
  for (auto& ch : obj.children()) collect(*ch, out);
}

// Every button under a shown canvas, in drawing order (canvases by sorting order, then
// depth first: later siblings and children over earlier ones).
std::vector<Button*> buttonsInDrawingOrder(Engine& engine) {
  std::vector<Canvas*> canvases = engine.findObjectsOfType<Canvas>(false);
  // A nested canvas is dropped because the walk from its outer canvas already collects its
  // buttons; kept, it would list them twice.
  std::erase_if(canvases, [](Canvas* c) {
    for (GameObject* o = c->gameObject().parent(); o; o = o->parent())
      if (o->getComponent<Canvas>()) return true;
    return false;
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Button*> out;
  for (Canvas* c : canvases) collect(c->gameObject(), out);
  return out;
}

bool centreOf(const Button& b, float w, float h, Vec2* c) {
  Rect r;
  // Written as !(x > 0) so that a NaN size is refused too. *c is set only on success.
  if (!screenRectOf(b.gameObject(), w, h, &r) || !(r.w > 0) || !(r.h > 0)) return false;
  *c = {r.x + r.w / 2, r.y + r.h / 2};
  return true;
}

// From {Back, Play, Shop} it picks Shop if that is flagged submit, else Play. A back button is the
// last resort, so the result is null only for an empty list.
Button* defaultButton(const std::vector<Button*>& all) {
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->submit) return *it;  // the top-most main action
  for (Button* b : all)
    if (!b->back) return b;
  return all.empty() ? nullptr : all.front();
}

}  // namespace

bool canTakeFocus(Engine& engine, const Button& b, float screenW, float screenH) {
  return b.navigable && reachable(engine, b, screenW, screenH);
}

bool reachable(Engine& engine, const Button& b, float screenW, float screenH) {
  if (b.destroyed() || !b.enabled() || !b.interactable) return false;
  if (!b.gameObject().activeInHierarchy()) return false;
  Vec2 c;
  if (!centreOf(b, screenW, screenH, &c)) return false;
  // Compares by identity: a button whose centre lies under another one is out, even if its edges
  // stick out.
  return hitTestButton(engine, c, screenW, screenH) == &b;
}

std::vector<Button*> focusableButtons(Engine& engine, float screenW, float screenH) {
  std::vector<Button*> all = buttonsInDrawingOrder(engine);
  std::erase_if(all, [&](Button* b) { return !canTakeFocus(engine, *b, screenW, screenH); });
  return all;
}

Button* submitButton(Engine& engine, float screenW, float screenH) {
  std::vector<Button*> all = buttonsInDrawingOrder(engine);
  // Walks from the end, since the last drawn lies on top. The flag is tested first, which spares
  // the other buttons a hit test.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->submit && canTakeFocus(engine, **it, screenW, screenH)) return *it;
  return nullptr;
}

Button* backButton(Engine& engine, float screenW, float screenH) {
  std::vector<Button*> all = buttonsInDrawingOrder(engine);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->back && canTakeFocus(engine, **it, screenW, screenH)) return *it;
  return nullptr;
}

Button* FocusNavigator::focused() const {
  // The token is tested before the raw pointer is handed out, as button_ may outlive its object.
  if (!button_ || alive_.expired()) return nullptr;
  return button_;
}

void FocusNavigator::setFocus(Button* b) {
  // Pointer and token must change together. Whether the button can take the focus is not tested
  // here; the next refresh does that.
  button_ = b;
  alive_ = b ? b->lifeToken() : std::weak_ptr<void>{};
}

void FocusNavigator::clear() { setFocus(nullptr); }

std::string FocusNavigator::focusedPath() const {
  Button* b = focused();
  return b ? b->gameObject().path() : std::string();
}

void FocusNavigator::refresh(Engine& engine, float w, float h, bool keepSomething) {
  std::vector<const Button*> nowAuto;
  Button* arrived = nullptr;
  for (Button* a : engine.findObjectsOfType<Button>(false)) {
    if (!a->autofocus || !canTakeFocus(engine, *a, w, h)) continue;
    nowAuto.push_back(a);
    // Only a button absent at the last refresh counts as arriving. Otherwise one that stays in
    // reach would pull the focus back at each refresh.
    if (!arrived && std::find(reachableAuto_.begin(), reachableAuto_.end(), a) == reachableAuto_.end())
      arrived = a;
  }
  // Replaced even without keepSomething, so a button that came into reach meanwhile is not taken
  // for a new arrival later.
  reachableAuto_ = std::move(nowAuto);
  if (arrived && keepSomething) {
    setFocus(arrived);
    return;
  }
  Button* b = focused();
  if (b && canTakeFocus(engine, *b, w, h)) return;
  clear();
  if (keepSomething) setFocus(defaultButton(focusableButtons(engine, w, h)));
}

bool FocusNavigator::move(Engine& engine, FocusMove dir, float w, float h) {
  std::vector<Button*> all = focusableButtons(engine, w, h);
  if (all.empty()) {
    clear();
    return false;
  }
  Button* cur = focused();
  Vec2 from;
  // With no usable starting point the key press is spent on focusing the default button.
  if (!cur || std::find(all.begin(), all.end(), cur) == all.end() || !centreOf(*cur, w, h, &from)) {
    setFocus(defaultButton(all));
    return true;
  }
  // A focused slider (a slider whose object also carries a Button, so that it can take the
  // focus) takes left and right itself: one step of its value, a tenth of its range unless it
  // holds whole numbers.
  if (dir == FocusMove::Left || dir == FocusMove::Right) {
    if (Slider* s = cur->gameObject().getComponent<Slider>(); s && s->enabled() && s->interactable) {
      // A range of 0 to 50 gives steps of 5. A disabled slider is passed over, and left and right
      // then move the focus as usual.
      float step = s->wholeNumbers() ? 1.0f : (s->maxValue() - s->minValue()) / 10.0f;
      s->setValue(s->value() + (dir == FocusMove::Right ? step : -step));
      return true;
    }
  }
  Vec2 d{0, 0};
  switch (dir) {
    case FocusMove::Up:
      d = {0, 1};  // screen points have y up
      break;
    case FocusMove::Down:
      d = {0, -1};
      break;
    case FocusMove::Left:
      d = {-1, 0};
      break;
    case FocusMove::Right:
      d = {1, 0};
      break;
  }
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::infinity();
  for (Button* b : all) {
    if (b == cur) continue;
    Vec2 c;
    if (!centreOf(*b, w, h, &c)) continue;
    float dx = c.x - from.x, dy = c.y - from.y;
    float along = dx * d.x + dy * d.y;
    // The half pixel keeps buttons in the same row or column, apart from rounding, from counting
    // as ahead.
    if (along <= 0.5f) continue;
    float across = std::fabs(dx * d.y - dy * d.x);
    // Going right from (100, 100), a button at (200, 130) scores 100 + 2 * 30 = 160 and one at
    // (150, 180) scores 50 + 2 * 80 = 210, so the first wins. On a tie the earlier in drawing
    // order stays.
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = b;
    }
  }
  if (best) setFocus(best);
  return true;
}

bool FocusNavigator::press(Engine& engine, float w, float h) {
  Button* cur = focused();
  // Reach is tested again here, since a panel may have covered the button after the last refresh.
  if (!cur || !canTakeFocus(engine, *cur, w, h)) {
    clear();
    setFocus(defaultButton(focusableButtons(engine, w, h)));
    return false;
  }
  return cur->click();
}

// Does not test for covering; a caller that needs it must ask reachable() as well.
Button* buttonBoundTo(Engine& engine, const std::string& op) {
  Button* found = nullptr;
  engine.forEachOfType<Button>([&](Button* b) {
    if (!b->enabled() || !b->interactable || !b->gameObject().activeInHierarchy()) return true;
    for (const Binding& bind : b->onClick)
      if (bind.op == op) found = b;
    return !found;
  });
  return found;
}

bool FocusNavigator::back(Engine& engine, float w, float h) {
  Button* b = backButton(engine, w, h);
  // Only a reachable one: the pause button stays shown under the pause menu's cover.
  for (const char* op : {"Pause", "Resume"}) {
    if (b) break;
    b = buttonBoundTo(engine, op);
    // A covered Pause button is dropped here so that the loop goes on to Resume. Testing
    // reachable() rather than canTakeFocus() lets a button that is not navigable through.
    if (b && !reachable(engine, *b, w, h)) b = nullptr;
  }
  return b && b->click();
}

}  // namespace engine
