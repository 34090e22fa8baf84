/*
 * Sends each line to stderr, the log file and the live captures, as far as the settings allow. The
 * level helpers all end in write(), which holds one mutex for the whole line so that lines from
 * different threads do not mix. The settings functions and the registration of captures take the
 * same mutex, since they change the state write() reads.
 */
#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace engine {

namespace {
struct LogState {
  std::mutex mu;
  std::ofstream file;
  LogLevel stderrLevel = LogLevel::Info;
  bool stderrOn = true;
  std::vector<LogCapture*> captures;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

namespace log {
void write(LogLevel level, std::string_view msg) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // The comparison relies on the enum running from Debug up to Error.
  if (s.stderrOn && level >= s.stderrLevel) {
    std::cerr << "[" << logLevelName(level) << "] " << msg << "\n";
  }
  if (s.file.is_open() && level >= LogLevel::Info) {
    s.file << "[" << logLevelName(level) << "] " << msg << "\n";
    // Flushed line by line, so the last lines before a crash are not left in the stream's buffer.
    s.file.flush();
  }
  // Captures take every level, Debug included, whatever the stderr settings are.
  for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(msg)});
}
void debug(std::string_view msg) {
  write(LogLevel::Debug, msg);
}
void info(std::string_view msg) {
  write(LogLevel::Info, msg);
}
void warning(std::string_view msg) {
  write(LogLevel::Warning, msg);
}
void error(std::string_view msg) {
  write(LogLevel::Error, msg);
}

bool openFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // Opening a stream that is already open fails, so the old file has to be closed first.
  if (s.file.is_open()) s.file.close();
  if (path.empty()) return true;
  s.file.open(path, std::ios::app);
  return s.file.is_open();
}
void setStderrLevel(LogLevel level) {
  std::lock_guard<std::mutex> lock(state().mu);
  state().stderrLevel = level;
}
void setStderrEnabled(bool on) {
  std::lock_guard<std::mutex> lock(state().mu);
  state().stderrOn = on;
}
}  // namespace log

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(state().mu);
  // The list holds the raw address, so the object must stay where it is until its destructor takes
  // the entry out.
  state().captures.push_back(this);
}
LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(state().mu);
  auto& c = state().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
// Matches this exact level, not this level and above: an Error line does not satisfy a search for
// Warning.
bool LogCapture::contains(std::string_view needle, LogLevel level) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(needle) != std::string::npos;
  });
}
bool LogCapture::contains(std::string_view needle) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(needle) != std::string::npos; });
}

}  // namespace engine
