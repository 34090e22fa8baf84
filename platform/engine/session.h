// Scripted sessions: the headless game driven by a script, one command per line, on the
// engine's virtual clock. QA writes them by hand and the end-to-end tests are made of them, so
// the same script must give the same bytes on every run, and a mistake in a script must say
// which line it is on rather than crash or carry on silently.
//
//   scene 1
//   press /Canvas/MainPanel/PlayButton
//   wait 0.5
//   expect /Canvas/GaragePanel shown true
//
// Exit codes: 0 the script ran to the end (or the game quit), 1 an `expect` did not hold,
// 2 a line could not be carried out (unknown command, bad REF, wrong arguments, a scene that
// cannot load...). The language is documented in README.md ("Scripted sessions").
//
// Other models plug their own commands, print targets and object keys in through
// addCommand / addPrintHook / addObjectDescriber, usually from a SessionExtension in their
// own file, so that every session (the runner's and the tests') has them.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Component;
class Engine;
class GameObject;

// One line of a script, comment removed.
struct ScriptLine {
  int number = 0;
  std::string text;
  // Whitespace-separated words; a word that starts with '"' runs to its closing quote.
  // words[0] is the command.
  std::vector<std::string> words;
  // Byte offset in `text` where each word starts.
  std::vector<std::size_t> starts;
  // The text from word `i` to the end of the line (trimmed); empty when there is no word i.
  std::string restFrom(std::size_t i) const;
};

// A line that cannot be carried out (exit code 2).
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// An expectation that does not hold (exit code 1).
class ExpectationFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a REF names: an object, a component, or a value.
struct RefTarget {
  GameObject* object = nullptr;
  Component* component = nullptr;
  std::optional<nlohmann::json> value;
};

// A script line longer than this is refused (an endless line, /dev/zero, must not fill memory).
inline constexpr std::size_t kMaxScriptLineBytes = 1 << 20;

enum class LineRead { Line, End, TooLong, Failed };
// std::getline with the script's length limit: reads one line into `out` (without its '\n'),
// stopping at kMaxScriptLineBytes. Used for every line-by-line input (scripts and replays).
LineRead readScriptLine(std::istream& in, std::string& out);

class ScriptSession {
 public:
  using Json = nlohmann::json;
  using Command = std::function<void(ScriptSession&, const ScriptLine&)>;
  // `print NAME [WORDS...]` / `expect NAME KEY VALUE`: returns the JSON object to print ("ref"
  // is added). The line it gets has "print" as words[0] and NAME as words[1].
  using PrintHook = std::function<Json(ScriptSession&, const ScriptLine&)>;
  using ObjectDescriber = std::function<void(const GameObject&, Json&)>;
  using ComponentDescriber = std::function<void(const Component&, Json&)>;
  using FrameHook = std::function<void(double dt)>;

  static constexpr int kOk = 0;
  static constexpr int kExpectFailed = 1;
  static constexpr int kBadLine = 2;

  // Printed lines go to `out`, messages to `err`.
  ScriptSession(Engine& engine, std::ostream& out, std::ostream& err);
  ~ScriptSession();
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  // Runs the script line by line as it is read; returns the exit code. `name` prefixes messages
  // ("smoke.tts:4: ..."); `linesBefore` lines of it were already read by the caller (a replay's
  // header), so that line numbers stay those of the file.
  int run(std::istream& script, const std::string& name = "script", int linesBefore = 0);
  int runText(const std::string& script, const std::string& name = "script");

  // --- Extension points -----------------------------------------------------------------
  // A command of its own (replaces one of the same name).
  void addCommand(std::string name, Command handler);
  // A target of `print NAME` and `expect NAME KEY VALUE` ("audio", "ads"...). `print NAME`
  // takes no further word unless it is one of `options` ("print audio last"); any other word is
  // a bad line, for every target alike.
  void addPrintHook(std::string name, PrintHook hook, std::vector<std::string> options = {});
  // Adds keys to every printed object (after the components' own describe()).
  void addObjectDescriber(ObjectDescriber describer);
  // Adds keys to every printed component.
  void addComponentDescriber(ComponentDescriber describer);
  // Runs before each frame the session steps (held inputs, for example).
  void addFrameHook(FrameHook hook);
  // Gets every line the session reads, before it runs (a recording of the session), including
  // the lines after a quit that are read but not run.
  void setLineHook(std::function<void(const std::string& line)> hook);

  // --- For command handlers ---------------------------------------------------------------
  Engine& engine() { return engine_; }
  // Ends the script with exit code 2 / 1; the message gets the line number.
  [[noreturn]] void bad(const std::string& message) const;
  [[noreturn]] void failExpectation(const std::string& message) const;
  // A message on the error stream, with the line number; the script goes on.
  void note(const std::string& message);
  // Prints one line: `j` with "ref" first; floats exactly (see exactNumber).
  void emit(const std::string& ref, const Json& j);
  // Runs `n` frames at the frame-rate cap (stops early when the game quits).
  void runFrames(long long n);
  // Resolves a REF (see README); bad() when it names nothing.
  RefTarget resolve(const std::string& ref);
  GameObject* resolveObject(const std::string& ref);
  // What `print REF` prints, without "ref".
  Json describe(const std::string& ref);
  Json describeObject(const GameObject& obj);
  Json describeComponent(const Component& c);

  // Word parsers: bad() with `what` named when the word does not fit.
  long long parseInt(const std::string& word, const std::string& what, long long lo,
                     long long hi) const;
  double parseNumber(const std::string& word, const std::string& what, double lo, double hi) const;
  // A JSON value; a single bare word that is not JSON is taken as a string.
  Json parseValue(const std::string& text, const std::string& what) const;

  // Floats to 4 decimals, -0 as 0, non-finite as null (what `expect` compares).
  static Json rounded(const Json& j);
  // The shortest text that reads back to the same number: a double that holds a float reads
  // back to that float ("1e-06" for 0.000001f), any other double to itself; -0 prints as 0 and
  // non-finite values as null.
  static std::string exactNumber(double v);
  // JSON text of `j` with every float written by exactNumber.
  static std::string exactText(const Json& j);
  // Numbers equal within 1e-4 (relative beyond 1), arrays and objects element by element.
  static bool sameValue(const Json& actual, const Json& expected);

  bool quit() const { return quit_; }
  int currentLine() const { return lineNo_; }

 private:
  void runLine(const ScriptLine& line);
  void installBuiltins();
  Component* componentOfType(const std::string& type, bool required);

  Engine& engine_;
  std::ostream& out_;
  std::ostream& err_;
  std::string name_;
  int lineNo_ = 0;
  bool quit_ = false;
  std::map<std::string, Command> commands_;
  struct PrintTarget {
    PrintHook hook;
    std::vector<std::string> options;
  };
  std::map<std::string, PrintTarget> printHooks_;
  std::vector<ObjectDescriber> objectDescribers_;
  std::vector<ComponentDescriber> componentDescribers_;
  std::vector<FrameHook> frameHooks_;
  std::function<void(const std::string&)> lineHook_;
};

// Registers additions for every session from a static initialiser in the model's own file:
//   static engine::SessionExtension ext([](engine::ScriptSession& s) {
//     s.addCommand("drive", ...);
//   });
struct SessionExtension {
  explicit SessionExtension(std::function<void(ScriptSession&)> install);
};

}  // namespace engine
