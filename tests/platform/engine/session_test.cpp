/*
 * Drives scripts through ScriptSession and checks the exit code, the printed text and the error
 * text exactly enough that a change in wording or number format shows up. SessionTest runs scripts
 * in process against a small probe scene: a run builds a new engine, feeds it the script and
 * captures both streams in strings. RunnerTest repeats the idea through the built executable, with
 * files in a temporary folder standing for content, saves, recordings and standard input. The
 * in-process fixture swaps global state (content root, preference store, device settings) in SetUp
 * and puts it back or clears it in TearDown, so that order matters. Exit code 0 means the script
 * finished, 1 an expectation that did not hold or content that failed validation, and 2 a bad line
 * or bad option.
 */
#include "platform/engine/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui.h"
#include "tests/support/hostile_assets.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// --- A tiny game for the sessions to drive ------------------------------------------------

class SessionPeer : public Component {
 public:
  static constexpr const char* kTypeName = "SessionPeer";
  int hits = 0;
};

// Offers one field of each kind the session has to print or set (int, float, string, object and
// component references, lists, a static) and operations with no argument or a single int, float or
// string. Tests refer to these by their registered names.
class SessionProbe : public Component {
 public:
  static constexpr const char* kTypeName = "SessionProbe";
  // Belongs to the class, not to a component, so it outlives the engine. SetUp sets it back to 0,
  // otherwise a value set by one test would be seen by the next.
  static int sharedCount;
  int count = 0;
  int updates = 0;
  float speed = 0;
  float roll = 0;
  std::string label;
  GameObject* panel = nullptr;
  SessionPeer* peer = nullptr;
  std::vector<GameObject*> levels;
  std::vector<int> scores;

  // Draws from the engine's random source so that printing the component also shows whether two
  // fresh engines give the same numbers. The repeatability test relies on this.
  void Start() override { roll = engine().random().range(0, 100); }
  void Update() override { ++updates; }
  void Bump() { ++count; }
  void Add(int n) { count += n; }
  void Scale(float f) { speed *= f; }
  void Rename(const std::string& s) { label = s; }
  void SetFps(int fps) { engine().time().setTargetFrameRate(fps); }
  // The 0.5 s delay falls between two waits of the main test: after 0.4 s the count is still 1,
  // after 0.6 s it is 2. The method is named by text, so the compiler does not catch a rename of
  // Bump.
  void BumpLater() { Invoke("Bump", 0.5f); }
  void DestroyPanel() { engine().destroy(panel); }  // keeps the pointer on purpose
  void Quit() { Device::quit(); }
  void Open(const std::string& url) { Device::openUrl(url); }
};
int SessionProbe::sharedCount = 0;

// These registrars are static objects whose constructors run during start-up, so both types are
// known before a test reads the scene file that names them.
static TypeRegistrar<SessionPeer> regPeer("SessionPeer",
                                          [](auto& t) { t.field("hits", &SessionPeer::hits); });
static TypeRegistrar<SessionProbe> regProbe("SessionProbe", [](auto& t) {
  // The strings are the names that the scene's JSON and the scripts use, so changing one here
  // breaks kScene and the expected messages, even though the C++ member keeps its name.
  t.field("count", &SessionProbe::count)
      .field("updates", &SessionProbe::updates)
      .field("speed", &SessionProbe::speed)
      .field("roll", &SessionProbe::roll)
      .field("label", &SessionProbe::label)
      .field("panel", &SessionProbe::panel)
      .field("peer", &SessionProbe::peer)
      .field("levels", &SessionProbe::levels)
      .field("scores", &SessionProbe::scores)
      .staticField("sharedCount", &SessionProbe::sharedCount);
  // An operation's argument type decides what a script may pass: "Add 1.5" and "Add many" are
  // refused as not an int, and "Bump 3" is refused because Bump takes nothing.
  t.op("Bump", &SessionProbe::Bump)
      .op("Add", &SessionProbe::Add)
      .op("Scale", &SessionProbe::Scale)
      .op("Rename", &SessionProbe::Rename)
      .op("SetFps", &SessionProbe::SetFps)
      .op("BumpLater", &SessionProbe::BumpLater)
      .op("DestroyPanel", &SessionProbe::DestroyPanel)
      .op("Quit", &SessionProbe::Quit)
      .op("Open", &SessionProbe::Open);
});

// Manager comes first yet refers to /Canvas/Panel and /Peer, which appear later, so references can
// only be resolved once the objects exist. The three buttons all bump the same counter: Play
// works, Locked is not interactable, and Inner is itself shown but sits under a hidden parent.
// Many expected strings below depend on these exact values, such as speed 0.1 and the three
// scores.
constexpr const char* kScene = R"({"objects": [
  {"name": "Manager", "components": [{"type": "SessionProbe", "fields": {
    "label": "start", "speed": 0.1, "panel": "/Canvas/Panel", "peer": "/Peer",
    "levels": ["/Canvas/Panel", "/Canvas/Locked"], "scores": [3, 5, 8]}}]},
  {"name": "Peer", "position": [1, 2, 3], "euler": [0, 90, 0],
   "components": [{"type": "SessionPeer"}]},
  {"name": "Canvas", "children": [
    {"name": "Panel", "children": [
      {"name": "Label", "components": [{"type": "Text", "fields": {"text": "hello"}}]}]},
    {"name": "Play", "components": [{"type": "Button", "fields": {
      "onClick": [{"target": "/Manager#SessionProbe", "op": "Bump"}]}}]},
    {"name": "Locked", "components": [{"type": "Button", "fields": {"interactable": false,
      "onClick": [{"target": "/Manager#SessionProbe", "op": "Bump"}]}}]},
    {"name": "Hidden", "shown": false, "children": [
      {"name": "Inner", "components": [{"type": "Button", "fields": {
        "onClick": [{"target": "/Manager#SessionProbe", "op": "Bump"}]}}]}]}
  ]}
]})";

// Gives each test its own content folder, an in-memory preference store and a reset device, so
// tests neither touch a real save nor see each other's changes.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setStderrEnabled(false);
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/session_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/scenes");
    std::ofstream(dir_ + "/scenes/probe.json") << kScene;
    // The old root has to be read before the next line replaces it, because TearDown puts this
    // value back.
    savedRoot_ = contentRoot();
    setContentRoot(dir_);
    // The store is handed over below as a raw pointer while the fixture keeps ownership, so prefs_
    // must stay alive until the store is told to stop using it.
    prefs_ = PrefsDatabase::openInMemory();
    PreferenceStore::use(prefs_.get());
    Device::reset();
    Device::setHeadless(true);
    SessionProbe::sharedCount = 0;
  }
  void TearDown() override {
    // The engine goes first, while the preference store, device and content root it ran with are
    // still in place. The store is then detached before the fixture frees prefs_, which would
    // otherwise leave a dangling pointer behind.
    engine_.reset();
    PreferenceStore::use(nullptr);
    Device::reset();
    setContentRoot(savedRoot_);
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A fresh engine whose scene 0 is the probe scene.
  void freshEngine() {
    // Destroys the old engine before the new one is constructed. Assigning make_unique directly
    // would build the second engine while the first still existed.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    // The engine asks this callback for a scene by build index. It returns true once the scene is
    // loaded, or false with a reason in *error, and that reason reaches the script's error text:
    // "scene 7" reports "there is no scene with build index 7".
    engine_->setSceneSource([](int index, Engine& e, std::string* error) {
      if (index != 0) {
        *error = "there is no scene with build index " + std::to_string(index);
        return false;
      }
      std::vector<SceneError> errors;
      // The path is relative to the content root that SetUp pointed at the temporary folder. When
      // loading fails, only the first error is passed on.
      if (instantiateSceneFile("scenes/probe.json", e, &errors)) return true;
      *error = errors.empty() ? "?" : errors[0].text();
      return false;
    });
  }

  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  // Called with just a script, this starts on a new engine, so objects and clocks from an earlier
  // call are gone. The preference store, device settings and SessionProbe::sharedCount belong to
  // the whole test and do carry over between calls.
  Result run(const std::string& script, ScriptSession* reuse = nullptr) {
    std::ostringstream out, err;
    if (!reuse) freshEngine();
    ScriptSession session(*engine_, out, err);
    int code = session.runText(script);
    return {code, out.str(), err.str()};
  }
  // The printed lines of a script that must succeed.
  std::vector<std::string> lines(const std::string& script) {
    Result r = run(script);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Callers therefore
    // check the number of lines with ASSERT_EQ before indexing, so a failed script does not lead
    // to reading past the end.
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  std::string dir_, savedRoot_;
  // Declared before engine_, so if the members are destroyed without TearDown having run to its
  // end, the engine still goes before the store.
  std::unique_ptr<PrefsDatabase> prefs_;
  std::unique_ptr<Engine> engine_;
};

// --- The main path ------------------------------------------------------------------------

TEST_F(SessionTest, LoadsPressesWaitsPrintsAndExpects) {
  Result r = run(R"(# a whole session
scene 0
press /Canvas/Play
expect SessionProbe count 1
press /Canvas/Locked        # not interactable: nothing runs
press /Canvas/Hidden/Inner  # not shown in the hierarchy
expect SessionProbe count 1
call SessionProbe.BumpLater
wait 0.4
expect SessionProbe.count value 1
wait 0.2
expect SessionProbe.count value 2
print /Canvas/Panel/Label
print SessionProbe.peer
print SessionProbe.levels[1]
print SessionProbe.scores[2]
print SessionProbe.panel
print scene
)");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("script:5: press /Canvas/Locked: not clicked"));
  EXPECT_THAT(r.err, HasSubstr("script:6: press /Canvas/Hidden/Inner: not clicked"));
  // Compares whole lines, so key order, spacing and number format are all fixed: "ref" comes first
  // and the other keys follow in alphabetical order. The clock reads 0.6166666666666669 where a
  // single division 37.0 / 60.0 gives 0.6166666666666667, the rounding left by adding up frame
  // after frame.
  EXPECT_EQ(r.out,
            "{\"ref\":\"/Canvas/Panel/Label\",\"euler\":[0,0,0],\"in_hierarchy\":true,"
            "\"local_position\":[0,0,0],\"path\":\"/Canvas/Panel/Label\",\"position\":[0,0,0],\"scale\":[1,1,1],\"shown\":true,\"text\":\"hello\"}\n"
            "{\"ref\":\"SessionProbe.peer\",\"enabled\":true,\"hits\":0,\"path\":\"/"
            "Peer#SessionPeer\",\"type\":\"SessionPeer\"}\n"
            "{\"ref\":\"SessionProbe.levels[1]\",\"euler\":[0,0,0],\"in_hierarchy\":true,"
            "\"interactable\":false,\"local_position\":[0,0,0],\"path\":\"/Canvas/Locked\","
            "\"position\":[0,0,0],\"scale\":[1,1,1],\"shown\":true}\n"
            "{\"ref\":\"SessionProbe.scores[2]\",\"value\":8}\n"
            "{\"ref\":\"SessionProbe.panel\",\"euler\":[0,0,0],\"in_hierarchy\":true,"
            "\"local_position\":[0,0,0],\"path\":\"/Canvas/Panel\",\"position\":[0,0,0],\"scale\":[1,1,1],\"shown\":true}\n"
            // 1 frame for the scene, then 24 + 12 at 1/60 s.
            "{\"ref\":\"scene\",\"build_index\":0,\"frame\":37,\"frame_rate_cap\":-1,"
            "\"game_time\":0.6166666666666669,\"real_time\":0.6166666666666669,\"shadows\":\"all\","
            "\"time_scale\":1}\n");
}

TEST_F(SessionTest, TheSameScriptGivesTheSameBytesEveryRun) {
  const std::string script = R"(scene 0
call SessionProbe.Scale 3
print SessionProbe
wait 1.25
print SessionPeer
print /Peer
print scene
)";
  Result a = run(script);
  // A second run on a new engine, so equal output means that nothing depends on what the first run
  // left behind, including the random roll drawn in Start.
  Result b = run(script);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  // Floats print as the shortest text that reads back to the same float: 0.1f * 3 prints as
  // 0.3, not 0.30000001192092896; whole values print without a fraction.
  EXPECT_THAT(a.out, HasSubstr("\"speed\":0.3,"));
  EXPECT_THAT(a.out, HasSubstr("\"euler\":[0,90,0]"));
}

// Printed numbers read back to the same value: the shortest text of the float a double holds,
// or of the double itself when it holds more than a float.
struct NumberCase {
  // Names the generated test case and is what PrintTo shows on failure. GoogleTest allows only
  // letters, digits and underscores in such names.
  const char* name;
  double value;
  const char* text;
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

// Covers both sides of the rule: 1.0f / 3.0f is exactly a float and prints as 0.33333334, while
// 37.0 / 60.0 does not fit a float and needs its sixteen digits. NaN and the infinities have no
// JSON form and print as null.
class SessionNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SessionNumbers, PrintAsTheShortestTextThatReadsBack) {
  const NumberCase& k = GetParam();
  EXPECT_EQ(ScriptSession::exactNumber(k.value), k.text);
  // Text built from a JSON value has to format its numbers the same way as the direct call, so the
  // number is wrapped in a one-element array and only the brackets may differ.
  EXPECT_EQ(ScriptSession::exactText(nlohmann::json::array({k.value})), std::string("[") + k.text + "]");
}

INSTANTIATE_TEST_SUITE_P(
    Values, SessionNumbers,
    ::testing::Values(NumberCase{"PauseTimeScale", 0.000001f, "1e-06"},
                      NumberCase{"WholeFloat", 30.0f, "30"},
                      NumberCase{"FloatThird", 1.0f / 3.0f, "0.33333334"},
                      NumberCase{"FloatSum", 0.1f * 3, "0.3"},
                      NumberCase{"NegativeFloat", -2.5f, "-2.5"},
                      NumberCase{"DoubleClock", 37.0 / 60.0, "0.6166666666666667"},
                      NumberCase{"NegativeZero", -0.0, "0"},
                      NumberCase{"NotANumber", NAN, "null"},
                      NumberCase{"Infinite", -INFINITY, "null"},
                      NumberCase{"HugeDouble", 1e300, "1e+300"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame length follows the frame-rate cap, and the cap the game sets during a wait.
TEST_F(SessionTest, WaitRunsFramesAtTheFrameRateCap) {
  // Setting the cap to 30 makes a frame 1/30 s long, so the 1 s wait is 30 frames and, with the
  // scene's own frame, the count is 31. "frames 3" then gives 34. The last wait of 0.01 s is 0.3
  // of a frame, which rounds to none.
  auto l = lines(R"(scene 0
call SessionProbe.SetFps 30
wait 1
print scene
frames 3
print scene
wait 0.01
print scene
)");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_THAT(l[0], HasSubstr("\"frame\":31,\"frame_rate_cap\":30"));
  EXPECT_THAT(l[0], HasSubstr("\"real_time\":1.0166666666666666,"));  // 1/60 of the scene frame + 1 s
  EXPECT_THAT(l[1], HasSubstr("\"frame\":34,"));
  EXPECT_THAT(l[2], HasSubstr("\"frame\":34,"));  // 0.01 s is less than half a frame
}

// --- Setting, calling and printing ----------------------------------------------------------

TEST_F(SessionTest, SetReadsJsonValuesAndLiveReferences) {
  // A string field takes either a quoted text or a bare word, while other fields need JSON. A #
  // inside quotes is text and does not start a comment. The argument of "call" is the rest of the
  // line with its inner spaces kept, so Rename receives "spaced   out".
  auto l = lines(R"(scene 0
set SessionProbe.label "two words"
print SessionProbe.label
set SessionProbe.label bare
print SessionProbe.label
set SessionProbe.scores [1, 2]
print SessionProbe.scores
set SessionProbe.panel "/Canvas/Locked"
expect SessionProbe.panel path /Canvas/Locked
set SessionProbe.peer "/Peer#SessionPeer"
set SessionProbe.peer null
print SessionProbe.peer
set SessionProbe.sharedCount 7
print SessionProbe.sharedCount
set Text.text "#1 driver"
print /Canvas/Panel/Label#Text
call SessionProbe.Rename  spaced   out
print SessionProbe.label
call SessionProbe.Add 4
call SessionProbe.Scale -0.0
print SessionProbe
)");
  // Only the print lines produce output; set, call and a passing expect are silent. The script has
  // eight prints.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], R"({"ref":"SessionProbe.label","value":"two words"})");
  EXPECT_EQ(l[1], R"({"ref":"SessionProbe.label","value":"bare"})");
  EXPECT_EQ(l[2], R"({"ref":"SessionProbe.scores","value":[1,2]})");
  EXPECT_EQ(l[3], R"({"ref":"SessionProbe.peer","value":null})");
  EXPECT_EQ(l[4], R"({"ref":"SessionProbe.sharedCount","value":7})");
  EXPECT_THAT(l[5], HasSubstr(R"("text":"#1 driver")"));
  EXPECT_EQ(l[6], R"({"ref":"SessionProbe.label","value":"spaced   out"})");
  // A component prints its value fields (statics too) but not its references; -0 prints as 0.
  EXPECT_THAT(l[7], HasSubstr(R"("count":4,"enabled":true,"label":"spaced   out",)"));
  // Speed is 0 because 0.1 times -0.0 gives negative zero, which prints without its sign.
  EXPECT_THAT(l[7], HasSubstr(R"("sharedCount":7,"speed":0,)"));
  EXPECT_THAT(l[7], Not(HasSubstr("\"panel\"")));
}

TEST_F(SessionTest, DeviceAndPrefsCommandsReachTheServices) {
  // The raw string uses the delimiter tts because the script contains the characters )" after $(x,
  // which would end a plain raw string early. Device and prefs commands come before "scene 0" to
  // show that they work with no scene loaded.
  auto l = lines(R"tts(device memory 2048
device internet on
device screen 800 480 0
device input pad
prefs set Coins 120
prefs set "Level Unlocked" -5
print device
print prefs
expect prefs Coins 120
scene 0
call SessionProbe.Open "https://example.com/a b?c=1&d=$(x)"
call SessionProbe.Open javascript:alert(1)
print urls
prefs clear
print prefs
)tts");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_THAT(l[0], HasSubstr(R"("dpi":0,"input":"pad","internet":true,"memory_mb":2048,)"));
  EXPECT_THAT(l[0], HasSubstr(R"("screen_height":480,"screen_width":800,"version":"1.3")"));
  EXPECT_EQ(l[1], R"({"ref":"prefs","Coins":120,"Level Unlocked":-5})");
  // Two addresses were opened but only the https one is listed, with its shell characters
  // unchanged; the javascript: one is not recorded.
  EXPECT_EQ(l[2], R"tts({"ref":"urls","urls":["https://example.com/a b?c=1&d=$(x)"]})tts");
  EXPECT_EQ(l[3], R"({"ref":"prefs"})");
  // Reads the store directly after the session has ended. Getting the default -1 shows that "prefs
  // clear" removed the key from the store itself and not just from what is printed.
  EXPECT_EQ(PreferenceStore::GetInt("Coins", -1), -1);
}

// A pointer to an object that has been removed must print as gone, not be followed.
TEST_F(SessionTest, AReferenceToADestroyedObjectPrintsAsNull) {
  // Both panel and levels[0] point at the same destroyed object, so the check covers a single
  // reference and an entry in a list. A frame is run before printing so that the removal has taken
  // effect.
  auto l = lines(R"(scene 0
call SessionProbe.DestroyPanel
frames 1
print SessionProbe.panel
print SessionProbe.levels[0]
)");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], R"({"ref":"SessionProbe.panel","value":null})");
  EXPECT_EQ(l[1], R"({"ref":"SessionProbe.levels[0]","value":null})");
}

TEST_F(SessionTest, AQuitEndsTheSessionAfterTheLineThatAskedForIt) {
  Result r = run(R"(scene 0
call SessionProbe.Quit
print scene
print scene
)");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("script:2: the game quit; 2 line(s) after this one not run"));
}

// --- Failures -----------------------------------------------------------------------------

TEST_F(SessionTest, ABadLineStopsWithExitCode2AndItsLineNumber) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Each message is matched as a part of the error text. Several rows sit just past a limit:
  // 2147483648 is one more than the largest 32-bit int, and scores[3] is one past the last of
  // three entries. NoSuchType is not registered at all, whereas CanvasScaler is a known type with
  // no instance in the scene, and the two get different messages.
  const std::vector<Case> cases = {
      {"frobnicate 3", "unknown command \"frobnicate\""},
      {"scene", "usage: scene N"},
      {"scene x", "the build index must be a whole number"},
      {"scene 7", "there is no scene with build index 7"},
      {"wait", "usage: wait SECONDS"},
      {"wait soon", "the seconds must be a number"},
      {"wait -1", "the seconds must be between"},
      {"wait nan", "the seconds must be a number"},
      {"wait 1e12", "the seconds must be between"},
      {"frames 1.5", "the frame count must be a whole number"},
      {"frames 99999999999", "the frame count must be between"},
      {"prefs set Coins 1.5", "the value must be a whole number"},
      {"prefs set Coins 2147483648", "the value must be between"},
      {"prefs set Coins", "usage: prefs set KEY VALUE"},
      {"prefs drop", "usage: prefs set KEY VALUE | prefs clear"},
      {"device internet maybe", "usage: device internet on|off"},
      {"device screen 800 480", "usage: device screen W H DPI"},
      {"device input mouse", "usage: device input keyboard|pad|touch"},
      {"device memory lots", "the memory must be a whole number"},
      {"device fly", "usage: device memory MB"},
      {"print", "usage: print REF"},
      {"print scene garbage more words", "usage: print scene"},
      {"print prefs x", "usage: print prefs"},
      {"print urls x", "usage: print urls"},
      {"print device x", "usage: print device"},
      {"print /Nowhere", "no object at \"/Nowhere\""},
      {"print /Manager#Text", "no Text on \"/Manager\""},
      {"print NoSuchType", "no component type \"NoSuchType\""},
      {"print SessionProbe.nope", "SessionProbe has no field \"nope\""},
      {"print SessionProbe.count[0]", "SessionProbe.count is not a list"},
      {"print SessionProbe.scores[3]", "SessionProbe.scores has 3 entries"},
      {"print SessionProbe.scores[x]", "is not a whole number"},
      {"print CanvasScaler", "there is no CanvasScaler in the scene"},
      {"print \"unclosed", "a quoted text is not closed"},
      {"press /Manager", "no Button at \"/Manager\""},
      {"press", "usage: press REF"},
      {"call SessionProbe", "usage: call Type.Operation [ARG]"},
      {"call SessionProbe.Nope", "SessionProbe has no operation \"Nope\""},
      {"call SessionProbe.Add many", "SessionProbe.Add takes an int"},
      {"call SessionProbe.Add 1.5", "SessionProbe.Add takes an int"},
      {"call SessionProbe.Bump 3", "SessionProbe.Bump takes no argument"},
      {"call Nope.Bump", "no component type \"Nope\""},
      {"set SessionProbe.count \"x\"", "set SessionProbe.count:"},
      {"set SessionProbe.panel \"/Nowhere\"", "no object at \"/Nowhere\""},
      {"set SessionProbe.peer \"/Canvas#SessionPeer\"", "no SessionPeer on \"/Canvas\""},
      {"set SessionProbe.count", "usage: set Type.field VALUE"},
      {"set SessionProbe.scores[0] 1", "usage: set Type.field VALUE"},
      {"set SessionProbe.count two words", "the value is not JSON"},
      {"set SessionProbe.count [1,", "the value is not JSON"},
      {"expect SessionProbe count", "usage: expect REF KEY VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line is the fourth: the scene, a comment and a blank line come before it, so a
    // reported 4 shows that skipped lines still count. The print after it would leave text in
    // r.out if the session went on.
    Result r = run("scene 0\n# set-up done\n\n" + c.line + "\nprint scene\n");
    EXPECT_EQ(r.code, ScriptSession::kBadLine);
    EXPECT_THAT(r.err, StartsWith("script:4: "));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "") << "lines after a bad one must not run";
  }
}

TEST_F(SessionTest, AnExpectationThatDoesNotHoldStopsWithExitCode1) {
  // The speed field holds 0.1, so 0.10009 is 0.00009 away and passes, while 0.1002 is 0.0002 away
  // and fails. A list must match in length as well as in values. Inner's own "shown" is true
  // although its parent is hidden, so expecting false there fails, while in_hierarchy false holds.
  struct Case {
    std::string line;
    int code;
  };
  // Numbers within 1e-4 are equal; ints compare exactly; a bare word is a string.
  const std::vector<Case> cases = {
      {"expect SessionProbe count 0", 0},
      {"expect SessionProbe count 0.0", 0},
      {"expect SessionProbe count 1", 1},
      {"expect SessionProbe speed 0.10009", 0},
      {"expect SessionProbe speed 0.1002", 1},
      {"expect SessionProbe label start", 0},
      {"expect SessionProbe label \"start\"", 0},
      {"expect SessionProbe label Start", 1},
      {"expect SessionProbe enabled true", 0},
      {"expect SessionProbe enabled \"true\"", 1},
      {"expect /Peer position [1, 2, 3.00004]", 0},
      {"expect /Peer position [1, 2]", 1},
      {"expect /Peer position[1] 2", 0},
      {"expect /Peer position[5] 2", 1},
      {"expect /Peer missing_key 2", 1},
      {"expect SessionProbe.scores value [3,5,8]", 0},
      {"expect SessionProbe.peer path /Peer#SessionPeer", 0},
      {"expect /Canvas/Hidden/Inner in_hierarchy false", 0},
      {"expect /Canvas/Hidden/Inner shown false", 1},
      {"expect scene build_index 0", 0},
      {"expect SessionProbe ref SessionProbe", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result r = run("scene 0\n" + c.line + "\nprint scene\n");
    EXPECT_EQ(r.code, c.code) << r.err;
    // Only a failed expectation has to stop the script before the trailing print; for the passing
    // rows that print is expected to run and its text is not checked.
    if (c.code == 1) {
      EXPECT_THAT(r.err, HasSubstr("script:2: expectation failed: "));
      EXPECT_EQ(r.out, "");
    }
  }
  // The failure text has to give both the value found and the value wanted, so that a script can
  // be corrected without running it again.
  Result r = run("scene 0\nexpect SessionProbe label other\n");
  EXPECT_THAT(r.err, HasSubstr("SessionProbe label is \"start\", expected \"other\""));
}

// --- Extension points ---------------------------------------------------------------------

TEST_F(SessionTest, ModelsPlugInCommandsPrintTargetsAndKeys) {
  // Builds the session by hand instead of calling run(), because the hooks must be added to the
  // session object before its script starts.
  freshEngine();
  std::ostringstream out, err;
  ScriptSession s(*engine_, out, err);
  int held = 0, framesSeen = 0;
  s.addCommand("hold", [&](ScriptSession& ss, const ScriptLine& l) {
    // bad() has to leave the handler, because the next line reads words[1], which does not exist
    // for a bare "hold". words[0] is the command itself, hence the size of 2.
    if (l.words.size() != 2) ss.bad("usage: hold N");
    // The last two arguments are the allowed range, both ends included, and "N" is the name used
    // in the message: "hold 11" ends the script with "N must be between 0 and 10".
    held = static_cast<int>(ss.parseInt(l.words[1], "N", 0, 10));
  });
  s.addFrameHook([&](double) { framesSeen += held; });
  // The object returned here serves both "print held" and "expect held held 2", where the first
  // word is the target and the second a key in the object. The list at the end names the
  // additional words the target accepts, so "print held extra" is allowed and counts three words.
  s.addPrintHook("held", [&](ScriptSession&, const ScriptLine& l) {
    return nlohmann::json{{"held", held}, {"words", l.words.size()}};
  }, {"extra"});
  s.addObjectDescriber([](const GameObject& o, nlohmann::json& j) {
    if (o.name() == "Peer") j["kinematic"] = true;
  });
  // A key added by a describer can be used like a registered field, which is what "expect
  // SessionPeer.speed_kmh value 42.5" checks.
  s.addComponentDescriber([](const Component& c, nlohmann::json& j) {
    if (c.typeName() == "SessionPeer") j["speed_kmh"] = 42.5;
  });
  int code = s.runText(R"(scene 0
hold 2
frames 3
print held
print held extra
expect held held 2
print /Peer
expect SessionPeer.speed_kmh value 42.5
hold 11
)");
  EXPECT_EQ(code, ScriptSession::kBadLine);
  EXPECT_THAT(err.str(), HasSubstr("script:9: N must be between 0 and 10"));
  // Three frames run with held at 2, which gives 6. A frame run while loading the scene would add
  // nothing, since held is still 0 then.
  EXPECT_EQ(framesSeen, 6);
  std::vector<std::string> l;
  std::istringstream in(out.str());
  for (std::string x; std::getline(in, x);) l.push_back(x);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], R"({"ref":"held","held":2,"words":2})");
  EXPECT_EQ(l[1], R"({"ref":"held","held":2,"words":3})");
  EXPECT_THAT(l[2], HasSubstr(R"("kinematic":true)"));
}

// Registered once for every session, the way a model's own file adds its commands.
static SessionExtension pingExtension([](ScriptSession& s) {
  s.addCommand("ping", [](ScriptSession& ss, const ScriptLine& l) {
    // restFrom(1) gives the line's text from word 1 on with its inner spacing kept and the
    // trailing comment removed, so two spaces survive between "one" and "two".
    ss.emit("ping", nlohmann::json{{"words", l.restFrom(1)}});
  });
});

TEST_F(SessionTest, ExtensionsRegisteredStaticallyReachEverySession) {
  // The session is created inside lines(), with no call that adds "ping", so the command can only
  // come from the static registration.
  auto l = lines("ping one  two # not a word\n");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], R"({"ref":"ping","words":"one  two"})");
}

// --- The tuktuk executable ---------------------------------------------------------------

#ifdef TT_TUKTUK_EXE
class RunnerTest : public ::testing::Test {
 protected:
  // Needs the path of the built executable at compile time; the whole fixture is left out when
  // TT_TUKTUK_EXE is not defined.
  void SetUp() override {
    char tmpl[] = "/tmp/runner_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/content/scenes");
    // Build index 0 is the splash scene's file; platform types only, so the test does not
    // depend on the game's scenes.
    write("content/scenes/splash.json",
          R"({"objects": [{"name": "Title", "components": [{"type": "Text",
              "fields": {"text": "Tuk-Tuk Town"}}]}]})");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Folders are not created here, so the parent of rel must already exist. The stream is a
  // temporary that closes at the end of the statement, so the program started afterwards sees the
  // complete file.
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so a missing output file shows up as a
  // failed text comparison and not as an exception.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  struct Run {
    int code;
    std::string out, err;
  };
  // Runs tuktuk with `args` (already shell-quoted where needed) and `input` on stdin.
  Run tuktuk(const std::string& args, const std::string& input = "", const std::string& env = "") {
    // Standard input always comes from this file, so a run without input reaches its end at once
    // and cannot wait on a terminal.
    write("stdin.txt", input);
    // The env text is placed in front of the program name and read by the shell, so it can be a
    // variable assignment, a separate command ending in a semicolon such as ulimit, or a wrapper
    // program such as setpriv. The paths are in single quotes to keep the shell from splitting or
    // expanding them.
    std::string cmd = env + " '" TT_TUKTUK_EXE "' " + args + " <'" + dir_ + "/stdin.txt' >'" +
                      dir_ + "/out.txt' 2>'" + dir_ + "/err.txt'";
    int status = std::system(cmd.c_str());
    // A run that did not exit normally gives -1, which matches none of the expected codes. Both
    // output files are read into strings right away because the next run overwrites them.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ + "/out.txt"),
            slurp(dir_ + "/err.txt")};
  }
  // The fixed seed makes runs comparable and is also what the recording test expects to find in
  // the replay's header.
  std::string headless(const std::string& dataDir) {
    return "--headless --data-dir '" + dir_ + "/" + dataDir + "' --content '" + dir_ +
           "/content' --seed 7";
  }
  std::string dir_;
};

TEST_F(RunnerTest, ASessionKeepsItsSaveAndLogInTheDataDirAcrossRuns) {
  write("first.tts", "prefs set Coins 5\nscene 0\nprint /Title\n");
  Run a = tuktuk(headless("data") + " --script '" + dir_ + "/first.tts'");
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_THAT(a.out, HasSubstr(R"({"ref":"/Title",)"));
  EXPECT_THAT(a.out, HasSubstr(R"("text":"Tuk-Tuk Town")"));
  EXPECT_TRUE(fs::exists(dir_ + "/data/prefs.sqlite"));
  EXPECT_TRUE(fs::exists(dir_ + "/data/tuktuk.log"));

  // The script from stdin; nothing is loaded until the script asks.
  Run b = tuktuk(headless("data") + " --script -", "print prefs\nprint scene\n");
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_THAT(b.out, HasSubstr(R"({"ref":"prefs","Coins":5})"));
  // A build index of -1 means that no scene is loaded: the second run did not ask for one, and the
  // first run's scene is not remembered, unlike its Coins.
  EXPECT_THAT(b.out, HasSubstr(R"("build_index":-1,)"));

  // Without --data-dir the save goes to $XDG_DATA_HOME/tuktuk-town.
  Run c =
      tuktuk("--headless --script -", "prefs set Coins 9\n", "XDG_DATA_HOME='" + dir_ + "/xdg'");
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_TRUE(fs::exists(dir_ + "/xdg/tuktuk-town/prefs.sqlite"));
}

TEST_F(RunnerTest, ACorruptSaveIsMovedAsideAndTheRunGoesOn) {
  fs::create_directories(dir_ + "/data");
  // 4096 bytes of the same letter do not begin with the SQLite header, so the file cannot be
  // opened as a database.
  write("data/prefs.sqlite", std::string(4096, '\x5a'));
  Run r = tuktuk(headless("data") + " --script -", "print prefs\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"ref\":\"prefs\"}\n");
  bool movedAside = false;
  // rfind with start position 0 can only match at the beginning, which makes it a prefix test.
  // Only the prefix is compared because the rest of the name is not fixed.
  for (auto& e : fs::directory_iterator(dir_ + "/data"))
    movedAside |= e.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0;
  EXPECT_TRUE(movedAside);
  EXPECT_THAT(slurp(dir_ + "/data/tuktuk.log"), HasSubstr("could not be read"));
}

TEST_F(RunnerTest, ExitCodesTellWhatWentWrong) {
  write("ok.tts", "scene 0\nexpect /Title text \"Tuk-Tuk Town\"\n");
  write("fails.tts", "scene 0\nexpect /Title text Other\n");
  write("bad.tts", "scene 0\n\nfly /Title 1 2 3\n");
  struct Case {
    std::string args;
    int code;
    std::string err;
  };
  const std::string h = headless("data");
  for (const Case& c : std::vector<Case>{
           {h + " --script '" + dir_ + "/ok.tts'", 0, ""},
           {h + " --script '" + dir_ + "/fails.tts'", 1, "fails.tts:2: expectation failed"},
           {h + " --script '" + dir_ + "/bad.tts'", 2, "bad.tts:3: unknown command"},
           {h + " --script '" + dir_ + "/missing.tts'", 2, "cannot read script"},
           {h + " --script '" + dir_ + "'", 2, "it is a folder"},
           {"--replay '" + dir_ + "/ok.tts'", 2, "is not a replay"},
           {"--replay x --script -", 2, "takes no --script"},
           {h + " --script /dev/zero", 2, "/dev/zero:1: the line is longer than 1048576 bytes"},
           {"--headless", 2, "--headless needs --script"},
           {"--bogus", 2, "unknown option \"--bogus\""},
           {"--headless --seed x --script -", 2, "--seed needs a whole number"},
           {"--headless --script", 2, "--script needs a value"},
           {"--headless --content '" + dir_ + "/nope' --script -", 2, "not a directory"},
       }) {
    SCOPED_TRACE(c.args);
    Run r = tuktuk(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
  Run help = tuktuk("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_THAT(help.out, HasSubstr("--headless"));
}

// The game's own print targets (services, sound, focus) refuse a word they do not take, as
// the engine's do: the run stops at that line with exit 2 and prints nothing for it.
TEST_F(RunnerTest, EveryPrintTargetRefusesWordsItDoesNotTake) {
  struct Case {
    std::string line;
    int code;
    std::string err;
  };
  // The count in the message covers the words after the target, including those that would be
  // accepted alone: "print audio last 3" reports 2, and "print analytics all of it" reports 3.
  for (const Case& c : std::vector<Case>{
           {"print ads", 0, ""},
           {"print audio last", 0, ""},
           {"print ads now", 2, "stdin:2: usage: print ads (got 1 more word(s): \"now\")"},
           {"print analytics all of it", 2, "stdin:2: usage: print analytics (got 3 more"},
           {"print remote values", 2, "stdin:2: usage: print remote (got 1 more"},
           {"print audio first", 2, "stdin:2: usage: print audio | print audio last"},
           {"print audio last 3", 2, "stdin:2: usage: print audio | print audio last (got 2"},
           {"print focus next", 2, "stdin:2: usage: print focus (got 1 more"},
           {"print scene now", 2, "stdin:2: usage: print scene"},
           {"print prefs Coins", 2, "stdin:2: usage: print prefs"},
       }) {
    SCOPED_TRACE(c.line);
    Run r = tuktuk(headless("data") + " --script -", "scene 0\n" + c.line + "\nprint scene\n");
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
    if (c.code == 0) {
      // The scene line comes from the print after the accepted one, which shows that the script
      // went on.
      EXPECT_THAT(r.out, HasSubstr("{\"ref\":\"scene\""));
    } else {
      EXPECT_EQ(r.out, "") << "a refused line prints nothing, and nothing after it runs";
    }
  }
}

TEST_F(RunnerTest, ARecordedSessionReplaysWithTheSameHashesAndLeavesTheSaveAlone) {
  // The scene's frame plus 2.5 s of waiting passes two whole seconds of game time, which gives the
  // "second 1" and "second 2" lines checked below.
  write("play.tts", "prefs set Coins 5\nscene 0\nwait 2.5\nprint /Title\n");
  Run rec = tuktuk(headless("data") + " --record '" + dir_ + "/s.replay' --script '" + dir_ +
                   "/play.tts'");
  ASSERT_EQ(rec.code, 0) << rec.err;
  EXPECT_THAT(slurp(dir_ + "/s.replay"), ::testing::StartsWith("# tuktuk replay\n# seed 7\n"));
  // No seed or data folder is given: the seed is in the recording's header, and a replay does not
  // use the save folder.
  const std::string replay = "--replay '" + dir_ + "/s.replay' --content '" + dir_ + "/content'";
  Run a = tuktuk(replay), b = tuktuk(replay);
  ASSERT_EQ(a.code, 0) << a.err;
  // Only the shape of the hashes is checked, 16 hexadecimal digits for each second, because their
  // values would change with the engine. That they repeat is checked by comparing the two replays.
  EXPECT_THAT(a.out, ::testing::ContainsRegex("second 1 [0-9a-f]{16}\nsecond 2 [0-9a-f]{16}\n"));
  EXPECT_THAT(a.out, HasSubstr("\nend "));
  EXPECT_EQ(a.out, b.out) << "the same replay gives the same hashes";
  // The recording run saved Coins; a replay starts on an empty store of its own.
  EXPECT_THAT(a.out, HasSubstr(R"("text":"Tuk-Tuk Town")"));
  write("peek.tts", "print prefs\n");
  Run peek = tuktuk(headless("data") + " --script '" + dir_ + "/peek.tts'");
  EXPECT_THAT(peek.out, HasSubstr(R"("Coins":5)"));
}

// A replay, and a script being recorded, are read line by line under the script's line cap: an
// endless input stops at once with exit 2, in bounded memory (the run is held to 1 GiB of
// address space, which reading /dev/zero whole would pass), and the recording stays small.
TEST_F(RunnerTest, EndlessReplaysAndRecordedScriptsStopAtTheLineCap) {
#ifdef __SANITIZE_ADDRESS__
  const std::string limit;  // the sanitizer reserves terabytes of address space up front
#else
  // ulimit counts in units of 1024 bytes, so 1048576 is 1 GiB. The semicolon makes it a command of
  // its own in the same shell, and the program started next inherits the limit.
  const std::string limit = "ulimit -v 1048576;";
#endif
  write("endless.replay", "# tuktuk replay\n# seed 3\n" + std::string(2u << 20, 'x'));
  write("endless-header.replay", "# tuktuk replay" + std::string(2u << 20, ' '));
  struct Case {
    std::string args;
    std::string err;
  };
  const std::string rec = dir_ + "/out.replay";
  for (const Case& c : std::vector<Case>{
           {"--replay /dev/zero", "/dev/zero is not a replay"},
           {"--replay '" + dir_ + "/endless-header.replay'", "endless-header.replay is not a replay"},
           {"--replay '" + dir_ + "/endless.replay'",
            "endless.replay:3: the line is longer than 1048576 bytes"},
           {headless("data") + " --record '" + rec + "' --script /dev/zero",
            "/dev/zero:1: the line is longer than 1048576 bytes"},
       }) {
    SCOPED_TRACE(c.args);
    Run r = tuktuk(c.args, "", limit);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
  // The header is written before the script is read, so a recording that fails on its first line
  // holds the header and nothing else.
  EXPECT_EQ(slurp(rec), "# tuktuk replay\n# seed 7\n") << "nothing of the endless line is recorded";
}

TEST_F(RunnerTest, AnEndlessLineOnStdinStopsTheRunWithItsLineNumber) {
  // The third line is ten bytes over the limit of 1 << 20. The scene text in the output shows that
  // earlier lines are carried out before a later one is found to be bad.
  Run r = tuktuk(headless("data") + " --script -",
                 "print scene\n\n" + std::string((1u << 20) + 10, 'x'));
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.err, HasSubstr("stdin:3: the line is longer than"));
  EXPECT_THAT(r.out, HasSubstr("\"build_index\""));
}

// Root reads every folder whatever its mode, so as root the check runs as "nobody".
TEST_F(RunnerTest, ValidateNamesAFolderItCannotRead) {
  fs::create_directories(dir_ + "/content/levels/locked");
  write("content/levels/locked/a.json", R"({"object": {"name": "A"}})");
  ASSERT_EQ(::chmod((dir_ + "/content/levels/locked").c_str(), 0), 0);
  std::string prefix;
  // mkdtemp makes the folder with mode 0700, which would keep the user "nobody" from getting past
  // it to the content below.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    // Goes into the env slot in front of the program name. The shell opens the redirected files
    // before setpriv gives up its rights, so the output can still be written to the test's folder.
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  Run r = tuktuk("--validate '" + dir_ + "/content'", "", prefix);
  ::chmod((dir_ + "/content/levels/locked").c_str(), 0755);
  // An unreadable folder counts as a content error, code 1, and not as a wrong command line, code
  // 2. The mode is restored before the checks so that TearDown can list and delete the folder.
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("levels/locked: cannot read the folder"));
}

// Hostile models and sounds a scene names are each reported by --validate, by file, with exit
// 1: never a hang on a FIFO, an abort on a count of 2^31 - 1 or a cast of a joint of 7e34.
TEST_F(RunnerTest, ValidateNamesEveryHostileModelAndSound) {
  fs::create_directories(dir_ + "/content/models");
  fs::create_directories(dir_ + "/content/sounds");
  auto put = [&](const std::string& rel, const std::vector<std::uint8_t>& bytes) {
    write(rel, std::string(bytes.begin(), bytes.end()));
  };
  put("content/models/joint.glb", testing_support::skinnedTriangleGlb({7e34f}));
  put("content/models/count.glb", testing_support::skinnedTriangleGlb({0, 2147483647}));
  // Opening a FIFO for reading blocks until something opens it for writing, and nothing here does,
  // so the validator has to look at the file type before it opens the file.
  ASSERT_EQ(::mkfifo((dir_ + "/content/models/fifo.glb").c_str(), 0644), 0);
  // The type that matters is the one behind the link: the message has to say character device, and
  // reading the file to its end would never finish.
  ASSERT_EQ(::symlink("/dev/zero", (dir_ + "/content/models/zero.glb").c_str()), 0);
  // Starts from a real music file, so the altered copy differs from a playable one only in what
  // the helper changes.
  const std::string music = slurp(std::string(TT_TEST_CONTENT_DIR) + "/sounds/music_menu.ogg");
  put("content/sounds/comment.ogg",
      testing_support::oggClaimingComment({music.begin(), music.end()}, 0x7fffffffu, 7644));
  std::string objects;
  // The scene gives only the bare model name, such as "joint", and the report names the file as
  // models/joint.glb. The objects are needed because a model is checked when a scene names it.
  for (const char* m : {"joint", "count", "fifo", "zero"})
    objects += std::string(R"({"name": "M_)") + m +
               R"(", "components": [{"type": "MeshRenderer", "fields": {"model": ")" + m +
               "\"}}]},";
  // Each object was added with a comma after it, and JSON does not allow one before the closing
  // bracket.
  objects.pop_back();
  write("content/scenes/models.json", R"({"objects": [)" + objects + "]}");
  write("content/scenes/music.json", R"({"objects": [{"name": "Music", "components": [
              {"type": "AudioSource", "fields": {"clip": "comment"}}]}]})");
  Run r = tuktuk("--validate '" + dir_ + "/content'");
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  // One run has to report all five files, so a bad model or sound must not stop the check of those
  // that follow.
  for (const char* says : {"models/joint.glb: vertex 0 names joint 7e+34",
                           "models/count.glb: positions: accessor 0 reaches outside its buffer",
                           "models/fifo.glb: not a regular file (a FIFO)",
                           "models/zero.glb: not a regular file (a character device)",
                           "sounds/comment.ogg: not an Ogg Vorbis file"})
    EXPECT_THAT(r.out, HasSubstr(says));
}

TEST_F(RunnerTest, ValidateListsEveryErrorOfEveryFile) {
  // The untouched content is checked first. It has to give code 0 and print nothing, so the errors
  // found later come from the two files added below.
  Run clean = tuktuk("--validate '" + dir_ + "/content'");
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out, "");

  // Holds two separate errors, an unknown component type and an unknown field on a known type.
  // Both must be listed, each with the path of the JSON element it concerns.
  write("content/scenes/broken.json", R"({"objects": [{"name": "A", "components": [)"
                                      R"({"type": "NoSuchType"}, {"type": "Text",)"
                                      R"( "fields": {"nope": 1}}]}]})");
  write("content/scenes/truncated.json", R"({"objects": [)");
  Run r = tuktuk("--validate '" + dir_ + "/content'");
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.out, HasSubstr("scenes/broken.json: /objects/0/components/0"));
  EXPECT_THAT(r.out, HasSubstr("scenes/broken.json: /objects/0/components/1/fields/nope"));
  EXPECT_THAT(r.out, HasSubstr("scenes/truncated.json"));
  // Two errors from broken.json and one from truncated.json make 3. The list goes to standard
  // output and the total to the error stream.
  EXPECT_THAT(r.err, HasSubstr("3 error(s)"));
}
#endif

}  // namespace
}  // namespace engine
