/*
 * Runs a line-based text script against a live Engine. run() reads a line, splitLine cuts it into
 * words, and runLine hands it to the handler registered under the first word, which checks the
 * words and then acts on the engine or steps frames. Errors travel as exceptions: bad() and
 * failExpectation() throw, and run() turns what it catches into a message and a return code that
 * ends the script. "print" and "expect" share describe(), which resolves a REF to an object, a
 * component or a plain value and renders it as JSON. The quit_ flag links run(), runFrames() and
 * the waiting commands, so a quit stops all of them.
 */
#include "platform/engine/session.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/engine/assets.h"
#include "platform/engine/codec.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui.h"

namespace engine {

using Json = nlohmann::json;

namespace {

// Long enough for any test or QA run; short enough that a typo cannot hang CI for days.
constexpr double kMaxWaitSeconds = 24 * 3600;
constexpr long long kMaxFrames = 10'000'000;

// A function-local static is built on first use, so a SessionExtension constructed during static
// initialization in another source file finds the list ready.
std::vector<std::function<void(ScriptSession&)>>& extensions() {
  static std::vector<std::function<void(ScriptSession&)>> e;
  return e;
}

}  // namespace

// std::getline with a length limit: stops reading at kMaxScriptLineBytes.
LineRead readScriptLine(std::istream& in, std::string& out) {
  out.clear();
  std::streambuf* sb = in.rdbuf();
  // A stream already at its end gives End without touching the buffer; Failed is reported only for
  // a real read error (badbit).
  if (!in.good() || !sb) return in.bad() ? LineRead::Failed : LineRead::End;
  using Traits = std::char_traits<char>;
  for (;;) {
    Traits::int_type c;
    // Reading the buffer directly bypasses the exception handling that istream's own functions
    // have, so a throwing buffer is turned into badbit here.
    try {
      c = sb->sbumpc();
    } catch (...) {
      in.setstate(std::ios::badbit);
      return LineRead::Failed;
    }
    if (Traits::eq_int_type(c, Traits::eof())) {
      in.setstate(std::ios::eofbit);
      // A last line without a newline still counts. "a\nb" gives a, b, then End, while "a\n" gives
      // a and then End, with no extra empty line.
      return out.empty() ? LineRead::End : LineRead::Line;
    }
    if (Traits::to_char_type(c) == '\n') return LineRead::Line;
    // Tested after the newline check, so a line of exactly the limit passes. The byte over the
    // limit is already consumed and the rest of the line stays in the stream, so the caller cannot
    // go on as if it stood at a line start.
    if (out.size() >= kMaxScriptLineBytes) return LineRead::TooLong;
    out += Traits::to_char_type(c);
  }
}

namespace {

constexpr std::size_t kMaxLineBytes = kMaxScriptLineBytes;

LineRead readLine(std::istream& in, std::string& out) {
  return readScriptLine(in, out);
}

// '\r' counts as blank, so scripts with CRLF line ends split the same way as those with LF.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits a line into words; '#' at the start of a word (outside quotes) begins a comment, so
// "/Player#CarManager" and "\"#ffa800\"" are words, not comments.
ScriptLine splitLine(int number, const std::string& raw, std::string* error) {
  // Words keep their quotes and backslashes. For set A.b "x y" # note the words are set, A.b and
  // "x y", with starts 0, 4 and 8. The starts are offsets into raw and also hold for text, which
  // is a prefix of raw.
  ScriptLine line;
  line.number = number;
  std::size_t i = 0, n = raw.size();
  std::size_t end = n;
  while (i < n) {
    while (i < n && isBlank(raw[i])) ++i;
    if (i >= n) break;
    if (raw[i] == '#') {
      end = i;
      break;
    }
    std::size_t start = i;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(raw[i]))) {
      // A backslash matters only inside quotes. Stepping over two characters keeps an escaped
      // quote from closing the text.
      if (quoted && raw[i] == '\\' && i + 1 < n) {
        i += 2;
        continue;
      }
      // A quote may open in the middle of a word, so a="b c" stays one word.
      if (raw[i] == '"') quoted = !quoted;
      ++i;
    }
    if (quoted) {
      *error = "a quoted text is not closed";
      // This return leaves text empty and words incomplete, so the caller must look at error
      // first. On success error is not written, so it has to be empty on entry.
      return line;
    }
    line.words.push_back(raw.substr(start, i - start));
    line.starts.push_back(start);
  }
  // Cutting the comment off here keeps it out of restFrom(), which hands the tail of the text to
  // handlers.
  line.text = raw.substr(0, end);
  while (!line.text.empty() && isBlank(line.text.back())) line.text.pop_back();
  return line;
}

std::string describeWord(const std::string& w) {
  return "\"" + w + "\"";
}

// Safe to look at: reachable from the engine's roots (a pointer into a removed object is never
// dereferenced).
bool findLive(const GameObject& o, const GameObject* obj, const Component* comp) {
  // Only the address of obj is compared; the flag is read from o, which was reached through the
  // live tree. An object marked destroyed counts as gone even while it is still linked.
  if (obj && &o == obj) return !o.destroyed();
  if (comp)
    for (auto& c : o.components())
      if (c.get() == comp) return !c->destroyed();
  for (auto& ch : o.children())
    if (findLive(*ch, obj, comp)) return true;
  return false;
}
// Walks the scene tree until it finds a match, so the cost grows with the number of objects.
bool liveObject(const Engine& e, const GameObject* obj) {
  if (!obj) return false;
  for (auto& r : e.roots())
    if (findLive(*r, obj, nullptr)) return true;
  return false;
}
bool liveComponent(const Engine& e, const Component* comp) {
  if (!comp) return false;
  for (auto& r : e.roots())
    if (findLive(*r, nullptr, comp)) return true;
  return false;
}

Json vec3Json(Vec3 v) {
  return Json::array({v.x, v.y, v.z});
}

// Resolves references of a `set` value against the live scene.
class LiveResolver : public RefResolver {
 public:
  explicit LiveResolver(Engine& e) : engine_(e) {}
  // Failures are thrown as FieldError, since this runs inside a field's read(); the set command
  // catches them and adds the target's name.
  GameObject* object(const std::string& ref) override {
    if (ref.empty() || ref[0] != '/')
      throw FieldError("object path \"" + ref + "\" must start with '/'");
    GameObject* g = engine_.find(ref);
    if (!g) throw FieldError("no object at \"" + ref + "\"");
    return g;
  }
  Component* component(const std::string& ref, const std::string& wantType,
                       bool (*check)(Component*)) override {
    // Without a '#', hash is npos and substr takes the whole string as the path. The null type
    // then tells componentForRef that the reference named no type.
    auto hash = ref.find('#');
    GameObject* obj = object(ref.substr(0, hash));
    if (hash == std::string::npos) return componentForRef(*obj, ref, nullptr, wantType, check);
    std::string type = ref.substr(hash + 1);
    return componentForRef(*obj, ref, &type, wantType, check);
  }
  void* asset(const std::string& kind, const std::string& name) override {
    return requireAsset(kind, name);
  }

 private:
  Engine& engine_;
};

// "Type", "Type.field", "Type.field[3]".
struct ParsedRef {
  std::string type;
  std::string field;
  // -1 means that no index was written; parseTypeRef refuses negative ones, so the two cannot be
  // confused.
  int index = -1;
};

// "Shop.items[3]" gives type "Shop", field "items" and index 3. Only the first dot splits, so
// later dots stay in the field name. Parts that are absent are not reset and a failure may leave
// out half filled, so pass a fresh ParsedRef.
bool parseTypeRef(const std::string& ref, ParsedRef* out, std::string* error) {
  auto dot = ref.find('.');
  out->type = ref.substr(0, dot);
  if (out->type.empty()) {
    *error = "a REF is an object path (\"/Canvas/Panel\"), Type, Type.field or Type.field[i]";
    return false;
  }
  if (dot == std::string::npos) return true;
  std::string rest = ref.substr(dot + 1);
  auto open = rest.find('[');
  out->field = rest.substr(0, open);
  if (out->field.empty()) {
    *error = "no field name after \"" + out->type + ".\"";
    return false;
  }
  if (open != std::string::npos) {
    std::string idx = rest.substr(open + 1);
    // idx still holds the closing bracket here, so the shortest valid text is two characters, such
    // as "3]".
    if (idx.size() < 2 || idx.back() != ']') {
      *error = "an index is written [N]";
      return false;
    }
    idx.pop_back();
    int v = -1;
    auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), v);
    // from_chars stops at the first character it cannot use, so p must have reached the end: "3x"
    // is refused. A number too large for int shows up in ec.
    if (ec != std::errc() || p != idx.data() + idx.size() || v < 0) {
      *error = "index [" + idx + "] is not a whole number >= 0";
      return false;
    }
    out->index = v;
  }
  return true;
}

// Looks up KEY, or KEY[i][j] into arrays, and KEY[i].name into the objects they hold, in a
// printed object.
const Json* lookupKey(const Json& j, const std::string& key) {
  // The whole key is tried first, so a printed key that itself contains brackets or dots is found
  // as it stands.
  if (j.is_object() && j.contains(key)) return &j[key];
  auto open = key.find('[');
  // Paths are followed only from a bracket onward; a key such as "a.b" without one is looked up
  // only as a whole.
  if (open == std::string::npos || open == 0) return nullptr;
  std::string base = key.substr(0, open);
  // Indexing a const Json with a missing key is undefined behavior, so each step checks that the
  // key or the index exists before it moves on.
  if (!j.is_object() || !j.contains(base)) return nullptr;
  const Json* cur = &j[base];
  std::size_t i = open;
  // For "cars[2].pos[0]" the base is cars, then the loop takes element 2, member pos and element
  // 0. Each pass consumes one ".name" or one "[i]" and leaves i on the character after it.
  while (i < key.size()) {
    if (key[i] == '.') {
      std::size_t end = key.find_first_of(".[", i + 1);
      std::string name = key.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      if (name.empty() || !cur->is_object() || !cur->contains(name)) return nullptr;
      cur = &(*cur)[name];
      i = end == std::string::npos ? key.size() : end;
      continue;
    }
    // After a closing bracket only '.' or '[' may follow, so "cars[2]x" finds nothing.
    if (key[i] != '[') return nullptr;
    auto close = key.find(']', i);
    if (close == std::string::npos) return nullptr;
    std::string idx = key.substr(i + 1, close - i - 1);
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), v);
    if (ec != std::errc() || p != idx.data() + idx.size() || idx.empty()) return nullptr;
    if (!cur->is_array() || v >= cur->size()) return nullptr;
    cur = &(*cur)[v];
    i = close + 1;
  }
  return cur;
}

const char* shadowsName(QualitySettings::Shadows s) {
  switch (s) {
    case QualitySettings::Shadows::Off:
      return "off";
    case QualitySettings::Shadows::HardOnly:
      return "hard_only";
    case QualitySettings::Shadows::All:
      return "all";
  }
  return "?";
}

}  // namespace

// --- ScriptLine ---------------------------------------------------------------------------

std::string ScriptLine::restFrom(std::size_t i) const {
  // An index past the last word gives an empty string, which is how handlers notice that an
  // optional argument was left out. Otherwise the original spacing is kept: restFrom(2) of set A.b
  // [1, 2] is "[1, 2]".
  if (i >= starts.size()) return {};
  std::string r = text.substr(starts[i]);
  while (!r.empty() && isBlank(r.back())) r.pop_back();
  return r;
}

// --- Extensions ---------------------------------------------------------------------------

SessionExtension::SessionExtension(std::function<void(ScriptSession&)> install) {
  // Only recorded here; the installer runs once for each ScriptSession constructed afterwards, and
  // sessions that already exist do not get it.
  extensions().push_back(std::move(install));
}

// --- Session ------------------------------------------------------------------------------

ScriptSession::ScriptSession(Engine& engine, std::ostream& out, std::ostream& err)
    : engine_(engine), out_(out), err_(err) {
  // Built-ins go first, so an extension that registers the same command or print name replaces the
  // built-in one.
  installBuiltins();
  for (auto& install : extensions()) install(*this);
}

ScriptSession::~ScriptSession() = default;

void ScriptSession::addCommand(std::string name, Command handler) {
  commands_[std::move(name)] = std::move(handler);
}
void ScriptSession::addPrintHook(std::string name, PrintHook hook,
                                 std::vector<std::string> options) {
  // The options are the extra words that "print NAME" accepts after the name; an empty list allows
  // the name alone.
  printHooks_[std::move(name)] = {std::move(hook), std::move(options)};
}
void ScriptSession::addObjectDescriber(ObjectDescriber d) {
  // Describers run in the order they were added and write into the same JSON object, so a later
  // one can overwrite an earlier one's keys.
  objectDescribers_.push_back(std::move(d));
}
void ScriptSession::addComponentDescriber(ComponentDescriber d) {
  componentDescribers_.push_back(std::move(d));
}
void ScriptSession::addFrameHook(FrameHook hook) {
  frameHooks_.push_back(std::move(hook));
}

// Does not return. Callers use a pointer straight after a check that ends in bad(), so it must go
// on throwing.
void ScriptSession::bad(const std::string& message) const {
  throw ScriptError(message);
}
// A type of its own lets run() return kExpectFailed, keeping a wrong result apart from a line that
// could not be carried out.
void ScriptSession::failExpectation(const std::string& message) const {
  throw ExpectationFailed(message);
}

// Only writes the message; the script continues unless the caller also throws or returns.
void ScriptSession::note(const std::string& message) {
  err_ << name_ << ":" << lineNo_ << ": " << message << "\n";
}

int ScriptSession::runText(const std::string& script, const std::string& name) {
  std::istringstream in(script);
  return run(in, name);
}

// The hook sees each line as it was read, before splitting, including blank lines, comments and
// the lines skipped after a quit.
void ScriptSession::setLineHook(std::function<void(const std::string&)> hook) {
  lineHook_ = std::move(hook);
}

int ScriptSession::run(std::istream& script, const std::string& name, int linesBefore) {
  name_ = name;
  lineNo_ = linesBefore;
  quit_ = false;
  Device::clearQuitRequest();  // a quit from an earlier session is not this one's
  std::string raw;
  for (;;) {
    LineRead got = readLine(script, raw);
    if (got == LineRead::End) break;
    ++lineNo_;
    if (got == LineRead::TooLong) {
      note("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes; stopping");
      return kBadLine;
    }
    if (got == LineRead::Failed) {
      note("the script could not be read any further");
      return kBadLine;
    }
    if (lineNo_ == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // editors' BOM
    if (lineHook_) lineHook_(raw);
    std::string splitError;
    ScriptLine line = splitLine(lineNo_, raw, &splitError);
    // Catch clauses are tried in order, so the general std::exception one has to stay last for a
    // failed expectation to keep its own return code.
    try {
      // Raised inside the try so that an unclosed quote gets the same message form and return code
      // as other bad lines.
      if (!splitError.empty()) bad(splitError);
      if (line.words.empty()) continue;
      runLine(line);
    } catch (const ScriptError& e) {
      note(e.what());
      return kBadLine;
    } catch (const ExpectationFailed& e) {
      note(std::string("expectation failed: ") + e.what());
      return kExpectFailed;
    } catch (const std::exception& e) {
      // Game code or the engine threw; the line could not be carried out.
      note(std::string("the line failed: ") + e.what());
      return kBadLine;
    }
    // Flushed after each command, so the output of finished lines is already out if a later one
    // brings the process down.
    out_.flush();
    // runFrames() sees a quit only when frames run; a press or a call can ask for one without
    // running a frame.
    if (Device::quitRequested()) quit_ = true;  // also when a call or a press asked for it
    if (quit_) {
      int skipped = 0;
      // The rest is read only to count the commands that will not run. Blank and comment lines
      // have no words and are left out of the count. The number 0 passed to splitLine is not used.
      for (LineRead rest; (rest = readLine(script, raw)) == LineRead::Line;) {
        if (lineHook_) lineHook_(raw);
        std::string ignored;
        if (!splitLine(0, raw, &ignored).words.empty()) ++skipped;
      }
      note("the game quit; " + std::to_string(skipped) + " line(s) after this one not run");
      return kOk;
    }
  }
  return kOk;
}

void ScriptSession::runLine(const ScriptLine& line) {
  // The line must have at least one word; run() skips blank lines before it gets here.
  auto it = commands_.find(line.words[0]);
  if (it == commands_.end()) {
    std::string known;
    for (auto& [name, _] : commands_) known += (known.empty() ? "" : ", ") + name;
    bad("unknown command " + describeWord(line.words[0]) + " (known: " + known + ")");
  }
  it->second(*this, line);
}

void ScriptSession::runFrames(long long n) {
  for (long long i = 0; i < n && !quit_; ++i) {
    // Asked again for each frame, so a cap changed by the game applies from the next one. The
    // hooks run before the engine and get the same dt as the frame that follows. A quit takes
    // effect only once the current frame is complete.
    double dt = engine_.capDelta();
    for (auto& h : frameHooks_) h(dt);
    engine_.frame(dt);
    // Values a full disk refused are tried again about once a second of play.
    if (PreferenceStore::UnsavedCount() > 0 && engine_.time().frameCount() % 60 == 0)
      PreferenceStore::RetryUnsaved();
    if (Device::quitRequested()) quit_ = true;
  }
}

// --- Parsing words ------------------------------------------------------------------------

long long ScriptSession::parseInt(const std::string& word, const std::string& what, long long lo,
                                  long long hi) const {
  // The whole word must be used up, so "12a" and "1.5" fail, and so does "+5", because from_chars
  // takes no plus sign. A value too large for long long is reported as not a whole number. Callers
  // that narrow to int pass bounds within int, so their casts lose nothing.
  long long v = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || p != word.data() + word.size() || word.empty())
    bad(what + " must be a whole number, got " + describeWord(word));
  if (v < lo || v > hi)
    bad(what + " must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " +
        word);
  return v;
}

double ScriptSession::parseNumber(const std::string& word, const std::string& what, double lo,
                                  double hi) const {
  double v = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // from_chars also accepts "inf" and "nan". The finite check is needed because NaN would pass the
  // range test below: both of its comparisons are false.
  if (ec != std::errc() || p != word.data() + word.size() || word.empty() || !std::isfinite(v))
    bad(what + " must be a number, got " + describeWord(word));
  if (v < lo || v > hi) {
    // A stream prints the bounds in short form, 86400 where std::to_string would give
    // 86400.000000.
    std::ostringstream msg;
    msg << what << " must be between " << lo << " and " << hi << ", got " << word;
    bad(msg.str());
  }
  return v;
}

Json ScriptSession::parseValue(const std::string& text, const std::string& what) const {
  if (text.empty()) bad("missing " + what);
  Json j;
  std::string err;
  if (parseJsonText(text, &j, &err)) return j;
  // JSON is tried first, so true and 12 become a boolean and a number, while Foo falls through to
  // here and becomes a text. Input that opens with a quote or a bracket was meant as JSON, so its
  // parse error is reported instead.
  if (text.find_first_of(" \t") == std::string::npos && text[0] != '"' && text[0] != '[' &&
      text[0] != '{')
    return text;  // a bare word
  bad(what + " is not JSON (" + err + "); quote a text that contains spaces");
}

// A word that may be a quoted JSON string.
static std::string unquote(const ScriptSession& s, const std::string& word,
                           const std::string& what) {
  // An unquoted word is returned as it stands, backslashes included, and is not parsed: 12 stays
  // the text "12".
  if (word.empty() || word[0] != '"') return word;
  Json j = s.parseValue(word, what);
  if (!j.is_string()) s.bad(what + " must be a text");
  return j.get<std::string>();
}

// --- Output -------------------------------------------------------------------------------

Json ScriptSession::rounded(const Json& j) {
  // Works through arrays and objects recursively and touches only floating-point numbers;
  // integers, texts and booleans come back unchanged.
  if (j.is_number_float()) {
    double v = j.get<double>();
    // JSON has no NaN or infinity, so these become null.
    if (!std::isfinite(v)) return nullptr;
    // Four decimals: 0.123456 becomes 0.1235. From 1e15 on, neighboring doubles are at least 0.125
    // apart, so there are no fourth decimals to round.
    if (std::fabs(v) < 1e15) v = std::round(v * 1e4) / 1e4;
    if (v == 0) v = 0;  // no "-0.0"
    return v;
  }
  if (j.is_array()) {
    Json a = Json::array();
    for (const auto& e : j) a.push_back(rounded(e));
    return a;
  }
  if (j.is_object()) {
    Json o = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = rounded(it.value());
    return o;
  }
  return j;
}

bool ScriptSession::sameValue(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    // Two integers are compared exactly; as doubles, large neighbors above 2^53 could look equal.
    if (a.is_number_integer() && b.is_number_integer())
      return a.get<long long>() == b.get<long long>();
    double x = a.get<double>(), y = b.get<double>();
    // The tolerance is 0.0001 up to a magnitude of 100 and relative above that: around 50000 it is
    // 0.05. Rounding to four decimals moves a value by at most 0.00005, so a script may state the
    // unrounded value and still match.
    double tol = std::max(1e-4, 1e-6 * std::max(std::fabs(x), std::fabs(y)));
    return std::fabs(x - y) <= tol;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of a in b is enough to show that both have the same keys.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !sameValue(it.value(), b[it.key()])) return false;
    return true;
  }
  return a == b;
}

std::string ScriptSession::exactNumber(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return "0";  // no "-0"
  // The shortest form of a double takes at most 24 characters, so the buffer always suffices and
  // the error code is not checked.
  char buf[64];
  std::to_chars_result r;
  // Most values are floats widened to double: the float's shortest text reads back the same.
  auto f = static_cast<float>(v);
  // The float 0.1 widened to double would print as 0.10000000149011612; when the value survives
  // the trip through float, it prints as 0.1.
  if (static_cast<double>(f) == v)
    r = std::to_chars(buf, buf + sizeof buf, f);
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ScriptSession::exactText(const Json& j) {
  // Arrays and objects are written by hand below so that each number inside them also goes through
  // exactNumber(); dump() would print the widened digits.
  if (j.is_number_float()) return exactNumber(j.get<double>());
  if (j.is_array()) {
    std::string s = "[";
    for (std::size_t i = 0; i < j.size(); ++i) s += (i ? "," : "") + exactText(j[i]);
    return s + "]";
  }
  if (j.is_object()) {
    std::string s = "{";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      s += (first ? "" : ",") + Json(it.key()).dump() + ":" + exactText(it.value());
      first = false;
    }
    return s + "}";
  }
  // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
  // default handler would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ScriptSession::emit(const std::string& ref, const Json& j) {
  // Each printed value is one line of JSON with "ref" first. A "ref" key in j is skipped below so
  // that the key does not appear twice.
  std::string line = "{\"ref\":" + exactText(Json(ref));
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "ref") continue;
      line += "," + exactText(Json(it.key())) + ":" + exactText(it.value());
    }
  } else {
    line += ",\"value\":" + exactText(j);
  }
  out_ << line << "}\n";
}

// --- REFs ---------------------------------------------------------------------------------

Component* ScriptSession::componentOfType(const std::string& type, bool required) {
  Component* c = engine_.findComponentByTypeName(type, true);
  // With required false, the caller gets null and must deal with a scene that has no such
  // component.
  if (!c && required) bad("there is no " + type + " in the scene");
  return c;
}

RefTarget ScriptSession::resolve(const std::string& ref) {
  // On return one of object, component or value is filled in; whatever cannot be resolved ends in
  // bad().
  RefTarget t;
  if (ref.empty()) bad("missing REF");
  if (ref[0] == '/') {
    auto hash = ref.find('#');
    GameObject* obj = engine_.find(ref.substr(0, hash));
    if (!obj || obj->destroyed()) bad("no object at " + describeWord(ref.substr(0, hash)));
    if (hash == std::string::npos) {
      t.object = obj;
      return t;
    }
    t.component = obj->getComponentByType(ref.substr(hash + 1));
    if (!t.component) bad("no " + ref.substr(hash + 1) + " on " + describeWord(obj->path()));
    return t;
  }

  ParsedRef p;
  std::string err;
  if (!parseTypeRef(ref, &p, &err)) bad("bad REF " + describeWord(ref) + ": " + err);
  const TypeInfo* type = Registry::global().find(p.type);
  if (!type) bad("bad REF " + describeWord(ref) + ": no component type " + describeWord(p.type));
  if (p.field.empty()) {
    t.component = componentOfType(p.type, true);
    return t;
  }

  const FieldInfo* f = type->field(p.field);
  if (!f) {
    // Keys that a component shows without a registered field (describe(), describers).
    if (Component* c = componentOfType(p.type, false)) {
      Json j = describeComponent(*c);
      // Puts the index back in its written form, such as "items[3]", because lookupKey() takes the
      // key as text.
      std::string key = p.field + (p.index >= 0 ? "[" + std::to_string(p.index) + "]" : "");
      if (const Json* v = lookupKey(j, key)) {
        t.value = *v;
        return t;
      }
    }
    bad("bad REF " + describeWord(ref) + ": " + p.type + " has no field " + describeWord(p.field));
  }
  // A static field can be read with no instance in the scene, so c may be null from here on; other
  // fields need a component.
  Component* c = f->isStatic ? componentOfType(p.type, false) : componentOfType(p.type, true);
  if (p.index >= 0 && f->typeName.rfind("list<", 0) != 0)
    bad("bad REF " + describeWord(ref) + ": " + p.type + "." + p.field + " is not a list");

  FieldTarget ft = f->target(c, p.index);
  // The field may still hold the address of a removed object, so the pointer is searched for in
  // the live scene before it is handed on. A stale one is shown as null.
  if (ft.object) {
    if (liveObject(engine_, ft.object)) {
      t.object = ft.object;
    } else {
      t.value = nullptr;  // the object it named is gone
    }
    return t;
  }
  if (ft.component) {
    if (liveComponent(engine_, ft.component)) {
      t.component = ft.component;
    } else {
      t.value = nullptr;
    }
    return t;
  }
  if (ft.value) {
    t.value = *ft.value;
    return t;
  }
  // An empty reference, or an index past the end of the list.
  Json whole = f->write(c);
  // Writing out the whole list tells an empty entry from an index past the end: with 3 entries,
  // [1] gives what the list holds there, and [5] fails with "has 3 entries".
  if (p.index >= 0) {
    if (!whole.is_array() || static_cast<std::size_t>(p.index) >= whole.size())
      bad("bad REF " + describeWord(ref) + ": " + p.type + "." + p.field + " has " +
          std::to_string(whole.is_array() ? whole.size() : 0) + " entries");
    t.value = whole[static_cast<std::size_t>(p.index)];
  } else {
    t.value = whole;
  }
  return t;
}

GameObject* ScriptSession::resolveObject(const std::string& ref) {
  RefTarget t = resolve(ref);
  if (t.object) return t.object;
  // A component stands for the object it sits on, so Type works wherever an object is wanted. A
  // REF that leads to a plain value is refused.
  if (t.component) return &t.component->gameObject();
  bad(describeWord(ref) + " is not an object");
}

Json ScriptSession::describeObject(const GameObject& obj) {
  Json j = Json::object();
  // The basic keys are written first, then components and describers add to the same object, so
  // they can overwrite a basic key of the same name.
  const Transform& tr = obj.transform();
  j["path"] = obj.path();
  j["shown"] = obj.activeSelf();
  j["in_hierarchy"] = obj.activeInHierarchy();
  j["position"] = vec3Json(tr.position());
  j["euler"] = vec3Json(tr.eulerAngles());
  j["local_position"] = vec3Json(tr.localPosition());
  j["scale"] = vec3Json(tr.localScale());
  for (auto& c : obj.components())
    if (!c->destroyed()) c->describe(j);
  for (auto& d : objectDescribers_) d(obj, j);
  return j;
}

Json ScriptSession::describeComponent(const Component& c) {
  Json j = Json::object();
  if (const TypeInfo* t = c.type()) {
    for (const FieldInfo& f : t->fields)
      if (f.isValue) j[f.name] = f.write(&c);
  }
  // Collected in a separate object so that registered fields win: the loop below copies only the
  // keys that are not there yet.
  Json shown = Json::object();
  c.describe(shown);
  for (auto it = shown.begin(); it != shown.end(); ++it)
    if (!j.contains(it.key())) j[it.key()] = it.value();
  // Written after the fields, so a field called path, type or enabled cannot hide these. Only the
  // describers that follow can still change them.
  j["path"] = componentRefJson(&c);
  j["type"] = c.typeName();
  j["enabled"] = c.enabled();
  for (auto& d : componentDescribers_) d(c, j);
  return j;
}

Json ScriptSession::describe(const std::string& ref) {
  // A print hook answers for its own name only while it is a single word.
  if (auto it = printHooks_.find(ref); it != printHooks_.end()) {
    // Builds the line that "print NAME" would have produced, so a hook works the same under
    // expect. The starts are 0 and 6 because "print " is six characters long.
    ScriptLine line;
    line.number = lineNo_;
    line.text = "print " + ref;
    line.words = {"print", ref};
    line.starts = {0, 6};
    return it->second.hook(*this, line);
  }
  RefTarget t = resolve(ref);
  if (t.object) return describeObject(*t.object);
  if (t.component) return describeComponent(*t.component);
  Json j = Json::object();
  // A plain value is wrapped under the key "value", so a script checks it with: expect Type.field
  // value 5.
  j["value"] = t.value ? *t.value : Json(nullptr);
  return j;
}

// --- Built-in commands --------------------------------------------------------------------

namespace {

void wantWords(const ScriptSession& s, const ScriptLine& l, std::size_t lo, std::size_t hi,
               const char* usage) {
  // The counts include the command word itself, so "scene N" asks for exactly 2.
  if (l.words.size() < lo || l.words.size() > hi) s.bad(std::string("usage: ") + usage);
}

}  // namespace

void ScriptSession::installBuiltins() {
  addCommand("scene", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "scene N");
    int index = static_cast<int>(s.parseInt(l.words[1], "the build index", 0, INT_MAX));
    std::string err;
    if (!s.engine().loadSceneNow(index, &err)) s.bad(err);
    // One frame runs in the new scene before the next script line.
    s.runFrames(1);
  });

  addCommand("wait", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "wait SECONDS");
    // Frames run while more than half a frame remains, which rounds to the nearest count. With a
    // frame of 0.1 s, 0.27 gives 3 frames and 0.23 gives 2. Comparing with zero would let tiny
    // rounding errors add a frame.
    double remaining = s.parseNumber(l.words[1], "the seconds", 0, kMaxWaitSeconds);
    // Frames follow the cap even when the game changes it during the wait.
    while (!s.quit() && remaining > s.engine().capDelta() / 2) {
      // Subtracted before the frame runs, because the game may change the cap during it and the
      // time charged must be that of the frame about to run.
      remaining -= s.engine().capDelta();
      s.runFrames(1);
    }
  });

  addCommand("frames", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "frames N");
    s.runFrames(s.parseInt(l.words[1], "the frame count", 0, kMaxFrames));
  });

  addCommand("prefs", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() >= 2 && l.words[1] == "clear") {
      wantWords(s, l, 2, 2, "prefs clear");
      if (!PreferenceStore::Clear())
        s.bad("prefs clear: " + PreferenceStore::backend().lastError());
      return;
    }
    if (l.words.size() >= 2 && l.words[1] == "set") {
      wantWords(s, l, 4, 4, "prefs set KEY VALUE");
      // The key may be quoted, so it can contain spaces.
      std::string key = unquote(s, l.words[2], "the key");
      if (key.empty()) s.bad("the key must not be empty");
      int v = static_cast<int>(s.parseInt(l.words[3], "the value", INT_MIN, INT_MAX));
      if (!PreferenceStore::SetInt(key, v))
        s.bad("prefs set: the value is kept for this session but was not saved: " +
              PreferenceStore::backend().lastError());
      return;
    }
    s.bad("usage: prefs set KEY VALUE | prefs clear");
  });

  addCommand("device", [](ScriptSession& s, const ScriptLine& l) {
    const std::string what = l.words.size() >= 2 ? l.words[1] : "";
    if (what == "memory") {
      wantWords(s, l, 3, 3, "device memory MB");
      Device::overrideMemory(static_cast<int>(s.parseInt(l.words[2], "the memory", 0, INT_MAX)));
    } else if (what == "internet") {
      wantWords(s, l, 3, 3, "device internet on|off");
      if (l.words[2] != "on" && l.words[2] != "off") s.bad("usage: device internet on|off");
      Device::overrideInternet(l.words[2] == "on");
    } else if (what == "screen") {
      wantWords(s, l, 5, 5, "device screen W H DPI");
      int w = static_cast<int>(s.parseInt(l.words[2], "the width", 1, 100000));
      int h = static_cast<int>(s.parseInt(l.words[3], "the height", 1, 100000));
      float dpi = static_cast<float>(s.parseNumber(l.words[4], "the dpi", 0, 100000));
      Device::overrideScreen(w, h, dpi);
    } else if (what == "input") {
      wantWords(s, l, 3, 3, "device input keyboard|pad|touch");
      bool found = false;
      // The accepted words come from Device::inputName(), so they match what "print device" shows
      // as input.
      for (Device::Input in : {Device::Input::Keyboard, Device::Input::Pad, Device::Input::Touch}) {
        if (l.words[2] == Device::inputName(in)) {
          Device::setInputInUse(in);
          found = true;
        }
      }
      if (!found) s.bad("usage: device input keyboard|pad|touch");
    } else {
      s.bad("usage: device memory MB | device internet on|off | device screen W H DPI | "
            "device input keyboard|pad|touch");
    }
  });

  addCommand("press", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "press REF");
    RefTarget t = s.resolve(l.words[1]);
    Button* b = nullptr;
    // A REF to a component must name the Button itself; only a REF to an object is searched for
    // one.
    if (t.component) b = dynamic_cast<Button*>(t.component);
    if (!b && t.object) b = t.object->getComponent<Button>();
    if (!b) s.bad("no Button at " + describeWord(l.words[1]));
    std::string why;
    // A refused click is only noted and the script goes on; a missing Button above is an error
    // that stops it.
    if (!b->click(&why)) s.note("press " + l.words[1] + ": not clicked: " + why);
  });

  addCommand("call", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() < 2) s.bad("usage: call Type.Operation [ARG]");
    const std::string& target = l.words[1];
    auto dot = target.find('.');
    // Both sides of the first dot must be non-empty, so "Shop." and ".Open" are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
      s.bad("usage: call Type.Operation [ARG]");
    std::string type = target.substr(0, dot), op = target.substr(dot + 1);
    const TypeInfo* info = Registry::global().find(type);
    if (!info) s.bad("no component type " + describeWord(type));
    const OpInfo* opInfo = info->op(op);
    if (!opInfo) s.bad(type + " has no operation " + describeWord(op));
    OpArg arg;
    std::string text = l.restFrom(2);
    if (!text.empty()) {
      if (opInfo->arg == ArgKind::None) s.bad(target + " takes no argument");
      int i = 0;
      double d = 0;
      const char* b = text.data();
      const char* e = b + text.size();
      // The argument's type follows from its form: 3 is an int, 3.5 a float and 3x a text. A whole
      // number too large for int falls through to float. Quoting forces a text, so "3" in quotes
      // is passed as the text 3.
      if (auto r = std::from_chars(b, e, i); r.ec == std::errc() && r.ptr == e) {
        arg = i;
      } else if (auto r2 = std::from_chars(b, e, d);
                 r2.ec == std::errc() && r2.ptr == e && std::isfinite(d)) {
        arg = static_cast<float>(d);
      } else {
        arg = unquote(s, text, "the argument");
      }
    }
    Component* c = s.componentOfType(type, true);
    std::string err;
    if (!callOp(*c, op, arg, &err)) s.bad(err);
  });

  addCommand("set", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() < 3) s.bad("usage: set Type.field VALUE");
    const std::string& target = l.words[1];
    ParsedRef p;
    std::string err;
    // Only a whole field can be set; a target with an index is refused.
    if (!parseTypeRef(target, &p, &err) || p.field.empty() || p.index >= 0)
      s.bad("usage: set Type.field VALUE");
    const TypeInfo* info = Registry::global().find(p.type);
    if (!info) s.bad("no component type " + describeWord(p.type));
    const FieldInfo* f = info->field(p.field);
    if (!f) s.bad(p.type + " has no field " + describeWord(p.field));
    Json value = s.parseValue(l.restFrom(2), "the value");
    // A static field needs no component in the scene, so c may be null below.
    Component* c = s.componentOfType(p.type, !f->isStatic);
    LiveResolver resolver(s.engine());
    try {
      // Exceptions from the conversion, including those of LiveResolver, are raised again as
      // script errors that name the target.
      f->read(c, value, resolver);
    } catch (const std::exception& e) {
      s.bad("set " + target + ": " + e.what());
    }
    // Called only after the new value is stored, and not at all for a static field without an
    // instance.
    if (c) c->fieldsChanged();
  });

  addCommand("print", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() >= 2) {
      // A print target takes at most one word of its own, from its list ("print audio last").
      if (auto it = s.printHooks_.find(l.words[1]); it != s.printHooks_.end()) {
        const std::vector<std::string>& options = it->second.options;
        // A print name is looked up before any REF, so it hides a component type of the same name.
        // It fits alone or with one word from its own list.
        const bool fits = l.words.size() == 2 ||
                          (l.words.size() == 3 && std::find(options.begin(), options.end(),
                                                            l.words[2]) != options.end());
        if (!fits) {
          std::string usage = "print " + l.words[1];
          for (const std::string& o : options) usage += " | print " + l.words[1] + " " + o;
          s.bad("usage: " + usage + " (got " + std::to_string(l.words.size() - 2) +
                " more word(s): " + describeWord(l.restFrom(2)) + ")");
        }
        // The hook gets the full line, so it can read the option word that was checked above.
        s.emit(l.words[1], it->second.hook(s, l));
        return;
      }
    }
    wantWords(s, l, 2, 2, "print REF");
    s.emit(l.words[1], s.describe(l.words[1]));
  });

  addCommand("expect", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() < 4) s.bad("usage: expect REF KEY VALUE");
    const std::string& ref = l.words[1];
    const std::string& key = l.words[2];
    // Everything after the key belongs to the value, so an array may be written with spaces: [1,
    // 2, 3].
    Json want = s.parseValue(l.restFrom(3), "the expected value");
    // Rounding also turns non-finite numbers into null, so a script can expect null for them.
    Json got = rounded(s.describe(ref));
    got["ref"] = ref;
    const Json* v = lookupKey(got, key);
    // An unknown key counts as a failed expectation, not as a bad line, and the message lists the
    // keys that do exist.
    if (!v) {
      std::string keys;
      for (auto it = got.begin(); it != got.end(); ++it)
        keys += (keys.empty() ? "" : ", ") + it.key();
      s.failExpectation(ref + " has no " + describeWord(key) + " (it has " + keys + ")");
    }
    if (!sameValue(*v, want))
      s.failExpectation(ref + " " + key + " is " +
                        v->dump(-1, ' ', false, Json::error_handler_t::replace) + ", expected " +
                        want.dump(-1, ' ', false, Json::error_handler_t::replace));
  });

  addPrintHook("scene", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "print scene");
    Engine& e = s.engine();
    Json j = Json::object();
    j["build_index"] = e.activeSceneIndex();
    j["game_time"] = e.time().gameTime();
    j["real_time"] = e.time().realtimeSinceStartup();
    j["time_scale"] = e.time().timeScale();
    j["frame_rate_cap"] = e.time().targetFrameRate();
    j["frame"] = e.time().frameCount();
    j["shadows"] = shadowsName(e.quality().shadows);
    return j;
  });

  addPrintHook("prefs", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "print prefs");
    Json j = Json::object();
    for (auto& [k, v] : PreferenceStore::All()) j[k] = v;
    return j;
  });

  addPrintHook("urls", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "print urls");
    Json j = Json::object();
    // The list sits under a key because lookupKey() starts from an object; a script reaches the
    // first entry with: expect urls urls[0] VALUE.
    j["urls"] = Device::recordedUrls();
    return j;
  });

  addPrintHook("device", [](ScriptSession& s, const ScriptLine& l) {
    wantWords(s, l, 2, 2, "print device");
    Json j = Json::object();
    j["memory_mb"] = Device::systemMemoryMB();
    j["internet"] = Device::internetReachable();
    j["screen_width"] = Device::screenWidth();
    j["screen_height"] = Device::screenHeight();
    j["dpi"] = Device::screenDpi();
    j["version"] = Device::appVersion();
    j["package"] = Device::packageIdentifier();
    j["quit"] = Device::quitRequested();
    j["input"] = Device::inputName(Device::inputInUse());
    return j;
  });
}

}  // namespace engine
