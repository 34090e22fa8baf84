// `focus up|down|left|right|press|back`: the keyboard and gamepad navigation of the window, on
// the device's screen size, so that scripts can walk the menus as a keyboard-only player does.
// `print focus`: the focused button, the back button and how many buttons can take the focus.
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/focus.h"
#include "platform/engine/session.h"
#include "platform/engine/ui.h"

namespace engine {
namespace {

nlohmann::json pathOrNull(const Button* b) {
  return b ? nlohmann::json(b->gameObject().path()) : nlohmann::json(nullptr);
}

SessionExtension gFocus([](ScriptSession& session) {
  auto nav = std::make_shared<FocusNavigator>();
  session.addCommand("focus", [nav](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() != 2) s.bad("usage: focus up|down|left|right|press|back");
    const std::string& what = l.words[1];
    auto w = static_cast<float>(Device::screenWidth());
    auto h = static_cast<float>(Device::screenHeight());
    Engine& e = s.engine();
    // As in the window while the player uses keys: the focus is never left on nothing.
    nav->refresh(e, w, h, true);
    if (what == "up" || what == "down" || what == "left" || what == "right") {
      FocusMove m = what == "up"     ? FocusMove::Up
                    : what == "down" ? FocusMove::Down
                    : what == "left" ? FocusMove::Left
                                     : FocusMove::Right;
      if (!nav->move(e, m, w, h)) s.note("focus " + what + ": no button can take the focus");
    } else if (what == "press") {
      if (!nav->press(e, w, h)) s.note("focus press: no button is focused");
    } else if (what == "back") {
      if (!nav->back(e, w, h)) s.note("focus back: the screen has no back button");
    } else {
      s.bad("usage: focus up|down|left|right|press|back");
    }
  });
  session.addPrintHook("focus", [nav](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() != 2) s.bad("print focus takes nothing more");
    auto w = static_cast<float>(Device::screenWidth());
    auto h = static_cast<float>(Device::screenHeight());
    Engine& e = s.engine();
    nav->refresh(e, w, h, true);
    nlohmann::json j;
    j["focused"] = pathOrNull(nav->focused());
    j["back"] = pathOrNull(backButton(e, w, h));
    j["focusable"] = focusableButtons(e, w, h).size();
    return j;
  });
});

}  // namespace
}  // namespace engine
