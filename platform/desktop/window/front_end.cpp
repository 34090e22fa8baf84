#include "platform/desktop/window/front_end.h"

#include "platform/text/font_files.h"
#include "platform/text/text_layout.h"
#include "platform/engine/app_focus.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <istream>
#include <thread>

#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/focus.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/session.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

using engine::Rect;
using engine::Vec2;
using Clock = std::chrono::steady_clock;

namespace {

std::optional<Key> keyFromScancode(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_W:
      return Key::W;
    case SDL_SCANCODE_A:
      return Key::A;
    case SDL_SCANCODE_S:
      return Key::S;
    case SDL_SCANCODE_D:
      return Key::D;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_H:
      return Key::H;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_F11:
      return Key::F11;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_M:
      return Key::M;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return Key::Alt;
    default:
      return std::nullopt;
  }
}

std::optional<PadButton> padButtonFrom(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::North;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      return std::nullopt;
  }
}

vehicle::VehicleController* playerVehicle(engine::Engine& engine) {
  engine::GameObject* o = minimapSubject(engine);
  return o ? o->getComponent<vehicle::VehicleController>() : nullptr;
}

}  // namespace

Vec2 toScreenPoint(float x, float y, float pixelScale, int drawableHeight) {
  return {x * pixelScale, static_cast<float>(drawableHeight) - y * pixelScale};
}

FrontEnd::FrontEnd(engine::Engine& engine, Window& window, FrontEndOptions options)
    : engine_(engine), window_(window), options_(std::move(options)) {}

FrontEnd::~FrontEnd() {
  for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
  if (!pads_.empty() || SDL_WasInit(SDL_INIT_GAMECONTROLLER))
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool FrontEnd::init(std::string* error) {
  if (!scene_.init(error)) return false;
  // The player's graphics setting, before the first frame (the settings screen changes it).
  const char* gl = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = gl ? gl : "";
  const bool software = renderer.find("llvmpipe") != std::string::npos ||
                        renderer.find("softpipe") != std::string::npos ||
                        renderer.find("SwiftShader") != std::string::npos;
  engine::applyGraphicsLevel(engine_.quality(), engine::PreferenceStore::GetInt(
                                                    engine::kGraphicsQualityPref, software ? 1 : 2));
  // The same file the headless layout report measures with (uitext::uiFontFile).
  uitext::FontSearch uiFont = uitext::findFontFile(*uitext::fontFileFor("ui"));
  if (uiFont.path.empty()) {
    if (error) *error = uiFont.error();
    return false;
  }
  engine::log::info("UI font: " + uiFont.path);
  if (!ui_.init(uiFont.path, error)) return false;
  // The rounded face of titles and buttons; without it they are drawn in the body font.
  uitext::FontSearch display = uitext::findFontFile(*uitext::fontFileFor("display"));
  std::string displayError;
  if (display.path.empty())
    engine::log::warning("UI: " + display.error() + "; titles and buttons use the body font");
  else if (!ui_.initDisplayFont(display.path, &displayError))
    engine::log::warning("UI: " + displayError);
  // Sound opens once the first frame is drawn (see advanceVisuals): the window shows sooner.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    // Pads already plugged in arrive as "added" events too.
    SDL_GameControllerEventState(SDL_ENABLE);
  } else {
    engine::log::info(std::string("input: no game controllers (") + SDL_GetError() + ")");
  }
  notice_ = options_.notice;
  if (!notice_.empty()) {
    noticeUntil_ = engine_.time().realtimeSinceStartup() + options_.noticeSeconds;
    engine::log::warning("shown to the player: " + notice_);
  }
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  engine::Device::setNativeScreen(w, h, window_.dpi());
  return true;
}

// --- Scene hooks ------------------------------------------------------------------------

bool FrontEnd::drivingControlsShown() const {
  if (!playerVehicle(engine_)) return false;
  // An ad, a pop-up (the tutorial) or a panel (pause, clear, a loading cover) over the HUD has
  // the keys, the pad and the pointer: nothing drives under it.
  if (engine::topInputLayer(engine_) != engine::InputLayer::Hud) return false;
  // Pause pulls the far plane in to 1 behind its menu: no world, no driving.
  engine::Camera* cam = engine::Camera::main();
  if (!cam || cam->farClipPlane <= 1.5f) return false;
  engine::Component* lm = engine_.findComponentByTypeName("LevelManager", false);
  if (!lm || !lm->type()) return true;
  // The level hides the whole driving canvas (arrival, clear, fail) or only its buttons (while
  // passengers board); either takes the on-screen controls away.
  for (const char* name : {"DrivingCanvas", "ControllerButtons"}) {
    const engine::FieldInfo* f = lm->type()->field(name);
    if (!f) continue;
    engine::FieldTarget t = f->target(lm, -1);
    if (!t.object || !t.object->activeInHierarchy()) return false;
  }
  return true;
}

bool FrontEnd::horn() {
  engine::Component* c = engine_.findComponentByTypeName("HornSound", false);
  if (!c || !c->isActiveAndEnabled()) return false;
  std::string err;
  if (!engine::callOp(*c, "PlayHorn", engine::OpArg{}, &err)) {
    engine::log::warning("input: horn: " + err);
    return false;
  }
  return true;
}

bool FrontEnd::pause() {
  // The reachable one of resume and pause: the pause menu covers the HUD's pause button, so
  // Esc (Start) resumes there and pauses during play.
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (const char* op : {"Resume", "Pause"}) {
    for (engine::Button* b : engine_.findObjectsOfType<engine::Button>(false)) {
      bool bound = false;
      for (const engine::Binding& bind : b->onClick) bound = bound || bind.op == op;
      if (bound && engine::reachable(engine_, *b, fw, fh)) return b->click();
    }
  }
  return false;
}

bool FrontEnd::pressSubmit() {
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  engine::Button* s = engine::submitButton(engine_, fw, fh);
  if (!s) return false;
  engine::Button* chosen = chosenAlive_.expired() ? nullptr : chosen_;
  if (chosen && chosen != s && focus_.focused() == chosen &&
      engine::canTakeFocus(engine_, *chosen, fw, fh))
    return false;  // the player picked another button: Enter presses that one
  return s->click();
}

bool FrontEnd::onScreenControlsShown() const {
  return touchControls_ && drivingControlsShown();
}

void FrontEnd::hideOnScreenControls() {
  if (!touchControls_) return;
  touchControls_ = false;
  controls_.releaseAll();
  std::erase_if(pointers_, [](const auto& kv) { return kv.second.controls; });
}

void FrontEnd::fire(Action a) {
  switch (a) {
    case Action::Horn:
      horn();
      break;
    case Action::Pause:
      pause();
      break;
    case Action::ToggleFullscreen:
      window_.toggleFullscreen();
      break;
    case Action::MinimapZoom:
      minimap_.stepZoom();
      break;
    case Action::DemoDrive:
      if (options_.demoDriver) demo_ = !demo_;
      break;
    case Action::None:
      break;
  }
}

// --- Menu navigation --------------------------------------------------------------------

bool FrontEnd::navigate(NavAction a) {
  if (a == NavAction::None) return false;
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  keyNavigation_ = true;
  focus_.refresh(engine_, fw, fh, true);
  auto moveTo = [&](engine::FocusMove m) {
    bool moved = focus_.move(engine_, m, fw, fh);
    chosen_ = focus_.focused();
    chosenAlive_ = chosen_ ? chosen_->lifeToken() : std::weak_ptr<void>{};
    return moved;
  };
  switch (a) {
    case NavAction::Up:
      return moveTo(engine::FocusMove::Up);
    case NavAction::Down:
      return moveTo(engine::FocusMove::Down);
    case NavAction::Left:
      return moveTo(engine::FocusMove::Left);
    case NavAction::Right:
      return moveTo(engine::FocusMove::Right);
    case NavAction::Press:
      return pressSubmit() || focus_.press(engine_, fw, fh);
    case NavAction::Back:
      // A screen without a back button falls back to pause and resume (see focus.h).
      return focus_.back(engine_, fw, fh);
    case NavAction::None:
      break;
  }
  return false;
}

const engine::Button* FrontEnd::focusedButton() {
  // No ring while driving: the keys drive then.
  if (!keyNavigation_ || drivingControlsShown()) return nullptr;
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  focus_.refresh(engine_, fw, fh, true);
  // A main action that comes up (the offer, the clear screen's NEXT) takes the ring, unless the
  // player has moved it onto a button of their choice.
  engine::Button* chosen = chosenAlive_.expired() ? nullptr : chosen_;
  if (engine::Button* s = engine::submitButton(engine_, fw, fh);
      s && focus_.focused() != s && (!chosen || focus_.focused() != chosen))
    focus_.setFocus(s);
  return focus_.focused();
}

// --- Input ------------------------------------------------------------------------------

void FrontEnd::openController(int index) {
  if (!SDL_IsGameController(index)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  for (SDL_GameController* p : pads_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) return;
  if (SDL_GameController* p = SDL_GameControllerOpen(index)) {
    pads_.push_back(p);
    const char* name = SDL_GameControllerName(p);
    engine::log::info(std::string("input: game controller connected: ") + (name ? name : "?"));
  }
}

GamepadState FrontEnd::readGamepads() const {
  GamepadState s;
  for (SDL_GameController* p : pads_) {
    if (!SDL_GameControllerGetAttached(p)) continue;
    s.connected = true;
    float x = axisFromRaw(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX));
    float lt = axisFromRaw(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    float rt = axisFromRaw(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // Several pads: the one pushed furthest speaks.
    if (std::fabs(x) > std::fabs(s.leftX)) s.leftX = x;
    s.leftTrigger = std::max(s.leftTrigger, lt);
    s.rightTrigger = std::max(s.rightTrigger, rt);
    s.handbrake = s.handbrake || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_A);
  }
  return s;
}

void FrontEnd::pointerDown(int id, Vec2 p) {
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (noticeShown() && noticeBox(w, h).rect.contains(p)) {
    noticeUntil_ = 0;
    return;
  }
  // The mouse or a finger takes over from the keys: no focus ring until the next key.
  keyNavigation_ = false;
  engine::Device::setInputInUse(engine::Device::Input::Touch);
  Pointer ptr;
  // A tap on the map steps its zoom (as M and pad Y do).
  if (drivingControlsShown() && minimapArea(w, h).contains(p) &&
      !engine::hitTestButton(engine_, p, fw, fh)) {
    minimap_.stepZoom();
    return;
  }
  // A press on the world (no button under it) while driving brings the on-screen controls.
  if (!touchControls_ && drivingControlsShown() && !engine::hitTestButton(engine_, p, fw, fh))
    touchControls_ = true;
  if (onScreenControlsShown() &&
      controls_.pointerDown(id, p, fw, fh, vehicle::VehicleController::controlMode)) {
    ptr.controls = true;
    pointers_[id] = ptr;
    return;
  }
  engine::Button* hit = engine::hitTestButton(engine_, p, fw, fh);
  // A slider's own button is there for the keys and the pad; the pointer drags the slider.
  if (hit && hit->gameObject().getComponent<engine::Slider>()) hit = nullptr;
  if (engine::Button* b = hit) {
    ptr.button = b;
    ptr.alive = b->gameObject().lifeToken();
    pointers_[id] = ptr;
    return;
  }
  Rect r;
  if (engine::Slider* s = hitTestSlider(engine_, p, fw, fh, &r)) {
    ptr.slider = s;
    ptr.sliderRect = r;
    ptr.alive = s->gameObject().lifeToken();
    pointers_[id] = ptr;
    pointerMove(id, p);
    return;
  }
  engine::Component* owner = nullptr;
  if (engine::PointerReceiver* rc = engine::hitTestPointerReceiver(engine_, p, fw, fh, &owner)) {
    ptr.receiver = rc;
    ptr.alive = owner->lifeToken();
    pointers_[id] = ptr;
    rc->OnPointerDown(p);
  }
}

void FrontEnd::pointerMove(int id, Vec2 p) {
  if (id == -1) {
    // The mouse (not a finger) points at something: that button is drawn lit.
    mouseAt_ = p;
    mouseSeen_ = true;
  }
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer& ptr = it->second;
  if (ptr.controls) {
    controls_.pointerMove(id, p);
  } else if (ptr.receiver && !ptr.alive.expired()) {
    ptr.receiver->OnDrag(p);
  } else if (ptr.slider && !ptr.alive.expired() && ptr.sliderRect.w > 0) {
    float t = engine::clamp01((p.x - ptr.sliderRect.x) / ptr.sliderRect.w);
    ptr.slider->setValue(engine::lerpf(ptr.slider->minValue(), ptr.slider->maxValue(), t));
  }
}

void FrontEnd::pointerUp(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer ptr = it->second;
  pointers_.erase(it);
  if (ptr.controls) {
    controls_.pointerUp(id);
    return;
  }
  if (ptr.button && !ptr.alive.expired()) {
    // A click lands when the pointer lets go over the button it pressed.
    int w = 0, h = 0;
    window_.drawableSize(&w, &h);
    if (engine::hitTestButton(engine_, p, static_cast<float>(w), static_cast<float>(h)) ==
        ptr.button)
      ptr.button->click();
  }
}

bool FrontEnd::handleEvent(const SDL_Event& e) {
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  float scale = window_.pixelScale();
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      window_.handleEvent(e);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.clear();
      // The player came back to the game (app-open ads listen for this); the focus the window
      // gets when it first opens is not a return.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLostOnce_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && focusLostOnce_)
        engine::AppFocus::gained();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.keysym.scancode == SDL_SCANCODE_F8) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) fire(Action::DemoDrive);
        break;
      }
      auto k = keyFromScancode(e.key.keysym.scancode);
      if (!k) break;
      bool down = e.type == SDL_KEYDOWN;
      if (down) engine::Device::setInputInUse(engine::Device::Input::Keyboard);
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (down && !e.key.repeat) {
        Action act = actionForKey(*k, alt);
        bool driving = drivingControlsShown();
        if (act != Action::ToggleFullscreen) hideOnScreenControls();  // the keys take over
        // Driving keeps its keys (Enter still presses the main action: the tutorial's close
        // button); every other screen navigates (fullscreen works on both).
        if (act == Action::ToggleFullscreen)
          fire(act);
        else if (driving && *k == Key::Enter && !alt && pressSubmit())
          break;
        else if (driving)
          fire(act);
        else
          navigate(navForKey(*k, alt));
      }
      keys_.set(*k, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        pointerDown(-1, toScreenPoint(static_cast<float>(e.button.x),
                                      static_cast<float>(e.button.y), scale, h));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        pointerMove(-1, toScreenPoint(static_cast<float>(e.motion.x),
                                      static_cast<float>(e.motion.y), scale, h));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        pointerUp(-1, toScreenPoint(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                    scale, h));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int id = static_cast<int>(e.tfinger.fingerId & 0x3fffffff) + 1;
      Vec2 p{e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h)};
      if (e.type == SDL_FINGERDOWN)
        pointerDown(id, p);
      else if (e.type == SDL_FINGERMOTION)
        pointerMove(id, p);
      else
        pointerUp(id, p);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          pads_.erase(it);
          engine::log::info("input: game controller disconnected");
          break;
        }
      break;
    case SDL_MOUSEWHEEL:
      // The wheel zooms the minimap: in towards 30 m round the vehicle, out to 240 m.
      minimap_.radius = wheelZoom(minimap_.radius, e.wheel.y);
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // A stick or trigger pushed well past its dead zone: the pad takes over.
      if (std::abs(static_cast<int>(e.caxis.value)) > 12000) {
        hideOnScreenControls();
        engine::Device::setInputInUse(engine::Device::Input::Pad);
      }
      // Off the road the left stick moves the focus (and a focused slider) like the D-pad: once
      // per push past two thirds of its travel.
      bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX, y = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY;
      if (!x && !y) break;
      int& held = x ? stickHeldX_ : stickHeldY_;
      int now = e.caxis.value > 22000 ? 1 : e.caxis.value < -22000 ? -1 : 0;
      if (now != 0 && now != held && !drivingControlsShown()) {
        if (x)
          navigate(now > 0 ? NavAction::Right : NavAction::Left);
        else
          navigate(now > 0 ? NavAction::Down : NavAction::Up);  // the pad's y grows downwards
      }
      if (now != 0 || std::abs(static_cast<int>(e.caxis.value)) < 12000) held = now;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (auto b = padButtonFrom(e.cbutton.button)) {
        hideOnScreenControls();
        engine::Device::setInputInUse(engine::Device::Input::Pad);
        // The demo is on or off from any screen, like F8.
        if (actionForPadButton(*b) == Action::DemoDrive) {
          fire(Action::DemoDrive);
          break;
        }
        if (drivingControlsShown() && *b == PadButton::South && pressSubmit()) break;
        if (drivingControlsShown())
          fire(actionForPadButton(*b));
        else if (!navigate(navForPadButton(*b)) && *b == PadButton::Start)
          pause();
      }
      break;
    default:
      break;
  }
  return true;
}

bool FrontEnd::pumpEvents() {
  SDL_Event e;
  bool keepGoing = true;
  while (SDL_PollEvent(&e))
    if (!handleEvent(e)) keepGoing = false;
  return keepGoing;
}

void FrontEnd::applyDrivingInputs(float dt) {
  controls_.setMode(vehicle::VehicleController::controlMode);
  controls_.update(dt);
  vehicle::VehicleController* v = playerVehicle(engine_);
  bool shown = v && drivingControlsShown();
  const bool covered = engine::topInputLayer(engine_) != engine::InputLayer::Hud;
  if (demo_ && !shown && !covered && options_.demoDriver) {
    // Bargaining and boarding: the demo driver offers the fare itself.
    options_.demoDriver(dt);
    return;
  }
  if (!shown) {
    if (drivingWasShown_) {
      // The controls went away under the player's fingers: let go of everything.
      controls_.releaseAll();
      std::erase_if(pointers_, [](const auto& kv) { return kv.second.controls; });
      if (v) {
        v->setInputs(0, 0, 0);
        v->handbrake = false;
      }
    }
    drivingWasShown_ = false;
    return;
  }
  drivingWasShown_ = true;
  DriveInputs in = combine(drivingFromKeys(keys_), drivingFromGamepad(readGamepads()));
  in = combine(in, controls_.inputs());
  if (demo_ && options_.demoDriver) {
    // Any driving input of the player takes the wheel back.
    if (in == DriveInputs{}) {
      options_.demoDriver(dt);
      return;
    }
    demo_ = false;
  }
  VehicleCommand c = reverse_.apply(in, v->speedKmh());
  v->setInputs(c.throttle, c.steer, c.brake);
  v->handbrake = c.handbrake;
}

// --- Drawing ----------------------------------------------------------------------------

bool FrontEnd::noticeShown() const {
  return !notice_.empty() && engine_.time().realtimeSinceStartup() < noticeUntil_;
}

// The banner fits its sentence: at least 13% of the window's height, taller when the wrapped
// lines need it, and a smaller font when even 30% of the height would not hold them (a long
// file path in an unsaved-progress notice on a small window).
FrontEnd::NoticeBox FrontEnd::noticeBox(int width, int height) {
  const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
  const float w = std::min(fw * 0.86f, fh * 1.6f);
  const float minH = fh * 0.13f;
  const float side = minH * 0.25f;
  NoticeBox box;
  box.px = std::max(10, static_cast<int>(fh * 0.026f));
  float h = minH;
  for (;; --box.px) {
    const int px = box.px;
    TextLayout layout =
        layoutText({{notice_, {1, 1, 1, 1}, false}}, w - 2 * side, 1e9f, 4, ui_.lineHeight(px),
                   [&](const std::string& t) { return ui_.measure(t, px); });
    h = std::max(minH, layout.height + ui_.lineHeight(px));
    if (h <= fh * 0.3f || box.px <= 7) break;
  }
  box.rect = {(fw - w) / 2, fh * 0.97f - h, w, h};
  box.inner = {box.rect.x + side, box.rect.y, w - 2 * side, h};
  return box;
}

void FrontEnd::drawNotice(int width, int height) {
  if (!noticeShown()) return;
  NoticeBox box = noticeBox(width, height);
  ShapeStyle panel;
  panel.shape = Shape::Rounded;
  panel.radius = std::min(box.rect.h, static_cast<float>(height) * 0.13f) * 0.18f;
  ui_.rect(box.rect, {0.45f, 0.08f, 0.06f, 0.92f}, panel);
  ui_.text(notice_, {1, 1, 1, 1}, false, box.inner, box.px, 4);
}

void FrontEnd::render(int width, int height) {
  // The first frame of a scene (the loading cover is up) readies what its hidden panels need.
  if (engine_.sceneLoadCount() != prewarmedScene_) {
    prewarmedScene_ = engine_.sceneLoadCount();
    painter_.prewarm(engine_, ui_, static_cast<float>(width), static_cast<float>(height));
  }
  // The world at the graphics setting's resolution and smoothing, the UI always at full size.
  const engine::QualitySettings& q = engine_.quality();
  int ww = width, wh = height;
  WorldTarget::scaledSize(width, height, q.resolutionScale, &ww, &wh);
  GLint dest = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &dest);
  if ((ww != width || wh != height || q.multisample > 1) && world_.begin(ww, wh, q.multisample)) {
    scene_.drawWorld(engine_, ww, wh);
    world_.finish(static_cast<GLuint>(dest), width, height);
  } else {
    scene_.drawWorld(engine_, width, height);
  }
  ui_.begin(width, height);
  const ViewInfo& view = scene_.lastView();
  // No world (pause pulls the far plane in to 1), no map.
  if (view.valid && view.farClip > 1.5f) {
    minimap_.draw(engine_, ui_, minimapArea(width, height));
  }
  // Under the UI, so the game's panels cover them.
  if (onScreenControlsShown()) controls_.draw(ui_, vehicle::VehicleController::controlMode);
  const engine::Button* held = nullptr;
  for (auto& [id, p] : pointers_)
    if (p.button && !p.alive.expired()) held = p.button;
  painter_.setHeldButton(held);
  painter_.setFocusedButton(focusedButton());
  painter_.setHoveredButton(mouseSeen_ && !keyNavigation_
                                ? engine::hitTestButton(engine_, mouseAt_,
                                                        static_cast<float>(width),
                                                        static_cast<float>(height))
                                : nullptr);
  painter_.draw(engine_, ui_);
  drawNotice(width, height);
  ui_.end();
  ui_.collectGarbage();
  ++framesDrawn_;
}

Image8 FrontEnd::capture() {
  int w = 0, h = 0;
  window_.drawableSize(&w, &h);
  Framebuffer fb;
  std::string err;
  if (w <= 0 || h <= 0 || !fb.create(w, h, &err)) return {};
  fb.bind();
  render(w, h);
  Image8 img = readPixels(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return img;
}

bool FrontEnd::screenshot(const std::string& file, std::string* error) {
  Image8 img = capture();
  if (img.width == 0) {
    if (error) *error = file + ": nothing to capture (no drawable window)";
    return false;
  }
  return writePng(file, img, error);
}

void FrontEnd::advanceVisuals(float gameDt) {
  scene_.updateParticles(engine_, gameDt);
  if (options_.audio && !audioTried_ && framesDrawn_ > 0) {
    audioTried_ = true;
    audio_ = std::make_unique<OpenAlAudio>();
    if (!audio_->open()) audio_.reset();
  }
  if (audio_) audio_->update();
  updateSaveNotice();
}

// While progress waits in memory for a full or read-only disk, the player sees it, and the
// save is tried again about once a second.
void FrontEnd::updateSaveNotice() {
  if (engine::PreferenceStore::UnsavedCount() == 0) {
    if (!unsavedShown_.empty() && notice_ == unsavedShown_) noticeUntil_ = 0;
    unsavedShown_.clear();
    return;
  }
  const double now = engine_.time().realtimeSinceStartup();
  if (now >= nextSaveRetry_) {
    nextSaveRetry_ = now + 1;
    if (engine::PreferenceStore::RetryUnsaved() == 0) return updateSaveNotice();
  }
  std::string text = engine::PreferenceStore::UnsavedNotice();
  if (text != unsavedShown_) {
    unsavedShown_ = text;
    notice_ = text;
    noticeUntil_ = now + 1e9;  // until saved again, or a click closes it
    engine::log::warning("shown to the player: " + notice_);
  }
}

// --- Loops ------------------------------------------------------------------------------

int FrontEnd::play() {
  auto last = Clock::now();
  int lastW = 0, lastH = 0;
  while (!quit_) {
    auto frameStart = Clock::now();
    if (!pumpEvents()) break;
    double dt = std::chrono::duration<double>(frameStart - last).count();
    last = frameStart;
    // A stall (a dragged window, a breakpoint) is not time the game should catch up on.
    dt = std::clamp(dt, 0.0, 0.1);
    applyDrivingInputs(static_cast<float>(dt));
    engine_.frame(dt);
    advanceVisuals(engine_.time().deltaTime());
    int w = 0, h = 0;
    window_.drawableSize(&w, &h);
    if (w != lastW || h != lastH) {
      engine::Device::setNativeScreen(w, h, window_.dpi());
      lastW = w;
      lastH = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render(w, h);
    window_.swap();
    if (engine::Device::quitRequested()) break;
    int fps = engine_.time().targetFrameRate();
    if (fps > 0)
      std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
  }
  window_.saveState();
  return 0;
}

namespace {
// The keys a window script can press, by the names keyName() gives them.
std::optional<SDL_Scancode> scancodeNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, SDL_Scancode> kKeys[] = {
      {"W", SDL_SCANCODE_W},           {"A", SDL_SCANCODE_A},
      {"S", SDL_SCANCODE_S},           {"D", SDL_SCANCODE_D},
      {"Up", SDL_SCANCODE_UP},         {"Down", SDL_SCANCODE_DOWN},
      {"Left", SDL_SCANCODE_LEFT},     {"Right", SDL_SCANCODE_RIGHT},
      {"Space", SDL_SCANCODE_SPACE},   {"H", SDL_SCANCODE_H},
      {"Escape", SDL_SCANCODE_ESCAPE}, {"Enter", SDL_SCANCODE_RETURN},
      {"F11", SDL_SCANCODE_F11},       {"M", SDL_SCANCODE_M}};
  for (const auto& [n, sc] : kKeys)
    if (n == name) return sc;
  return std::nullopt;
}
}  // namespace

void FrontEnd::installCommands(engine::ScriptSession& session) {
  // Synthetic key events, handled exactly as the player's: `key NAME down|up|tap`.
  session.addCommand("key", [this](engine::ScriptSession& s, const engine::ScriptLine& line) {
    if (line.words.size() != 3) s.bad("usage: key NAME down|up|tap");
    auto sc = scancodeNamed(line.words[1]);
    if (!sc)
      s.bad("key: unknown key \"" + line.words[1] +
            "\" (W A S D Up Down Left Right Space H Escape Enter F11 M)");
    const std::string& how = line.words[2];
    if (how != "down" && how != "up" && how != "tap") s.bad("key: say down, up or tap");
    scriptKeys_ = true;
    auto send = [&](bool down) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.scancode = *sc;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      handleEvent(e);
    };
    if (how != "up") send(true);
    if (how != "down") send(false);
  });

  // The window's own focus, so that screenshots show the ring the player would see.
  session.addCommand("focus", [this](engine::ScriptSession& s, const engine::ScriptLine& line) {
    static const std::map<std::string, NavAction> kWords = {
        {"up", NavAction::Up},       {"down", NavAction::Down},   {"left", NavAction::Left},
        {"right", NavAction::Right}, {"press", NavAction::Press}, {"back", NavAction::Back}};
    auto it = line.words.size() == 2 ? kWords.find(line.words[1]) : kWords.end();
    if (it == kWords.end()) s.bad("usage: focus up|down|left|right|press|back");
    if (!navigate(it->second)) s.note("focus " + line.words[1] + ": nothing to do");
  });
  session.addPrintHook("focus", [this](engine::ScriptSession&, const engine::ScriptLine&) {
    const engine::Button* b = focusedButton();
    nlohmann::json j;
    j["focused"] = b ? nlohmann::json(b->gameObject().path()) : nlohmann::json(nullptr);
    return j;
  });
  session.addCommand(
      "screenshot", [this](engine::ScriptSession& s, const engine::ScriptLine& line) {
        if (line.words.size() != 2) s.bad("screenshot takes one file name: screenshot FILE.png");
        std::string file = line.words[1];
        if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
          file = file.substr(1, file.size() - 2);
        if (file.size() < 5 || file.substr(file.size() - 4) != ".png")
          s.bad("screenshot: \"" + file + "\": the file name must end in .png");
        std::string err;
        if (!screenshot(file, &err)) s.bad("screenshot: " + err);
        int w = 0, h = 0;
        window_.drawableSize(&w, &h);
        s.note("saved " + file + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
      });
}

int FrontEnd::runScript(std::istream& script, const std::string& name, std::ostream& out,
                        std::ostream& err) {
  engine::ScriptSession session(engine_, out, err);
  installCommands(session);
  auto lastShown = Clock::now() - std::chrono::hours(1);
  auto every = std::chrono::duration<double>(1.0 / std::max(1.0, options_.scriptPresentFps));
  session.addFrameHook([&](double dt) {
    // The player's keys and clicks stay out of a script's game; only closing the window counts.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
        throw engine::ScriptError("the window was closed");
      window_.handleEvent(e);
    }
    if (scriptKeys_) applyDrivingInputs(static_cast<float>(dt));
    advanceVisuals(static_cast<float>(dt) * engine_.time().timeScale());
    auto now = Clock::now();
    if (now - lastShown >= every) {
      int w = 0, h = 0;
      window_.drawableSize(&w, &h);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      render(w, h);
      window_.swap();
      // From the end of the frame shown: a render slower than the rate cannot starve the game.
      lastShown = Clock::now();
    }
  });
  return session.run(script, name);
}

}  // namespace desktop
