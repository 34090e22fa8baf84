/*
 * Turns the command line into Options and carries out the validation and headless modes. parseArgs
 * checks the options one by one, then their combinations, and hands over a result only when both
 * hold. runHeadless opens the script, settles the seed, starts a recording if asked, puts a store
 * in use, pins the device, and only then builds the engine and runs the session. Recordings and
 * replays share one text format: a header naming the seed, then the script's lines. Teardown takes
 * the engine first, then the services, then the store.
 */
#include "app/runner.h"

#include "app/startup.h"
#include "app/services_setup.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "game/core/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/data_dir.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/session.h"
#include "platform/engine/i18n.h"
#include "platform/engine/state_hash.h"

namespace app {

namespace {

static_assert(kCannotStart == engine::ScriptSession::kBadLine,
              "a run that cannot start is a bad line");

// What a headless run reports unless a script says otherwise: a fixed, roomy desktop without
// network, so that a script prints the same on every machine (and never reaches the network).
bool needValue(const std::vector<std::string>& args, std::size_t& i, std::string* out,
               std::string* error) {
  // An empty value counts as a missing one. On success i is left on the value, so the caller's ++i
  // moves to the next option.
  if (i + 1 >= args.size() || args[i + 1].empty()) {
    *error = args[i] + " needs a value";
    return false;
  }
  *out = args[++i];
  return true;
}

}  // namespace

void printUsage(std::ostream& out) {
  out << "usage:\n"
         "  tuktuk                                  play (opens the game window)\n"
         "  tuktuk --headless [--data-dir DIR] [--seed N] [--content DIR] [--real-device]\n"
         "         --script FILE|-                  run a scripted session (- reads stdin)\n"
         "  tuktuk --headless ... --record FILE --script FILE|-\n"
         "                                          also write the session's inputs and seed\n"
         "                                          to FILE (a replay)\n"
         "  tuktuk --replay FILE                    play a replay on a fresh in-memory save,\n"
         "                                          printing \"second N HASH\" of the game state\n"
         "                                          once per simulated second\n"
         "  tuktuk --headless --autopilot [--mode classic|time] [--level N|all] [--seed N]\n"
         "                                          the autopilot plays levels; one JSON line\n"
         "                                          per level, exit 1 when any is not cleared\n"
         "  tuktuk --validate [DIR]                 check every content file (default: the\n"
         "                                          content root); lists every error\n"
         "  tuktuk --help | --version\n"
         "\n"
         "  --data-dir DIR   where prefs.sqlite and tuktuk.log live (default:\n"
         "                   $XDG_DATA_HOME/tuktuk-town or ~/.local/share/tuktuk-town)\n"
         "  --seed N         seed of the engine's shared random numbers\n"
         "  --content DIR    the content root (scenes, levels, prefabs, sounds, fonts); else\n"
         "                   $TUKTUK_CONTENT_DIR, else ../share/tuktuk-town beside the\n"
         "                   executable, else the source tree of a developer build\n"
         "  --real-device    headless runs report this machine's memory, network and screen\n"
         "                   instead of the fixed 8192 MB, offline, 1920x1080 at 96 dpi\n"
         "  --remote-config-url URL   where the remote configuration is fetched (also\n"
         "                   $TUKTUK_REMOTE_CONFIG_URL, settings.json \"remote_config_url\")\n"
         "  --analytics-url URL       the analytics collector (also $TUKTUK_ANALYTICS_URL,\n"
         "                   settings.json \"analytics_url\"); none: events stay queued\n"
         "  --lang CODE      show the texts in en, es, hi or th (the window else uses the\n"
         "                   settings' choice, then LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
         "\n"
         "exit codes: 0 fine, 1 an expect did not hold or validation found errors,\n"
         "            2 a bad command line, a bad script line, or a run that could not start\n";
}

bool parseArgs(const std::vector<std::string>& args, Options* out, std::string* error) {
  // Filled locally and moved to *out at the end, so a rejected command line leaves the caller's
  // Options untouched.
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--real-device") {
      o.realDevice = true;
    } else if (a == "--validate") {
      o.validate = true;
      // The folder is optional: the next argument is taken unless it starts with "--", so
      // "--validate --lang en" leaves validateDir empty and still reads --lang.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.validateDir = args[++i];
    } else if (a == "--data-dir") {
      if (!needValue(args, i, &o.dataDir, error)) return false;
    } else if (a == "--content") {
      if (!needValue(args, i, &o.contentDir, error)) return false;
    } else if (a == "--remote-config-url") {
      if (!needValue(args, i, &o.remoteConfigUrl, error)) return false;
    } else if (a == "--analytics-url") {
      if (!needValue(args, i, &o.analyticsUrl, error)) return false;
    } else if (a == "--lang") {
      if (!needValue(args, i, &o.lang, error)) return false;
      if (!engine::i18n::isLanguage(o.lang)) {
        *error = "--lang takes en, es, hi or th (or qps, the layout check's pseudo-language), got \"" +
                 o.lang + "\"";
        return false;
      }
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--mode") {
      if (!needValue(args, i, &o.autopilotMode, error)) return false;
      if (o.autopilotMode != "classic" && o.autopilotMode != "time") {
        *error = "--mode takes classic or time, got \"" + o.autopilotMode + "\"";
        return false;
      }
    } else if (a == "--level") {
      if (!needValue(args, i, &o.autopilotLevel, error)) return false;
      const std::string& v = o.autopilotLevel;
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // "all" is tested first because from_chars reports an error for it. "3x" fails as p stops
      // before the end, "0" fails n < 1, and a number too big for int sets ec.
      if (v != "all" && (ec != std::errc() || p != v.data() + v.size() || n < 1)) {
        *error = "--level takes a level number from 1 or all, got \"" + v + "\"";
        return false;
      }
    } else if (a == "--script") {
      if (!needValue(args, i, &o.script, error)) return false;
    } else if (a == "--record") {
      if (!needValue(args, i, &o.record, error)) return false;
    } else if (a == "--replay") {
      if (!needValue(args, i, &o.replay, error)) return false;
      // A replay implies --headless, which is what makes main choose runHeadless.
      o.headless = true;
    } else if (a == "--seed") {
      std::string v;
      if (!needValue(args, i, &v, error)) return false;
      std::uint64_t seed = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      // from_chars accepts no minus sign for an unsigned type, so "-1" is refused, as are "12a"
      // and anything above 64 bits.
      if (ec != std::errc() || p != v.data() + v.size()) {
        *error = "--seed needs a whole number >= 0, got \"" + v + "\"";
        return false;
      }
      o.seed = seed;
    } else {
      *error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  // Combinations are checked after the loop so that the order of the options does not matter. As
  // --replay sets headless, this also refuses --validate with --replay.
  if (o.validate && (o.headless || !o.script.empty())) {
    *error = "--validate runs on its own (no --headless or --script)";
    return false;
  }
  if (!o.replay.empty() && (!o.script.empty() || !o.record.empty())) {
    *error = "--replay plays a recorded session: it takes no --script or --record";
    return false;
  }
  // Must come after the check above, which would otherwise refuse every replay for having a
  // script, and before the --headless check below, which would refuse it for having none.
  if (!o.replay.empty()) o.script = o.replay;
  if ((!o.autopilotMode.empty() || !o.autopilotLevel.empty()) && !o.autopilot) {
    *error = "--mode and --level go with --autopilot";
    return false;
  }
  if (o.autopilot && (!o.headless || !o.script.empty())) {
    *error = "--autopilot runs with --headless and without --script";
    return false;
  }
  if (o.headless && o.script.empty() && !o.autopilot) {
    *error = "--headless needs --script FILE (or - for stdin)";
    return false;
  }
  *out = std::move(o);
  return true;
}

int runValidate(const Options& opts) {
  std::string dir = opts.validateDir.empty() ? engine::contentRoot() : opts.validateDir;
  std::vector<engine::SceneError> errors = engine::validateContent(dir);
  // The errors go to stdout and the summary to stderr, so redirected output holds only the errors.
  for (const auto& e : errors) std::cout << e.text() << "\n";
  if (errors.empty()) {
    std::cerr << "tuktuk: " << dir << ": no errors\n";
    return 0;
  }
  std::cerr << "tuktuk: " << dir << ": " << errors.size() << " error(s)\n";
  return 1;
}

namespace {

// Written at the top of a recording and matched as a prefix by readReplayHeader; changing it would
// make existing recordings unplayable.
constexpr const char* kReplayHeader = "# tuktuk replay";

// A replay's header, read line by line under the script's line cap before anything runs: the
// first line is kReplayHeader, and "# seed N" is among the comment lines that follow it (at most
// eight in all). Only comment lines are taken from the stream, so the session reads the rest.
struct ReplayHeader {
  bool isReplay = false;
  std::optional<std::uint64_t> seed;
  int lines = 0;  // how many lines were read
};

ReplayHeader readReplayHeader(std::istream& in) {
  ReplayHeader h;
  std::string line;
  // sgetc peeks without consuming, so the first line that does not start with '#' stays in the
  // stream for the session. At the end of input it returns a value other than '#', which ends the
  // loop.
  while (h.lines < 8 && in.rdbuf() && in.rdbuf()->sgetc() == '#') {
    if (engine::readScriptLine(in, line) != engine::LineRead::Line) return {};
    ++h.lines;
    if (h.lines == 1) {
      if (line.rfind(kReplayHeader, 0) != 0) return {};
      h.isReplay = true;
      continue;
    }
    // The first seed that parses wins. A malformed seed line leaves h.seed empty, so a later one
    // can still supply it.
    if (line.rfind("# seed ", 0) != 0 || h.seed) continue;
    std::uint64_t seed = 0;
    // 7 is the length of "# seed ". For "# seed 42" b points at the 4 and e just past the 2, and
    // parsing must reach e for the number to count.
    const char* b = line.data() + 7;
    const char* e = line.data() + line.size();
    if (auto r = std::from_chars(b, e, seed); r.ec == std::errc() && r.ptr == e) h.seed = seed;
  }
  return h;
}

}  // namespace

int runHeadless(const Options& opts) {
  // The script first: a typo in its name should not leave a data dir behind.
  ScriptInput script;
  if (!openScript(opts.script, &script)) return kCannotStart;
  const bool replaying = !opts.replay.empty();
  std::optional<std::uint64_t> seed = opts.seed;
  int headerLines = 0;
  if (replaying) {
    ReplayHeader h = readReplayHeader(*script.stream);
    // The assignment inside the condition lets --seed override the header: --seed 7 on a replay
    // naming 42 runs with 7. With neither, the optional stays empty and the replay is refused.
    if (!h.isReplay || !(seed = seed ? seed : h.seed)) {
      std::cerr << "tuktuk: " << opts.replay << " is not a replay (it starts with \""
                << kReplayHeader << "\" and names its seed)\n";
      return kCannotStart;
    }
    // These lines are already gone from the stream, so session.run is told how many there were; a
    // plain script passes 0.
    headerLines = h.lines;
  }
  // A recording is written line by line as the session reads the script, so it holds what ran
  // (and the lines a quit left unrun), never more than the script's line cap at a time.
  std::ofstream rec;
  if (!opts.record.empty()) {
    // A recording has to name a seed or readReplayHeader's caller would refuse it, so a run
    // without --seed gets 1 here, and the same value seeds the engine and the services below.
    if (!seed) seed = 1;
    rec.open(opts.record, std::ios::binary | std::ios::trunc);
    rec << kReplayHeader << "\n# seed " << *seed << "\n";
    // A failed open also shows up here, because the stream stays in its failed state. Flushing now
    // reports an unwritable path before the save is opened.
    if (!rec.flush()) {
      std::cerr << "tuktuk: cannot write the replay " << opts.record << "\n";
      return kCannotStart;
    }
  }
  // A replay never touches the player's save: it starts on an empty store of its own.
  SaveSession save;
  std::unique_ptr<engine::PrefsDatabase> replayStore;
  std::string replayDir;
  if (replaying) {
    replayStore = engine::PrefsDatabase::openInMemory();
    engine::PreferenceStore::use(replayStore.get());
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/tuktuk-replay.XXXXXX";
    if (::mkdtemp(tmpl)) replayDir = tmpl;
  } else if (!save.open(opts.dataDir)) {
    return kCannotStart;
  }
  chooseShownLanguage(opts.lang, false);

  engine::Device::setHeadless(true);
  if (!opts.realDevice) pinScriptedDevice(true);

  // The inner block destroys the session, the physics world and the engine, in that order, before
  // the services close and before a replay's store is detached.
  int code = 0;
  {
    // Declared after the store so that components writing prefs while they are destroyed
    // still have it.
    engine::Engine engine;
    engine::PhysicsWorld physics(engine);
    scenes::install(engine);
    if (seed) engine.random().seed(*seed);
    // A replay's services keep their queue in a scratch folder, never the player's.
    openServices(replaying ? replayDir : save.dataDir(),
                 {opts.remoteConfigUrl, opts.analyticsUrl}, seed);
    engine::ScriptSession session(engine, std::cout, std::cerr);
    long long lastSecond = 0;
    if (replaying) {
      // Before each frame: the state the previous frame left, once per second of the clock.
      session.addFrameHook([&](double) {
        // With the clock at 0.98 the floor is 0 and nothing prints; at 1.01 it prints second 1,
        // and at 1.03 it returns early. A frame that jumps from 1.9 to 3.1 prints only second 3.
        auto second = static_cast<long long>(std::floor(engine.time().realtimeSinceStartup()));
        if (second <= lastSecond) return;
        lastSecond = second;
        std::cout << "second " << second << " " << engine::stateHashText(engine) << "\n";
      });
    }
    // rec is captured by reference, which works because it is declared outside the block and
    // outlives the session. The lines follow the header already written, giving a file that
    // --replay can read.
    if (rec.is_open()) session.setLineHook([&rec](const std::string& line) { rec << line << '\n'; });
    code = session.run(*script.stream, script.name, headerLines);
    // Covers the state after the last whole second, and has to be taken while the engine still
    // exists.
    if (replaying) std::cout << "end " << engine::stateHashText(engine) << "\n";
    std::cout.flush();
  }
  closeServices(/*waitForRequests=*/true);
  // Stream errors persist, so this one check also catches a write that failed in mid-session. A
  // nonzero code from the session is kept in preference to the recording's failure.
  if (rec.is_open() && !rec.flush()) {
    std::cerr << "tuktuk: the replay " << opts.record << " could not be written in full\n";
    if (code == 0) code = kCannotStart;
  }
  // The preference store was given a raw pointer, so it lets go before replayStore frees the
  // database on return. In an ordinary run SaveSession's destructor does this instead.
  if (replayStore) engine::PreferenceStore::use(nullptr);
  // Removed only after closeServices, since the analytics queue was opened in this folder. The
  // error_code overload keeps a failed removal from throwing or changing the exit code.
  if (!replayDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(replayDir, ec);
  }
  return code;
}

}  // namespace app
