/*
 * Turns the simulation's list of ads into engine objects and keeps the two in step. sync()
 * compares the list with shown_, drops what is gone, rebuilds what has moved or changed size,
 * refreshes full-screen ads in place and then restores the drawing order. debugger() hangs its own
 * screen under the same root, which root() makes on demand and which goes once neither ads nor
 * that screen need it. Raw object pointers are kept beside life tokens, because the engine can
 * destroy an object behind this class's back; the token has to be tested before the pointer is
 * followed.
 */
#include "platform/ads/ui_surface.h"

#include "platform/ads/mediation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace adsim {

using engine::Color;
using engine::GameObject;

SimulatedAdControl::SimulatedAdControl() {
  setHooks(0);
}

// Changes the simulation and not the UI: the ad's objects go when sync() next gets a list without
// that ad.
void SimulatedAdControl::Close() {
  Simulation::get().closeFullScreen();
}

void SimulatedAdControl::CloseDebugger() {
  MediationSdk::get().HideMediationDebugger();
}

// Buttons name their handler by string, so the names given here must equal the bind.op values set
// in makeFullScreen() and debugger().
static engine::TypeRegistrar<SimulatedAdControl> regControl("SimulatedAdControl", [](auto& t) {
  t.op("Close", &SimulatedAdControl::Close).op("CloseDebugger", &SimulatedAdControl::CloseDebugger);
});

// The switch has no default, so a compiler that checks enum switches can point at a format added
// later; the last return covers values outside the enum.
std::string adTitle(Format f) {
  switch (f) {
    case Format::Banner:
      return "SIMULATED AD";
    case Format::MRec:
      return "SIMULATED AD";
    case Format::Interstitial:
      return "SIMULATED INTERSTITIAL AD";
    case Format::Rewarded:
      return "SIMULATED REWARDED VIDEO";
    case Format::AppOpen:
      return "SIMULATED APP-OPEN AD";
  }
  return "SIMULATED AD";
}

std::string countdownText(const AdView& v) {
  if (v.format != Format::Rewarded) return "";
  if (v.rewardEarned) return "Reward earned";
  // Rounds up, so 4.2 seconds left reads "5 s". Taking off 1e-9 first keeps a float remainder such
  // as 5.0000000001 from reading 6.
  return "Reward in " + std::to_string(static_cast<long long>(std::ceil(v.secondsLeft - 1e-9))) +
         " s";
}

namespace {

// With anchors and pivot at (0, 0), x and y are the offset between the lower left corners of the
// parent and the box, and w and h are its full size.
engine::RectTransform* place(GameObject& o, float x, float y, float w, float h) {
  auto* r = o.getComponent<engine::RectTransform>();
  if (!r) r = o.addComponent<engine::RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {0, 0};
  r->pivot = {0, 0};
  r->anchoredPosition = {x, y};
  r->sizeDelta = {w, h};
  return r;
}

// A child laid out relative to its parent's box (fractions of its size).
GameObject* child(GameObject& parent, const std::string& name, float ax0, float ay0, float ax1,
                  float ay1) {
  GameObject* o = parent.createChild(name);
  o->setLayer(parent.layer());
  auto* r = o->addComponent<engine::RectTransform>();
  r->anchorMin = {ax0, ay0};
  r->anchorMax = {ax1, ay1};
  // With no size of its own added, the box is exactly the parent's fractions: anchors 0.15 to 0.85
  // give 70% of its width.
  r->sizeDelta = {0, 0};
  r->anchoredPosition = {0, 0};
  return o;
}

engine::Text* label(GameObject& o, const std::string& s, int size, Color c) {
  auto* t = o.addComponent<engine::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  // Network names and unit ids go in as they are, so markup characters in them must show as text.
  t->richText = false;
  return t;
}

engine::Image* fill(GameObject& o, Color c, const std::string& sprite = "") {
  auto* i = o.addComponent<engine::Image>();
  i->color = c;
  i->sprite = sprite;
  return i;
}

const Color kCard{0.97f, 0.95f, 0.86f, 1};
const Color kInk{0.12f, 0.12f, 0.16f, 1};
const Color kTag{1.0f, 0.78f, 0.1f, 1};

}  // namespace

UiSurface::~UiSurface() = default;

GameObject* UiSurface::root() {
  if (root_ && !rootAlive_.expired() && !root_->destroyed()) return root_;
  // These entries point at children of the former root, so none of them may outlive it.
  shown_.clear();
  root_ = engine_.createObject(kRootName);
  root_->setPersistent(true);
  root_->setLayer(5);
  auto* c = root_->addComponent<engine::Canvas>();
  c->sortingOrder = 1000;
  auto* r = root_->addComponent<engine::RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  rootAlive_ = root_->lifeToken();
  return root_;
}

GameObject* UiSurface::makeBanner(const AdView& v) {
  GameObject* o = root()->createChild(std::string(formatKey(v.format)) + "_" + std::to_string(v.id));
  o->setLayer(5);
  place(*o, v.x, v.y, v.w, v.h);
  fill(*o, kCard, "panel");
  o->addComponent<SimulatedAdControl>();
  bool big = v.format == Format::MRec;
  // Type follows the height but stays at 10 or more: a banner 60 high gets 14 (14.4 cut), one 30
  // high gets 10 instead of 7, and a medium rectangle 250 high gets 18.
  int font = static_cast<int>(std::max(10.0f, v.h * (big ? 0.075f : 0.24f)));
  GameObject* tag = child(*o, "AdTag", 0.0f, big ? 0.86f : 0.55f, big ? 0.22f : 0.16f, 1.0f);
  fill(*tag, kTag);
  label(*child(*tag, "Text", 0, 0, 1, 1), "AD", font, kInk);
  label(*child(*o, "Title", big ? 0.0f : 0.17f, big ? 0.6f : 0.45f, 1.0f, big ? 0.85f : 1.0f),
        adTitle(v.format), font, kInk);
  label(*child(*o, "Network", 0.02f, big ? 0.3f : 0.0f, 0.98f, big ? 0.55f : 0.45f),
        "from " + v.network + (big ? "\n(medium rectangle)" : ""), std::max(9, font * 3 / 4), kInk);
  return o;
}

GameObject* UiSurface::makeFullScreen(const AdView& v) {
  GameObject* o = root()->createChild("FullScreen");
  o->setLayer(5);
  auto* r = o->addComponent<engine::RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  fill(*o, Color{0.06f, 0.08f, 0.12f, 0.97f});  // swallows clicks meant for the game
  // The top input layer: the close button has Enter, Space, Esc and the pad wherever it is up.
  o->addComponent<engine::UiLayer>()->layer = "ad";
  // Type sizes follow the screen (laid out for 1080 pixels of height).
  const float k = std::max(0.3f, v.h / 1080.0f);
  // Scales a size designed for 1080 and never goes under 8: at a height of 540, px(44) is 22.
  auto px = [k](int size) { return std::max(8, static_cast<int>(std::lround(size * k))); };
  GameObject* card = child(*o, "Card", 0.15f, 0.18f, 0.85f, 0.82f);
  fill(*card, kCard, "panel");
  GameObject* tag = child(*card, "AdTag", 0.02f, 0.86f, 0.1f, 0.97f);
  fill(*tag, kTag);
  label(*child(*tag, "Text", 0, 0, 1, 1), "AD", px(40), kInk);
  // The title on one line of the card, also on a narrow (4:3) screen.
  const int titleSize = std::min(px(60), std::max(8, static_cast<int>(v.w / 1800.0f * 60)));
  label(*child(*card, "Title", 0.1f, 0.7f, 0.9f, 0.85f), adTitle(v.format), titleSize, kInk);
  label(*child(*card, "Network", 0.0f, 0.56f, 1.0f, 0.68f),
        "A simulated ad from " + v.network + ". Nothing was downloaded.", px(30), kInk);
  label(*child(*card, "Unit", 0.0f, 0.47f, 1.0f, 0.55f), "ad unit " + v.unit, px(24),
        Color{0.35f, 0.35f, 0.4f, 1});
  GameObject* screen = child(*card, "Video", 0.3f, 0.1f, 0.7f, 0.42f);
  fill(*screen, Color{0.15f, 0.2f, 0.3f, 1});
  label(*child(*screen, "Countdown", 0, 0, 1, 1), countdownText(v), px(44), Color{1, 1, 1, 1});
  GameObject* close = child(*o, "CloseButton", 0.8f, 0.88f, 0.98f, 0.97f);
  fill(*close, Color{0.85f, 0.2f, 0.2f, 1}, "button");
  auto* b = close->addComponent<engine::Button>();
  b->back = true;
  auto* ctl = close->addComponent<SimulatedAdControl>();
  engine::Binding bind;
  bind.target = ctl;
  bind.op = "Close";
  bind.targetAlive = ctl->lifeToken();
  b->onClick.push_back(bind);
  // Left empty here, because updateFullScreen() below writes both the words and their size.
  label(*child(*close, "Text", 0, 0, 1, 1), "", px(28), Color{1, 1, 1, 1});
  // Must be set before updateFullScreen(), which multiplies the close label's size by it.
  fontScale_ = k;
  updateFullScreen(*o, v);
  return o;
}

// Finds the texts by the child names given in makeFullScreen(). A path that finds nothing is
// skipped silently, so renaming a child there stops its refresh without an error.
void UiSurface::updateFullScreen(GameObject& o, const AdView& v) {
  if (GameObject* t = o.findDescendant("Card/Video/Countdown"))
    if (auto* text = t->getComponent<engine::Text>()) text->text = countdownText(v);
  if (GameObject* t = o.findDescendant("CloseButton/Text")) {
    if (auto* text = t->getComponent<engine::Text>()) {
      text->text = v.format == Format::Rewarded && !v.rewardEarned ? "CLOSE (NO REWARD)"
                                                                   : "CLOSE X";
      // The longer wording gets the smaller type: at a scale of 0.5 it is 12, against 16 for
      // "CLOSE X".
      int size = v.format == Format::Rewarded && !v.rewardEarned ? 24 : 32;
      text->fontSize = std::max(8, static_cast<int>(std::lround(size * fontScale_)));
    }
  }
}

void UiSurface::sync(const std::vector<AdView>& views) {
  std::map<int, bool> wanted;
  for (const auto& v : views) wanted[v.id] = true;
  for (auto it = shown_.begin(); it != shown_.end();) {
    // An entry whose object has already died is only forgotten; a living one whose ad left the
    // list is destroyed first.
    if (!wanted.count(it->first) || it->second.alive.expired()) {
      if (!it->second.alive.expired()) engine_.destroy(it->second.obj);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& v : views) {
    // The key holds just the rectangle. A resized screen therefore rebuilds a full-screen ad,
    // which also works out its type sizes again.
    std::string key = std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.w) +
                      "," + std::to_string(v.h);
    auto it = shown_.find(v.id);
    if (it != shown_.end() && it->second.key != key) {
      engine_.destroy(it->second.obj);
      shown_.erase(it);
      it = shown_.end();
    }
    // Reached both by new ads and by those just erased for a changed rectangle.
    if (it == shown_.end()) {
      GameObject* o = v.fullScreen ? makeFullScreen(v) : makeBanner(v);
      shown_[v.id] = {o, o->lifeToken(), key};
    } else if (v.fullScreen) {
      // The countdown and close label change while the ad is up; a banner that has not moved needs
      // no refresh.
      updateFullScreen(*it->second.obj, v);
    }
  }
  // Children draw in the order they were made: a banner asked for while a full-screen ad is up
  // would draw (and take clicks) over it. Full-screen ads, then the debugging screen, go last.
  for (const auto& v : views)
    if (auto it = shown_.find(v.id); v.fullScreen && it != shown_.end() && !it->second.alive.expired())
      it->second.obj->setAsLastSibling();
  if (debugger_ && !debuggerAlive_.expired()) debugger_->setAsLastSibling();
  // root() makes a fresh root when the next ad or debugging screen comes.
  if (views.empty() && !debugger_ && root_ && !rootAlive_.expired() && !root_->destroyed()) {
    engine_.destroy(root_);
    root_ = nullptr;
    shown_.clear();
  }
}

}  // namespace adsim

namespace adsim {

// A screen already up is destroyed and built again, so repeated calls replace the lines and never
// stack two screens.
void UiSurface::debugger(bool shown, const std::vector<std::string>& lines) {
  if (debugger_ && (debuggerAlive_.expired() || debugger_->destroyed())) debugger_ = nullptr;
  if (debugger_) {
    engine_.destroy(debugger_);
    debugger_ = nullptr;
  }
  if (!shown) {
    // The root is shared, so it may go only when no ad still hangs under it.
    if (shown_.empty() && root_ && !rootAlive_.expired() && !root_->destroyed()) {
      engine_.destroy(root_);
      root_ = nullptr;
    }
    return;
  }
  debugger_ = root()->createChild("Debugger");
  debugger_->setLayer(5);
  debuggerAlive_ = debugger_->lifeToken();
  debugger_->addComponent<engine::UiLayer>()->layer = "ad";
  auto* r = debugger_->addComponent<engine::RectTransform>();
  // The whole screen, as the real debugging screen takes it: nothing of the game under it can
  // be reached or shows through.
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  fill(*debugger_, Color{0.1f, 0.12f, 0.16f, 0.97f});
  std::string text = "SIMULATED ADS - DEBUGGING SCREEN\n\n";
  for (const auto& l : lines) text += l + "\n";
  auto* t = label(*child(*debugger_, "Lines", 0.03f, 0.05f, 0.97f, 0.85f), text, 26,
                  Color{0.9f, 0.95f, 1, 1});
  t->alignment = 0;
  GameObject* close = child(*debugger_, "CloseButton", 0.8f, 0.88f, 0.98f, 0.98f);
  fill(*close, Color{0.85f, 0.2f, 0.2f, 1}, "button");
  auto* b = close->addComponent<engine::Button>();
  b->back = true;
  auto* ctl = close->addComponent<SimulatedAdControl>();
  engine::Binding bind;
  bind.target = ctl;
  bind.op = "CloseDebugger";
  bind.targetAlive = ctl->lifeToken();
  b->onClick.push_back(bind);
  label(*child(*close, "Text", 0, 0, 1, 1), "CLOSE X", 28, Color{1, 1, 1, 1});
}

}  // namespace adsim
