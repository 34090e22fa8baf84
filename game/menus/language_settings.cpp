/*
 * Steps through the shipped languages, saves the new one and keeps the button's caption matching
 * the language in force.
 */
#include "game/menus/language_settings.h"

#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/i18n.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace i18n = engine::i18n;

const char* LanguageSettings::nativeName(const std::string& code) {
  if (code == "es") return "Español";
  if (code == "hi") return "हिन्दी";
  if (code == "th") return "ไทย";
  return "English";
}

void LanguageSettings::Start() { showName(); }

void LanguageSettings::Cycle() {
  constexpr int n = static_cast<int>(std::size(i18n::kLanguages));
  // A language missing from the list counts as the first entry, so the step goes to the second.
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (i18n::language() == i18n::kLanguages[i]) at = i;
  const int next = (at + 1) % n;
  // Saved 1-based, so the first language is stored as 1; a refused switch stores nothing.
  if (i18n::setLanguage(i18n::kLanguages[next]))
    engine::PreferenceStore::SetInt(i18n::kLanguagePref, next + 1);
  showName();
}

void LanguageSettings::showName() {
  if (Label) Label->text = nativeName(i18n::language());
}

void LanguageSettings::describe(nlohmann::json& j) const { j["language"] = i18n::language(); }

static engine::TypeRegistrar<LanguageSettings> regLanguageSettings("LanguageSettings", [](auto& t) {
  t.field("Label", &LanguageSettings::Label).op("Cycle", &LanguageSettings::Cycle);
});
