// The command line of `tuktuk` and the headless runner behind --headless and --validate.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool validate = false;
  bool realDevice = false;  // report the machine's own memory, network and screen
  std::string validateDir;  // empty: the content root
  std::string dataDir;      // empty: engine::defaultDataDir()
  std::string contentDir;   // empty: searched for (platform/engine/content_root.h)
  std::string script;       // a file, or "-" for stdin
  std::string record;       // --record FILE: write the session's inputs and seed there
  std::string replay;       // --replay FILE: play a recorded session, hashing each second
  std::optional<std::uint64_t> seed;
  std::string remoteConfigUrl;  // --remote-config-url
  std::string analyticsUrl;     // --analytics-url
  std::string lang;             // --lang CODE: the language texts are shown in
  // --autopilot: play levels with the autopilot and print one JSON line per level.
  bool autopilot = false;
  std::string autopilotMode;   // "classic", "time" or empty (both)
  std::string autopilotLevel;  // a level number, "all" or empty (all)
};

// Fills `out`; on a bad command line returns false with `error` saying what is wrong.
bool parseArgs(const std::vector<std::string>& args, Options* out, std::string* error);

void printUsage(std::ostream& out);

// Exit codes: 0 fine, 1 an expectation failed, 2 a bad script line or a run that could not
// start (unreadable script, unusable data dir).
int runHeadless(const Options& opts);
// Exit code 0 when every file checks out, 1 otherwise.
int runValidate(const Options& opts);
// --headless --autopilot: exit code 0 when every level played cleared, 1 otherwise, 2 when
// the run could not start.
int runAutopilot(const Options& opts);

}  // namespace app
