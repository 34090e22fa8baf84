// The game window: SDL2 with an OpenGL 3.3 core context, resizable, remembering its size in the
// data dir (window.json), fullscreen on request, vsync on unless asked otherwise.
//
// Under Xvfb (`xvfb-run -s "-screen 0 1280x720x24"`) Mesa's software renderer serves the same
// context, which is how screenshots and the render tests run without a GPU.
#pragma once

#include <string>

#include "platform/desktop/window/window_state.h"

struct SDL_Window;
typedef void* SDL_GLContext;
union SDL_Event;

namespace desktop {

struct WindowOptions {
  std::string title = "Tuk-Tuk Town";
  // Where window.json lives; empty: the size is not remembered.
  std::string dataDir;
  bool vsync = true;
  // A window nobody sees (tests, benches): nothing is remembered and it never goes fullscreen.
  bool hidden = false;
  // A size to use instead of the remembered one (0: remembered, or 1280 x 720).
  int width = 0, height = 0;
  // The title-bar and task-switcher icon (a PNG; 128 px, as a 256 px one never reached the
  // window under Xvfb); empty or unreadable: the system's default.
  std::string iconFile;
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // false with `error` when there is no display or no OpenGL 3.3 core context to be had.
  bool open(const WindowOptions& options, std::string* error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  // Size in pixels of what is drawn (differs from the window size on high-density screens).
  void drawableSize(int* width, int* height) const;
  // Window points to drawable pixels (mouse coordinates come in window points).
  float pixelScale() const;
  float dpi() const;

  void toggleFullscreen();
  bool fullscreen() const { return state_.fullscreen; }
  void swap();

  // Notes resizes and fullscreen changes; returns true when the event was the window's.
  bool handleEvent(const SDL_Event& e);
  // Writes window.json if the size changed since it was last written.
  void saveState();

  SDL_Window* sdl() const { return window_; }

 private:
  void setIcon(const std::string& file);
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  WindowOptions options_;
  WindowState state_;
  WindowState saved_;
  bool sdlInited_ = false;
};

// True when a display server is named in the environment ($DISPLAY or $WAYLAND_DISPLAY).
bool displayAvailable();

}  // namespace desktop
