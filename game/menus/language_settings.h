// The language switch on the settings screen: English, Español, हिन्दी, ไทย in turn. The
// choice is saved (a preference the next start reads before the system's language) and
// shown at once, without a restart; the button names the language in its own script.
#pragma once

#include "platform/engine/component.h"

namespace engine {
class Text;
}

class LanguageSettings : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LanguageSettings";

  engine::Text* Label = nullptr;  // the button's caption; may be unset

  LanguageSettings() { setHooks(0); }
  void Start() override;
  // The next shipped language, applied and saved.
  void Cycle();
  void describe(nlohmann::json& j) const override;

  // The language's name as its speakers write it.
  static const char* nativeName(const std::string& code);

 private:
  void showName();
};
