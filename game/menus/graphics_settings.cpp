/*
 * Holds one graphics level, applies it to the engine's quality settings and shows its name. Start
 * restores the level; Cycle and SetLevel change and save it.
 */
#include "game/menus/graphics_settings.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace {
// Out-of-range values become 2, not the nearest level, so -1 gives 2 as well.
int clampLevel(int v) { return v < 0 || v >= engine::kGraphicsLevels ? 2 : v; }
}  // namespace

void GraphicsSettings::Start() {
  // Without a saved choice the window has already picked one for this machine: keep it.
  const engine::QualitySettings& q = engine().quality();
  // Works back from the live settings to a level: multisample 1 with scale 0.75 gives 1, with
  // scale 0.7 gives 0. The result is not saved.
  const int current = q.multisample > 1 ? 2 : q.resolutionScale > 0.7f ? 1 : 0;
  level_ = clampLevel(engine::PreferenceStore::GetInt(engine::kGraphicsQualityPref, current));
  apply();
}

void GraphicsSettings::Cycle() { SetLevel((level_ + 1) % engine::kGraphicsLevels); }

void GraphicsSettings::SetLevel(int level) {
  level_ = clampLevel(level);
  engine::PreferenceStore::SetInt(engine::kGraphicsQualityPref, level_);
  apply();
}

void GraphicsSettings::apply() {
  engine::applyGraphicsLevel(engine().quality(), level_);
  if (Label) Label->text = engine::graphicsLevelName(level_);
}

void GraphicsSettings::describe(nlohmann::json& j) const {
  j["level"] = level_;
  j["levelName"] = engine::graphicsLevelName(level_);
}

static engine::TypeRegistrar<GraphicsSettings> regGraphicsSettings("GraphicsSettings", [](auto& t) {
  using G = GraphicsSettings;
  t.field("Label", &G::Label).op("Cycle", &G::Cycle).op("SetLevel", &G::SetLevel);
});
