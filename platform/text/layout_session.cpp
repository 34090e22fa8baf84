// `print layout`: every shown UI element of the scene on the device's screen, in draw order
// (see ui_layout.h), as one JSON line.
#include <nlohmann/json.hpp>

#include "platform/engine/device.h"
#include "platform/engine/session.h"
#include "platform/text/font_metrics.h"
#include "platform/text/ui_layout.h"

namespace uitext {
namespace {

engine::SessionExtension gLayout([](engine::ScriptSession& session) {
  session.addPrintHook("layout", [](engine::ScriptSession& s, const engine::ScriptLine& l) {
    if (l.words.size() != 2) s.bad("print layout takes nothing more");
    std::string error;
    FontMetrics* font = sharedUiFont(&error);
    if (!font) s.bad("print layout: " + error);
    auto w = static_cast<float>(engine::Device::screenWidth());
    auto h = static_cast<float>(engine::Device::screenHeight());
    return layoutJson(uiLayout(s.engine(), w, h, *font), w, h);
  });
});

}  // namespace
}  // namespace uitext
