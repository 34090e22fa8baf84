// Draws every shown canvas of the scene: panels and images (with their fill), sliders, buttons
// with their pressed and disabled looks, and texts with rich-text colours. Canvases are laid
// out from their scaler's reference resolution exactly as the hit test lays them out, so what
// is drawn is what a click reaches.
//
// Image sprites are drawn by shape, picked from the sprite's name (see spriteShape()), unless a
// picture content/sprites/NAME.png exists.
#pragma once

#include <vector>

#include <map>
#include <string>

#include "platform/desktop/ui/ui_renderer.h"

namespace engine {
class Button;
class Engine;
class GameObject;
class Slider;
}  // namespace engine

namespace desktop {

// The shape a sprite name stands for: names containing "circle", "knob", "dot", "coin" or
// "round" are ellipses; "ring" a ring; "arrow_up"/"_right"/"_down"/"_left" or "triangle"
// triangles; "panel", "button", "rounded", "frame" or "background" rounded rectangles; anything
// else (and no sprite) a plain rectangle. Case does not matter.
ShapeStyle spriteShape(const std::string& sprite, float width, float height);

// How a button's own image is tinted: pressed darker, under the mouse lighter, not
// interactable greyed and faded.
engine::Color buttonTint(engine::Color base, bool pressed, bool interactable,
                         bool hovered = false);
// A pressed button is drawn this much smaller about its centre (with what it holds).
constexpr float kPressedScale = 0.94f;
// How long a panel or pop-up takes to fade in when it appears; input reaches it at once.
constexpr double kOpenFadeSeconds = 0.15;
// The opacity of a layer `age` seconds after it appeared.
float openFade(double age);

// The top-most shown, interactable slider under a screen point (with its screen rectangle), or
// nullptr. Sliders follow a drag along their width.
engine::Slider* hitTestSlider(engine::Engine& engine, engine::Vec2 p, float w, float h,
                              engine::Rect* rect);

class UiPainter {
 public:
  // The button the pointer holds down (drawn pressed until it lets go).
  void setHeldButton(const engine::Button* b) { held_ = b; }
  // The button the keyboard or pad focus is on: drawn with a ring round it.
  void setFocusedButton(const engine::Button* b) { focused_ = b; }
  // The button under the mouse (drawn lighter), or nullptr.
  void setHoveredButton(const engine::Button* b) { hovered_ = b; }
  void draw(engine::Engine& engine, UiRenderer& ui);
  // Loads every picture and opens every font size the scene's UI may show, hidden panels
  // included, so that a panel opening later does not stall its first frame on a file read.
  // Returns how many pictures and sizes it made ready.
  int prewarm(engine::Engine& engine, UiRenderer& ui, float width, float height);

 private:
  std::vector<engine::Canvas*> canvases_;  // this frame's root canvases
  void walk(engine::Engine& engine, UiRenderer& ui, const engine::GameObject& obj,
            const engine::Rect& parent, float scale, bool isCanvas, float alpha);
  // The opacity of a layer (a panel or pop-up with a picture, by its name) this frame: it
  // fades in over kOpenFadeSeconds from the first frame it is drawn.
  float layerAlpha(const engine::GameObject& obj, double now);
  // A slider whose object is mirrored (a negative x scale) is drawn mirrored: it fills from
  // the right.
  void drawSlider(UiRenderer& ui, const engine::Slider& s, const engine::Rect& r,
                  bool mirrored = false, float alpha = 1);
  void drawFocusRing(UiRenderer& ui, float w, float h);
  GLuint spriteTexture(const std::string& name);

  void dress(UiRenderer& ui, engine::Rect* face, engine::Color c, ShapeStyle* st, bool isButton,
             bool pressed, bool interactable, float scale);
  const engine::Button* held_ = nullptr;
  const engine::Button* focused_ = nullptr;
  const engine::Button* hovered_ = nullptr;
  // Layers drawn last frame and this frame, with the time each appeared (kept from frame to
  // frame: drawing allocates nothing once they have grown).
  struct Layer {
    const engine::GameObject* obj;
    double since;
  };
  std::vector<Layer> layers_, layersNow_;
  double now_ = 0;
  double lastDraw_ = -1e9;  // real time of the last drawing
  std::map<std::string, GLuint> sprites_;
};

}  // namespace desktop
