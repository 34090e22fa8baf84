/*
 * Prepares what a run needs before its engine exists: the script stream, the open save, the shown
 * language and, for scripted runs, fixed device values. Both runners call openScript first, so a
 * bad path ends the run before a data dir is made. SaveSession::open puts a store in use, and
 * chooseShownLanguage then reads the saved choice from it.
 */
#include "app/startup.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "platform/engine/data_dir.h"
#include "platform/engine/device.h"
#include "platform/engine/i18n.h"
#include "platform/base/log.h"

namespace app {

bool openScript(const std::string& path, ScriptInput* in) {
  if (path == "-") {
    in->stream = &std::cin;
    in->name = "stdin";
    return true;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    // Opening a folder as a stream "succeeds" and reads nothing.
    std::cerr << "tuktuk: cannot read script " << path << ": it is a folder\n";
    return false;
  }
  in->file.open(path);
  if (!in->file) {
    std::cerr << "tuktuk: cannot read script " << path << "\n";
    return false;
  }
  // Points into the same object, so the ScriptInput must stay where it is while the stream is in
  // use.
  in->stream = &in->file;
  in->name = path;
  return true;
}

SaveSession::~SaveSession() {
  close();
}

bool SaveSession::open(const std::string& dataDirOption) {
  dataDir_ = dataDirOption.empty() ? engine::defaultDataDir() : dataDirOption;
  std::string err;
  if (!engine::ensureDir(dataDir_, &err)) {
    // The game still starts: progress is kept for this session only, and the player is told.
    report_ = engine::OpenReport{};
    report_.notice = "Your progress cannot be saved: " + err +
                     ", so it will be lost when the game closes.";
    engine::log::warning(report_.notice);
    prefs_ = engine::PrefsDatabase::openInMemory();
    engine::PreferenceStore::use(prefs_.get());
    return true;
  }
  if (!engine::log::openFile(dataDir_ + "/tuktuk.log"))
    engine::log::warning("cannot write the log file in " + dataDir_ + "; logging to stderr only");
  prefs_ = engine::PrefsDatabase::openFile(dataDir_ + "/" + engine::kPrefsFileName, &report_);
  if (!report_.notice.empty()) engine::log::warning(report_.notice);
  engine::PreferenceStore::use(prefs_.get());
  return true;
}

void SaveSession::close() {
  // Makes a repeated call do nothing: runDesktop closes the save itself before falling back to a
  // headless run, and the destructor then calls this again.
  if (!prefs_) return;
  // A last try for values a full disk refused: there may be room by now.
  engine::PreferenceStore::RetryUnsaved();
  // Detached before the reset, because the store was given a raw pointer to the database freed
  // next.
  engine::PreferenceStore::use(nullptr);
  prefs_.reset();
  engine::log::openFile("");
}

void chooseShownLanguage(const std::string& flag, bool window) {
  std::string saved;
  const int choice = engine::PreferenceStore::GetInt(engine::i18n::kLanguagePref, 0);
  // The preference counts from 1, and 0 means no choice: 1 picks kLanguages[0], while a number
  // past the table leaves saved empty.
  if (choice >= 1 && choice <= static_cast<int>(std::size(engine::i18n::kLanguages)))
    saved = engine::i18n::kLanguages[choice - 1];
  const std::string code =
      window ? engine::i18n::chooseLanguage(flag, saved, [](const char* k) -> const char* {
        return std::getenv(k);
      })
             : engine::i18n::chooseLanguage(flag, "", nullptr);
  std::string why;
  if (!engine::i18n::setLanguage(code, &why))
    std::cerr << "tuktuk: " << why << "; showing English\n";
}

void pinScriptedDevice(bool includingScreen) {
  engine::Device::overrideMemory(8192);
  engine::Device::overrideInternet(false);
  if (includingScreen) engine::Device::overrideScreen(1920, 1080, 96);
}

}  // namespace app
