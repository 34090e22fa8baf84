// The game in a window: draws the engine's scene (world, minimap, UI, on-screen controls and the
// save notice), plays its sound, and brings keyboard, mouse, touch and gamepad input to it.
//
// Two ways to run:
//  - play(): the real-time loop on the engine's real clock, paced by vsync and the engine's
//    frame-rate cap, until the window closes or the game quits;
//  - runScript(): a scripted session on the virtual clock, drawing as it goes, with the
//    `screenshot FILE.png` command, for QA scripts that want pictures.
//
// Platform code never includes the game: the horn is the scene's `HornSound` component (its
// `PlayHorn` operation, found through the registry), pause is the shown button bound to a
// `Pause` operation (or to `Resume` while paused), and the driving controls show while the
// `LevelManager`'s `DrivingCanvas` is shown (always, in a scene without one).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/audio/openal_audio.h"
#include "platform/desktop/input/input_map.h"
#include "platform/desktop/input/onscreen_controls.h"
#include "platform/desktop/render/png_writer.h"
#include "platform/desktop/render/scene_renderer.h"
#include "platform/desktop/render/world_target.h"
#include "platform/desktop/ui/minimap_view.h"
#include "platform/desktop/ui/ui_painter.h"
#include "platform/desktop/ui/ui_renderer.h"
#include "platform/desktop/window/window.h"
#include "platform/engine/focus.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {
class Button;
class Engine;
class ScriptSession;
class PointerReceiver;
class Slider;
}  // namespace engine

namespace desktop {

struct FrontEndOptions {
  // Sound through OpenAL (off in tests and benches).
  bool audio = true;
  // A sentence to show the player at start (the save could not be read...); empty for none.
  std::string notice;
  // How long the notice stays, in seconds of real time (a click on it closes it sooner).
  double noticeSeconds = 12;
  // While a script runs, the window shows at most this many frames per second of wall time
  // (drawing every virtual frame would make long scripts crawl under a software renderer).
  double scriptPresentFps = 30;
  // The demo driver F8 or the pad's Back button hands the wheel to (the game's autopilot),
  // called every frame instead of the player's inputs until F8 or Back again or any driving
  // input of the player; none: F8 and Back do nothing.
  std::function<void(float dt)> demoDriver;
};

class FrontEnd {
 public:
  // Whether the on-screen driving controls are up: a vehicle to drive, the world drawn, and the
  // level's driving canvas and driving buttons shown.
  bool drivingControlsShown() const;
  // `window` must be open (its context current) and outlive the front end.
  FrontEnd(engine::Engine& engine, Window& window, FrontEndOptions options = {});
  ~FrontEnd();
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Renderers and font (sound opens after the first frame); false with `error` when drawing is
  // impossible.
  bool init(std::string* error);

  // The real-time game loop. Returns 0 when the player closed the window or the game quit.
  int play();
  // Runs a script in the window; returns its exit code (see ScriptSession).
  int runScript(std::istream& script, const std::string& name, std::ostream& out,
                std::ostream& err);
  // Adds the window's commands (`screenshot FILE.png`) to a session.
  void installCommands(engine::ScriptSession& session);

  // Draws one frame of the current state into the bound framebuffer.
  void render(int width, int height);
  // Draws the current state offscreen at the window's size and returns the pixels.
  Image8 capture();
  bool screenshot(const std::string& file, std::string* error);

  // Handles one SDL event; false when it asks to quit.
  bool handleEvent(const SDL_Event& e);
  // Polls every pending event; false when one asked to quit.
  bool pumpEvents();
  // Gives the vehicle this frame's inputs (keyboard, gamepad, on-screen controls).
  void applyDrivingInputs(float dt);

  // --- What the scene offers (found by name, see the note above) ----------------------------
  // Sounds the horn / presses pause; false when the scene has nothing to do it.
  bool horn();
  bool pause();
  // Presses the screen's main action (a reachable `submit` button: the fare offer, closing the
  // tutorial) unless the player moved the focus onto another button; true when pressed.
  bool pressSubmit();
  void fire(Action a);
  // The on-screen driving controls are drawn and take presses: driving, and the player has
  // touched the screen since the last key or pad input.
  bool onScreenControlsShown() const;
  // A menu key or pad button (see engine::FocusNavigator); true when it did something.
  bool navigate(NavAction a);
  // The button with the focus ring, while the player navigates by keys or pad (else nullptr).
  const engine::Button* focusedButton();

  SceneRenderer& scene() { return scene_; }
  UiPainter& painter() { return painter_; }
  UiRenderer& ui() { return ui_; }
  const std::string& notice() const { return notice_; }
  bool noticeShown() const;
  OnScreenControls& controls() { return controls_; }
  MinimapView& minimap() { return minimap_; }
  KeyboardState& keyboard() { return keys_; }
  // Whether the demo driver has the wheel (F8, pad Back).
  bool demoDriving() const { return demo_; }

 private:
  struct Pointer {
    engine::Button* button = nullptr;
    engine::Slider* slider = nullptr;
    engine::PointerReceiver* receiver = nullptr;
    engine::Rect sliderRect{};
    std::weak_ptr<void> alive;
    bool controls = false;
  };
  void pointerDown(int id, engine::Vec2 p);
  void pointerMove(int id, engine::Vec2 p);
  void pointerUp(int id, engine::Vec2 p);
  void openController(int deviceIndex);
  GamepadState readGamepads() const;
  void drawNotice(int width, int height);
  struct NoticeBox {
    engine::Rect rect, inner;  // the banner, and the box its text is laid out in
    int px = 10;               // the text's size
  };
  NoticeBox noticeBox(int width, int height);
  void advanceVisuals(float gameDt);
  void updateSaveNotice();

  engine::Engine& engine_;
  Window& window_;
  FrontEndOptions options_;
  SceneRenderer scene_;
  WorldTarget world_;
  std::uint64_t prewarmedScene_ = ~0ull;
  UiRenderer ui_;
  UiPainter painter_;
  MinimapView minimap_;
  OnScreenControls controls_;
  std::unique_ptr<OpenAlAudio> audio_;
  bool audioTried_ = false;
  std::uint64_t framesDrawn_ = 0;
  KeyboardState keys_;
  ReverseLatch reverse_;
  std::map<int, Pointer> pointers_;
  bool demo_ = false;
  std::vector<SDL_GameController*> pads_;
  std::string notice_;
  double noticeUntil_ = 0;
  std::string unsavedShown_;  // the unsaved-progress notice last shown
  double nextSaveRetry_ = 0;
  bool drivingWasShown_ = false;
  engine::FocusNavigator focus_;
  bool keyNavigation_ = false;
  // Where the mouse last was (screen pixels), once it has moved over the window.
  engine::Vec2 mouseAt_{};
  bool mouseSeen_ = false;
  // Which way each axis of the left stick was last pushed for navigation (-1, 0, 1).
  int stickHeldX_ = 0, stickHeldY_ = 0;
  // The button the player last moved the focus onto with the arrows or the D-pad.
  engine::Button* chosen_ = nullptr;
  std::weak_ptr<void> chosenAlive_;
  // A touch (or a click that hit no button) brings the on-screen controls; keys and pads take
  // them away again.
  bool touchControls_ = false;
  void hideOnScreenControls();
  // Scripts in a window that press keys get the same driving inputs as the player.
  bool scriptKeys_ = false;
  bool quit_ = false;
  bool focusLostOnce_ = false;
};

// Screen point (origin bottom-left, drawable pixels) of a window point from SDL (origin
// top-left, window points).
engine::Vec2 toScreenPoint(float x, float y, float pixelScale, int drawableHeight);

}  // namespace desktop
