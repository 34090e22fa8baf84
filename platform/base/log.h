// Diagnostic log: info, warning and error lines to stderr and to a log file beside the save.
// Tests capture lines with a LogCapture. Log lines carry no behaviour.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

namespace log {
void debug(std::string_view msg);
void info(std::string_view msg);
void warning(std::string_view msg);
void error(std::string_view msg);
void write(LogLevel level, std::string_view msg);

// Opens (appends to) the log file; an empty path closes it.
bool openFile(const std::string& path);
// Lines below this level are dropped from stderr (the file and captures get everything
// from Info up). Default: Info.
void setStderrLevel(LogLevel level);
// When false nothing goes to stderr (tests).
void setStderrEnabled(bool on);
}  // namespace log

struct LogLine {
  LogLevel level;
  std::string text;
};

// Collects every line written while it lives (nested captures all see them).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }
  bool contains(std::string_view needle, LogLevel level) const;
  bool contains(std::string_view needle) const;
  void clear() { lines_.clear(); }

 private:
  friend void log::write(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
};

}  // namespace engine
