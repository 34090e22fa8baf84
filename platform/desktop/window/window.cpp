/*
 * Opens an SDL window with an OpenGL 3.3 core context and keeps its size and fullscreen flag
 * across runs. open() loads the stored state into state_, copies it to saved_ and builds the
 * window from it. Later handleEvent() and toggleFullscreen() edit state_, and saveState() writes
 * the file when the two differ. close() saves before it destroys, and it serves both the
 * destructor and a failed open(), so it copes with a half-built window.
 */
#include "platform/desktop/window/window.h"

#include <stb/stb_image.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/base/log.h"

namespace desktop {

bool displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

Window::Window() = default;
Window::~Window() {
  close();
}

bool Window::open(const WindowOptions& options, std::string* error) {
  options_ = options;
  // By the time a window exists state_ equals saved_, so the close() here writes no file when only
  // the context or its version fails.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    close();
    return false;
  };
  if (!displayAvailable()) return fail("no display ($DISPLAY and $WAYLAND_DISPLAY are unset)");
  // Touches arrive as finger events; the mouse twins SDL would make of them would click twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("SDL video: ") + SDL_GetError());
  sdlInited_ = true;

  state_ = WindowState{};
  if (!options.hidden && !options.dataDir.empty()) {
    std::string why;
    // A rejected file is not fatal: loadWindowState() has put the defaults back into state_, so
    // opening goes on with them.
    if (!loadWindowState(options.dataDir + "/" + kWindowStateFile, &state_, &why))
      engine::log::warning(why);
  }
  // Both sides must be given: 800 x 0 keeps the remembered size.
  if (options.width > 0 && options.height > 0) {
    state_.width = options.width;
    state_.height = options.height;
  }
  if (options.hidden) state_.fullscreen = false;
  // The baseline is taken after the overrides, so a size forced by the options is not written
  // unless something changes it later.
  saved_ = state_;

  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (state_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             state_.width, state_.height, flags);
  if (!window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kMinWindowSide, kMinWindowSide * 9 / 16);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  // epoxy reports ten times the major version plus the minor one, so 33 is 3.3 and 21 is printed
  // as 2.1. It needs a current context, which SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 33)
    return fail("OpenGL 3.3 is needed, the driver offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10));
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
    engine::log::info("window: vsync is not available; the frame-rate cap paces the game");
  if (!options.iconFile.empty()) setIcon(options.iconFile);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine::log::info(std::string("window: OpenGL ") +
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                    (renderer ? renderer : "?"));
  return true;
}

void Window::setIcon(const std::string& file) {
  int w = 0, h = 0, n = 0;
  // The 4 makes stb expand any image to RGBA, which the 32-bit format and the row length of w * 4
  // bytes below rely on.
  stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!px) {
    engine::log::warning("window: icon " + file + ": " + stbi_failure_reason());
    return;
  }
  // The surface borrows px instead of copying it, so the pixels are freed only after the surface
  // is gone.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(px);
}

void Window::close() {
  if (window_ && !options_.hidden) saveState();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // Clearing the handles makes a second close() harmless, such as the destructor's after an
  // explicit one.
  context_ = nullptr;
  window_ = nullptr;
  if (sdlInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlInited_ = false;
}

void Window::drawableSize(int* w, int* h) const {
  if (!window_) {
    *w = *h = 0;
    return;
  }
  SDL_GL_GetDrawableSize(window_, w, h);
}

float Window::pixelScale() const {
  if (!window_) return 1;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // The width alone gives the ratio: 1280 points drawn as 2560 pixels is 2. A zero width falls
  // back to 1.
  return ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

float Window::dpi() const {
  float d = 96;
  if (window_) {
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0)
      d = ddpi;
  }
  return d;
}

void Window::toggleFullscreen() {
  if (!window_ || options_.hidden) return;
  // The flag flips before SDL is asked, so the size events of a switch to fullscreen are already
  // ignored by handleEvent(). A refusal flips it back.
  state_.fullscreen = !state_.fullscreen;
  if (SDL_SetWindowFullscreen(window_, state_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) !=
      0) {
    engine::log::warning(std::string("window: fullscreen refused: ") + SDL_GetError());
    state_.fullscreen = !state_.fullscreen;
  }
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

bool Window::handleEvent(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT || !window_ || e.window.windowID != SDL_GetWindowID(window_))
    return false;
  if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !state_.fullscreen) {
    // Only a windowed size is worth remembering: leaving fullscreen restores it.
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
      state_.width = e.window.data1;
      state_.height = e.window.data2;
    }
  }
  return true;
}

void Window::saveState() {
  // saved_ moves on only after a successful write, so a failed one is tried again at the next
  // call.
  if (options_.hidden || options_.dataDir.empty() || state_ == saved_) return;
  std::string why;
  if (saveWindowState(options_.dataDir + "/" + kWindowStateFile, state_, &why))
    saved_ = state_;
  else
    engine::log::warning("window: " + why);
}

}  // namespace desktop
