// What every way of running the game does first: read the script (if any) and open the save —
// the data dir, the log file beside it and the preference store.
#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/engine/prefs.h"

namespace app {

// Exit code of a run that could not start (unreadable script, unusable data dir).
constexpr int kCannotStart = 2;

struct ScriptInput {
  std::ifstream file;
  std::istream* stream = nullptr;  // the file, or std::cin for "-"
  std::string name;                // for messages: the path, or "stdin"
};

// Opens `path` ("-" reads stdin). Says why on stderr and returns false when it cannot.
bool openScript(const std::string& path, ScriptInput* in);

// The open save of a run. While it lives the preference store and the log file are in use;
// destroying it closes both.
class SaveSession {
 public:
  SaveSession() = default;
  ~SaveSession();
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  // `dataDirOption` empty: the default data dir. A dir that cannot be made leaves a store for
  // this session only, and a save that cannot be read is moved aside (see report().notice).
  bool open(const std::string& dataDirOption);
  // Stops using the store (a run that falls back to another mode opens its own).
  void close();
  const std::string& dataDir() const { return dataDir_; }
  const engine::OpenReport& report() const { return report_; }

 private:
  std::string dataDir_;
  engine::OpenReport report_;
  std::unique_ptr<engine::PrefsDatabase> prefs_;
};

// Sets the language texts are shown in: `flag` (--lang) first; then, in the window only, the
// player's choice saved in the settings and the system's language. A headless run without
// --lang is English, so a script prints the same bytes on every machine.
void chooseShownLanguage(const std::string& flag, bool window);

// The device a scripted run reports unless --real-device is given, so that a script plays the
// same game on any machine: 8192 MB, offline, a 1920 x 1080 screen at 96 dpi.
void pinScriptedDevice(bool includingScreen);

}  // namespace app
