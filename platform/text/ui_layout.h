// The UI as the player sees it, element by element: every shown button, slider, text, image and
// panel of the scene's canvases in draw order, with its rectangle in screen pixels (top-left
// origin), the box its glyphs take when drawn, whether it takes input and whether a layer above
// takes the pointer there. Laid out exactly as the painter and the hit test lay it out, with the
// window's font metrics, so it needs no window.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/ui.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace uitext {

class FontMetrics;

// A rectangle in screen pixels with its origin at the top-left corner, y down.
struct ScreenBox {
  float x = 0, y = 0, w = 0, h = 0;
};

struct LayoutElement {
  const engine::GameObject* object = nullptr;
  std::string path;
  std::string kind;  // "button", "slider", "text", "image" or "panel"
  ScreenBox rect;
  bool hasText = false;
  std::string text;  // as shown: in the player's language, the rich-text tags taken out
  ScreenBox textRect;  // the drawn glyphs; empty (w = h = 0) for a blank text
  bool interactable = false;
  bool blocked = false;
};

std::vector<LayoutElement> uiLayout(engine::Engine& engine, float screenW, float screenH,
                                    FontMetrics& font);

nlohmann::json layoutJson(const std::vector<LayoutElement>& elements, float screenW,
                          float screenH);

}  // namespace uitext
