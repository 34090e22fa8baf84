/*
 * Turns JSON scene and prefab files into trees of game objects, and checks whole content folders.
 * parseJsonFile() reads a file under size, depth and duplicate-key limits; Builder then works in
 * two passes. The first creates objects, components and children, following includes, and only
 * queues the field values. The second, resolveFields(), reads the queued values once the whole
 * tree exists, so a reference may point to an object that comes later in the file, and then runs
 * the per-type rules. Errors are collected in the LoadedScene, and the instantiate functions hand
 * nothing to the engine unless that scene is free of them.
 */
#include "platform/engine/scene_file.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/engine/assets.h"
#include "platform/engine/codec.h"
#include "platform/engine/engine.h"
#include "platform/engine/i18n.h"
#include "platform/engine/registry.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Gives "scenes/a.json: /objects/0/name: message"; the middle part is dropped when the error
// concerns the file as a whole.
std::string SceneError::text() const {
  std::string s = file;
  if (!jsonPath.empty()) s += ": " + jsonPath;
  return s + ": " + message;
}

namespace {

// Function-local statics, here and below, exist from their first use, so other files can register
// from their static initializers in whatever order those run.
std::vector<ValidationRule>& rules() {
  static std::vector<ValidationRule> r;
  return r;
}

std::vector<std::pair<std::string, DataValidator>>& dataValidators() {
  static std::vector<std::pair<std::string, DataValidator>> v;
  return v;
}

// The validator for a data file, or nullptr when the file holds objects.
DataValidator dataValidatorFor(const std::string& absPath, Json* doc) {
  std::string err;
  // A file that does not parse also yields nullptr; validateContent() then passes it to
  // buildSceneFile(), which parses it again and reports the error.
  if (!parseJsonFile(absPath, doc, &err) || !doc->is_object()) return nullptr;
  // The first registered key found in the document wins.
  for (auto& [key, v] : dataValidators())
    if (doc->contains(key)) return v;
  return nullptr;
}

// An absolute path is taken as it is. Includes do not come through here; they go through
// resolveInclude(), which refuses absolute paths.
std::string resolvePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return contentRoot() + "/" + path;
}

// Where an include written in a content file points: relative to the content root and inside
// it (no absolute paths, no way out through "..", nor through a link), or an error.
bool resolveInclude(const std::string& path, std::string* abs, std::string* error) {
  fs::path p(path);
  if (path.empty() || p.is_absolute()) {
    *error = "an include must be a path inside the content folder, not \"" + path + "\"";
    return false;
  }
  // Folds the dots in the text alone: "a/../b.json" becomes "b.json", while "a/../../b.json"
  // becomes "../b.json" and is refused below.
  fs::path norm = p.lexically_normal();
  if (norm.empty() || *norm.begin() == "..") {
    *error = "the include \"" + path + "\" leads out of the content folder";
    return false;
  }
  std::error_code ec;
  // Resolves links for as much of the path as exists, so a missing file passes here and is
  // reported later as one that cannot be opened.
  fs::path root = fs::weakly_canonical(contentRoot(), ec);
  fs::path real = fs::weakly_canonical(fs::path(contentRoot()) / norm, ec);
  if (!ec) {
    // With the root at /content, a link that ends in /other/x.json gives "../other/x.json", which
    // starts with ".." and is refused.
    fs::path rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") {
      *error = "the include \"" + path + "\" leads out of the content folder (through a link)";
      return false;
    }
  }
  *abs = contentRoot() + "/" + norm.string();
  return true;
}

// Line and column of a byte offset, for parse errors.
std::string lineCol(const std::string& text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < text.size() && i + 1 < byte; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Where a value sits in its file ("/objects/3/children/0/components/1"), as a chain of steps
// kept by the builder: the text is only put together when an error names it, so building a
// scene makes no path strings.
struct JsonPath {
  // Not owned: the parent step must outlive this one, which Builder::paths_ sees to.
  const JsonPath* up = nullptr;
  const char* step = "";             // "/objects", "/children", "/components", "/object"
  long index = -1;                   // after the step ("/children/3"), or none
  const std::string* key = nullptr;  // after that ("/fields/speed": step "/fields")
  // Puts the parents first by recursion: index 3 under "/objects" followed by index 0 under
  // "/children" gives "/objects/3/children/0".
  std::string str() const {
    std::string s = up ? up->str() : std::string();
    s += step;
    if (index >= 0) s += "/" + std::to_string(index);
    if (key) s += "/" + *key;
    return s;
  }
};
std::string operator+(const JsonPath& p, const char* more) {
  return p.str() + more;
}
std::string operator+(const JsonPath& p, const std::string& more) {
  return p.str() + more;
}

// A field value waiting for the second pass. It holds pointers only, into the parsed documents,
// the builder's paths and file names, and the object tree, so all of these must stay in place
// until resolveFields() has run.
struct PendingField {
  Component* component;
  const FieldInfo* field;
  const Json* value;
  const std::string* file;  // the builder's own copy
  const JsonPath* where;    // the component
  const std::string* key;   // the field's name in the document
  // The object that "./" references in this value start from.
  GameObject* localRoot;
};

// Builds the objects of one top-level file with everything it includes, and serves as the resolver
// for references in their fields. `engine` may be null, as during validation; absolute references
// are then looked up among the file's own roots only. The output and the filter are held by
// reference and must outlive the builder.
class Builder : public RefResolver {
 public:
  Builder(LoadedScene& out, Engine* engine, const IncludeFilter& filter)
      : out_(out), engine_(engine), filter_(filter) {}

  std::unique_ptr<GameObject> buildObject(const Json& entry, const std::string& file,
                                          const JsonPath& jp, GameObject* localRoot,
                                          int includeDepth);
  // A step kept for as long as the builder (pending fields name their component by it).
  const JsonPath* path(const JsonPath* up, const char* step, long index = -1) {
    // Growing a deque at its end does not move the elements already there, so pointers given out
    // earlier stay good.
    paths_.push_back({up, step, index, nullptr});
    return &paths_.back();
  }
  // The builder's own copy of a file name, for as long as the builder.
  const std::string* fileName(const std::string& file) { return &*files_.insert(file).first; }
  void resolveFields();
  bool loadFile(const std::string& file, Json* out, const std::string& fromFile,
                const std::string& fromPath);
  std::deque<JsonPath> paths_;
  std::set<std::string> files_;

  // RefResolver
  GameObject* object(const std::string& ref) override;
  Component* component(const std::string& ref, const std::string& wantType,
                       bool (*check)(Component*)) override;
  void* asset(const std::string& kind, const std::string& name) override;

  // Owns the parsed files. The queued fields and includeCache_ point into these documents, so none
  // may be dropped before the builder is done.
  std::vector<std::unique_ptr<Json>> docs;

 private:
  GameObject* findObject(const std::string& ref);
  // An absolute path ("/A/B") among the scene's roots, then the engine's; nullptr if none.
  GameObject* findAbsolute(const std::string& ref);
  void requireUnique(const std::string& ref, GameObject* g, const GameObject* stopAt);

 public:  // keeps parsed files alive for pending fields
 private:
  void error(const std::string& file, const std::string& jp, const std::string& msg) {
    out_.errors.push_back({file, jp, msg});
  }
  void error(const std::string& file, const JsonPath& jp, const std::string& msg) {
    out_.errors.push_back({file, jp.str(), msg});
  }
  void applyCommon(GameObject& obj, const Json& entry, const std::string& file, const JsonPath& jp);
  void addComponents(GameObject& obj, const Json& entry, const std::string& file,
                     const JsonPath& jp, GameObject* localRoot);
  void addChildren(GameObject& obj, const Json& entry, const std::string& file, const JsonPath& jp,
                   GameObject* localRoot, int includeDepth);

  LoadedScene& out_;
  Engine* engine_;
  std::vector<PendingField> pending_;
  // Every component built with rules of its type to keep, checked once all fields are set.
  struct Checked {
    const Component* component;
    const TypeInfo* info;
    const std::string* file;
    const JsonPath* where;
  };
  std::vector<Checked> checked_;
  // The include files being built right now, outermost first; used to find cycles.
  std::vector<std::string> includeStack_;
  // Set for each queued field during resolveFields() and null otherwise.
  GameObject* currentLocalRoot_ = nullptr;
  // Counts the buildObject() calls for the whole top-level file, including those made inside its
  // includes.
  int built_ = 0;
  // Keyed by the include path as written; the documents themselves are owned by docs.
  std::map<std::string, const Json*> includeCache_;
  const IncludeFilter& filter_;
  // Objects whose include the filter left out: references into them resolve to null.
  std::vector<const GameObject*> leftOut_;
  bool leadsIntoLeftOut(const std::string& ref) const;
};

// The keys allowed on an object. They serve both for ordinary entries and for the root of an
// included file, where "include" is then refused separately.
const std::vector<std::string> kObjectKeys = {"name",       "tag",      "layer",  "shown",
                                              "persistent", "position", "euler",  "scale",
                                              "components", "children", "include"};

// Reports its own errors, so a caller only has to give up on false. fromFile and fromPath say
// where the include was written.
bool Builder::loadFile(const std::string& file, Json* out, const std::string& fromFile,
                       const std::string& fromPath) {
  std::string err, errPath, abs;
  if (!resolveInclude(file, &abs, &err)) {
    error(fromFile, fromPath, err);
    return false;
  }
  if (!parseJsonFile(abs, out, &err, &errPath)) {
    // A refused key or value inside the included file is named there; a file that cannot be
    // read at all is named at the include.
    if (!errPath.empty()) {
      error(file, errPath, err);
    } else {
      error(fromFile, fromPath, err);
    }
    return false;
  }
  return true;
}

// Changes only what the entry names. An included object relies on this: it is called first with
// the prefab's root and then with the including entry, so a prefab's layer 3 stays 3 unless the
// entry gives another. A bad value is reported, and reading goes on to find further errors.
void Builder::applyCommon(GameObject& obj, const Json& entry, const std::string& file,
                          const JsonPath& jp) {
  // One lookup per key; texts are read in place.
  auto at = [&](const char* key) -> const Json* {
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
  };
  auto vec3 = [&](const char* key, Vec3 def, bool* present) -> Vec3 {
    const Json* j = at(key);
    *present = j != nullptr;
    if (!j) return def;
    Vec3 v = def;
    try {
      FieldCodec<Vec3>::read(*j, v, *this);
    } catch (const FieldError& e) {
      error(file, jp + "/" + key, e.what());
    }
    return v;
  };
  if (const Json* name = at("name")) {
    // '/' separates the steps of an object path and '#' starts a component type, so a name holding
    // either could not be referred to.
    if (!name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().find_first_of("/#") != std::string::npos) {
      error(file, jp + "/name", "expected a non-empty name without '/' or '#'");
    } else {
      obj.setName(name->get_ref<const std::string&>());
    }
  }
  if (const Json* tag = at("tag")) {
    if (tag->is_string()) {
      obj.setTag(tag->get_ref<const std::string&>());
    } else {
      error(file, jp + "/tag", "expected a string, got " + jsonTypeName(*tag));
    }
  }
  if (const Json* l = at("layer")) {
    // Compared in 64 bits before the cast to int: 4294967297 is refused here, whereas cast first
    // it would typically turn into 1. Unsigned values too large for 64 signed bits come out
    // negative and are refused too.
    if (!l->is_number_integer() || l->get<std::int64_t>() < 0 || l->get<std::int64_t>() > 31) {
      error(file, jp + "/layer", "expected a layer number 0..31");
    } else {
      obj.setLayer(static_cast<int>(l->get<std::int64_t>()));
    }
  }
  for (const char* key : {"shown", "persistent"}) {
    const Json* j = at(key);
    if (!j) continue;
    if (!j->is_boolean()) {
      error(file, jp + "/" + key, "expected true or false, got " + jsonTypeName(*j));
      continue;
    }
    bool v = j->get<bool>();
    // The first letter is enough to tell "shown" from "persistent", the only two keys in this
    // loop.
    if (key[0] == 's') {
      obj.setActive(v);
    } else {
      obj.setPersistent(v);
    }
  }
  bool has = false;
  // The setters run only when the key is present, so an including entry without "position" keeps
  // the one from the prefab.
  Vec3 p = vec3("position", obj.transform().localPosition(), &has);
  if (has) obj.transform().setLocalPosition(p);
  Vec3 e = vec3("euler", {}, &has);
  if (has) obj.transform().setLocalEulerAngles(e);
  Vec3 sc = vec3("scale", obj.transform().localScale(), &has);
  if (has) obj.transform().setLocalScale(sc);
}

// Creates the components in the order of the list and queues their fields without reading them.
// When it runs a second time for an including entry, the new components are added to those of the
// prefab.
void Builder::addComponents(GameObject& obj, const Json& entry, const std::string& file,
                            const JsonPath& jp, GameObject* localRoot) {
  auto found = entry.find("components");
  if (found == entry.end()) return;
  const Json& list = *found;
  if (!list.is_array()) {
    error(file, jp + "/components", "expected a list of components");
    return;
  }
  // The file name is copied when the first check or field needs it, then shared by the whole list.
  const std::string* fileKept = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    const JsonPath& cp = *path(&jp, "/components", static_cast<long>(i));
    auto typeAt = c.is_object() ? c.find("type") : c.end();
    if (!c.is_object() || typeAt == c.end() || !typeAt->is_string()) {
      error(file, cp, "expected {\"type\": NAME, \"fields\": {...}}");
      continue;
    }
    // One pass finds the optional keys and reports the unknown ones; the component is still
    // created, so errors in its fields turn up in the same run.
    const Json* enabledAt = nullptr;
    const Json* fieldsAt = nullptr;
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& k = it.key();
      if (k == "fields") {
        fieldsAt = &*it;
      } else if (k == "enabled") {
        enabledAt = &*it;
      } else if (k != "type") {
        error(file, cp + "/" + k, "unknown key (expected type, enabled, fields)");
      }
    }
    const std::string& type = typeAt->get_ref<const std::string&>();
    const TypeInfo* info = Registry::global().find(type);
    // A registered type without a create function cannot be placed from a file and is reported
    // like an unknown one.
    if (!info || !info->create) {
      error(file, cp + "/type", "unknown component type \"" + type + "\"");
      continue;
    }

    // Created at once, before any field is read, so that references from other components can find
    // it in the second pass.
    Component* comp = obj.addComponentRaw(info->create());
    if (enabledAt) {
      if (enabledAt->is_boolean()) {
        comp->setEnabled(enabledAt->get<bool>());
      } else {
        error(file, cp + "/enabled", "expected true or false");
      }
    }
    // Must come before the test for "fields": a component left at its default values has to keep
    // its type's rules as well.
    if (!info->checks.empty()) {
      if (!fileKept) fileKept = fileName(file);
      checked_.push_back({comp, info, fileKept, &cp});
    }
    if (!fieldsAt) continue;
    const Json& fields = *fieldsAt;
    if (!fields.is_object()) {
      error(file, cp + "/fields", "expected an object of field values");
      continue;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const FieldInfo* f = info->field(it.key());
      if (!f) {
        error(file, cp + "/fields/" + it.key(), "unknown field of " + type);
        continue;
      }
      if (f->isStatic) {
        error(file, cp + "/fields/" + it.key(), "static field cannot be set from a scene file");
        continue;
      }
      if (!fileKept) fileKept = fileName(file);
      // it.value(), it.key() and cp are stored by address. This holds because the document is not
      // changed after parsing and cp lives in paths_.
      pending_.push_back({comp, f, &it.value(), fileKept, &cp, &it.key(), localRoot});
    }
  }
}

void Builder::addChildren(GameObject& obj, const Json& entry, const std::string& file,
                          const JsonPath& jp, GameObject* localRoot, int includeDepth) {
  auto found = entry.find("children");
  if (found == entry.end()) return;
  const Json& list = *found;
  if (!list.is_array()) {
    error(file, jp + "/children", "expected a list of objects");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The same local root and include depth are passed on, because the children stand in the same
    // file as their parent.
    auto child = buildObject(list[i], file, *path(&jp, "/children", static_cast<long>(i)),
                             localRoot, includeDepth);
    // A null child has already been reported or lies past the object limit, so it is left out and
    // its siblings are still built.
    if (child) obj.adoptChild(std::move(child), false);
  }
}

// Builds one entry with all that is below it, or returns nullptr when there is nothing to build
// on. For an include, the included root is built first and the entry's own keys are applied on
// top. localRoot is null for a top-level object, which then becomes its own local root.
std::unique_ptr<GameObject> Builder::buildObject(const Json& entry, const std::string& file,
                                                 const JsonPath& jp, GameObject* localRoot,
                                                 int includeDepth) {
  if (!entry.is_object()) {
    error(file, jp, "expected an object, got " + jsonTypeName(entry));
    return nullptr;
  }
  // Includes multiply: a few prefabs that each place the next ten times would never finish.
  if (++built_ > kMaxObjectsPerFile) {
    // Only the first object past the limit is reported; later ones are dropped silently, or the
    // error list would grow as fast as the objects.
    if (built_ == kMaxObjectsPerFile + 1)
      error(file, jp, "more than " + std::to_string(kMaxObjectsPerFile) + " objects in one file");
    return nullptr;
  }
  // Unknown keys are reported without stopping the build, so one run shows as many errors as
  // possible.
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
      error(file, jp + "/" + it.key(), "unknown key");

  std::unique_ptr<GameObject> obj;
  if (entry.contains("include")) {
    if (!entry["include"].is_string()) {
      error(file, jp + "/include", "expected a file path");
      return nullptr;
    }
    std::string inc = entry["include"].get<std::string>();
    // The depth is 0 for objects of the top-level file and goes up by one for the children of each
    // included root.
    if (includeDepth >= kMaxIncludeDepth) {
      error(file, jp + "/include",
            "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
      return nullptr;
    }
    // Only files still being built count, so placing a prefab twice side by side is fine. If
    // a.json includes b.json, which includes a.json again, the message reads "a.json -> b.json ->
    // a.json".
    auto again = std::find(includeStack_.begin(), includeStack_.end(), inc);
    if (again != includeStack_.end()) {
      std::string chain;
      for (auto it = again; it != includeStack_.end(); ++it) chain += *it + " -> ";
      error(file, jp + "/include", "include cycle: " + chain + inc);
      return nullptr;
    }
    // An empty filter lets every include through.
    if (filter_ && !filter_(inc)) {
      // Left out by the filter: a placeholder built from the site's own keys below; references
      // that lead into the file find nothing.
      obj = std::make_unique<GameObject>("Object");
      leftOut_.push_back(obj.get());
      // The prefab's name is not read here, so the including entry has to give one.
      if (!entry.contains("name")) error(file, jp, "object needs a \"name\"");
    } else {
      // A prefab placed many times is read and parsed once.
      const Json* doc = nullptr;
      if (auto cached = includeCache_.find(inc); cached != includeCache_.end()) {
        doc = cached->second;
      } else {
        auto parsed = std::make_unique<Json>();
        // A failed load is not cached, so every place that includes the file reports the problem
        // at its own path.
        if (!loadFile(inc, parsed.get(), file, jp + "/include")) return nullptr;
        doc = parsed.get();
        // Moving the unique_ptr leaves the Json at the same address, so doc stays valid.
        docs.push_back(std::move(parsed));
        includeCache_[inc] = doc;
      }
      if (!doc->is_object() || !doc->contains("object")) {
        error(inc, "", "an included file needs a single root under \"object\"");
        return nullptr;
      }
      includeStack_.push_back(inc);
      const Json& root = (*doc)["object"];
      const JsonPath& rootPath = *path(nullptr, "/object");
      // The included root is its own local root for "./" references inside that file.
      obj = std::make_unique<GameObject>("Object");
      GameObject* incRoot = obj.get();
      if (root.is_object()) {
        for (auto it = root.begin(); it != root.end(); ++it)
          if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            error(inc, "/object/" + it.key(), "unknown key");
        // Reported but not followed: a chain of roots that include each other is not supported,
        // though children of an included root may include.
        if (root.contains("include")) error(inc, "/object/include", "a root cannot include");
        // The prefab's own values go first, so that the including entry's values, applied near the
        // end of this method, replace them.
        applyCommon(*obj, root, inc, rootPath);
        addComponents(*obj, root, inc, rootPath, incRoot);
        // Inside the included file "./" starts at its own root, and one more include level has
        // been used up.
        addChildren(*obj, root, inc, rootPath, incRoot, includeDepth + 1);
      } else {
        error(inc, "/object", "expected an object");
      }
      // Taken off again so that the next sibling may include the same file.
      includeStack_.pop_back();
    }
  } else {
    obj = std::make_unique<GameObject>("Object");
    if (!entry.contains("name")) error(file, jp, "object needs a \"name\"");
  }
  // For a nested include localRoot is already set, so "./" in the including entry's own components
  // starts at the root of the outer file, not at the prefab's root.
  if (!localRoot) localRoot = obj.get();
  applyCommon(*obj, entry, file, jp);
  addComponents(*obj, entry, file, jp, localRoot);
  addChildren(*obj, entry, file, jp, localRoot, includeDepth);
  return obj;
}

// A path reference reaches the first object of each name: one that has a namesake beside it
// (or on the way to it) could be either, so the reference is refused.
void Builder::requireUnique(const std::string& ref, GameObject* g, const GameObject* stopAt) {
  // Climbs from the object found to stopAt, or to the top when that is null, and counts namesakes
  // on each level. The object counts itself, so 1 is the normal result; with two "Wheel" children,
  // "/Car/Wheel" gives 2 and is refused.
  for (GameObject* o = g; o && o != stopAt; o = o->parent()) {
    int same = 0;
    if (o->parent()) {
      for (const auto& sib : o->parent()->children()) same += sib->name() == o->name();
    } else {
      // An object without a parent is compared with the roots of the scene being built.
      for (const auto& r : out_.roots) same += r->name() == o->name();
    }
    if (same > 1)
      throw FieldError("\"" + ref + "\" is ambiguous: " + std::to_string(same) +
                       " objects are named \"" + o->name() + "\" at " + o->path());
  }
}

// Whether an absolute path that found nothing passes through (or ends on) an object whose
// include was left out: the deepest object it reaches is one of them.
bool Builder::leadsIntoLeftOut(const std::string& ref) const {
  // Only absolute paths are followed. For "/Bus/Seat/Belt" the first step is "Bus" and the tail
  // "Seat/Belt"; if Bus is a placeholder, the answer is true before any child is looked up.
  if (leftOut_.empty() || ref.empty() || ref[0] != '/') return false;
  std::string_view rest(ref);
  rest.remove_prefix(1);
  auto slash = rest.find('/');
  std::string_view first = rest.substr(0, slash);
  for (auto& r : out_.roots) {
    if (r->name() != first) continue;
    const GameObject* at = r.get();
    std::string_view tail = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
    while (!tail.empty()) {
      // Tested while part of the path is still left, so this means the reference wants something
      // below the placeholder.
      if (std::find(leftOut_.begin(), leftOut_.end(), at) != leftOut_.end()) return true;
      auto s = tail.find('/');
      std::string_view name = tail.substr(0, s);
      const GameObject* next = nullptr;
      for (const auto& c : at->children())
        if (c->name() == name) {
          next = c.get();
          break;
        }
      // The path breaks off at an ordinary object, so the reference is simply wrong and the caller
      // reports it.
      if (!next) return false;
      at = next;
      tail = s == std::string_view::npos ? "" : tail.substr(s + 1);
    }
    return false;
  }
  return false;
}

GameObject* Builder::object(const std::string& ref) {
  // This longer way is taken only when the filter left something out; "." and "./" references
  // always use the plain lookup at the end.
  if (!leftOut_.empty() && ref.rfind("./", 0) != 0 && ref != ".") {
    // Many references lead into the files left out: those are answered without an exception.
    GameObject* g = !ref.empty() && ref[0] == '/' ? findAbsolute(ref) : nullptr;
    if (!g && leadsIntoLeftOut(ref)) return nullptr;
    try {
      if (!g) g = findObject(ref);  // throws what is wrong with the reference
      requireUnique(ref, g, nullptr);
      return g;
    } catch (const FieldError&) {
      // Also covers a path that was found but is ambiguous: if it passes through a placeholder it
      // resolves to null as well.
      if (leadsIntoLeftOut(ref)) return nullptr;
      throw;
    }
  }
  GameObject* g = findObject(ref);
  const bool local = ref == "." || ref.rfind("./", 0) == 0;
  // A "./" reference starts at the local root, so namesakes of that root or of its parents cannot
  // make it ambiguous.
  requireUnique(ref, g, local ? currentLocalRoot_ : nullptr);
  return g;
}

// Finds an object or throws a FieldError that says why not; it does not return null. "." is the
// local root itself, and "./A/B" looks for "A/B" below it.
GameObject* Builder::findObject(const std::string& ref) {
  if (ref == "." || ref.rfind("./", 0) == 0) {
    if (!currentLocalRoot_) throw FieldError("\"" + ref + "\" has no file root to start from");
    GameObject* g =
        ref == "." ? currentLocalRoot_ : currentLocalRoot_->findDescendant(ref.substr(2));
    if (!g) throw FieldError("no object at \"" + ref + "\" below " + currentLocalRoot_->path());
    return g;
  }
  if (ref.empty() || ref[0] != '/')
    throw FieldError("object path \"" + ref + "\" must start with '/' or './'");
  if (GameObject* g = findAbsolute(ref)) return g;
  throw FieldError("no object at \"" + ref + "\"");
}

// The reference must start with '/', which both callers check, since the first character is
// removed unseen.
GameObject* Builder::findAbsolute(const std::string& ref) {
  std::string_view rest(ref);
  rest.remove_prefix(1);
  auto slash = rest.find('/');
  std::string_view first = rest.substr(0, slash);
  for (auto& r : out_.roots) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    // A root of the right name that lacks the rest of the path does not end the search; later
    // roots and then the engine are tried.
    if (GameObject* g = r->findDescendant(rest.substr(slash + 1))) return g;
  }
  if (engine_)
    if (GameObject* g = engine_->find(ref)) return g;
  return nullptr;
}

// Splits "/Car#Light" at the '#' into the object path "/Car" and the type "Light". Without a '#'
// the expected type decides which component is meant. Either way, a second component that would
// match makes the reference ambiguous and is refused.
Component* Builder::component(const std::string& ref, const std::string& wantType,
                              bool (*check)(Component*)) {
  auto hash = ref.find('#');
  GameObject* obj = object(ref.substr(0, hash));
  if (!obj) return nullptr;  // inside a file the include filter left out
  if (hash == std::string::npos) {
    Component* c = componentForRef(*obj, ref, nullptr, wantType, check);
    int same = 0;
    // `check` tells whether a component is acceptable for the field; destroyed components that are
    // still in the list do not count.
    for (const auto& have : obj->components()) same += !have->destroyed() && check(have.get());
    if (same > 1)
      throw FieldError("\"" + ref + "\" is ambiguous: " + obj->path() + " has " +
                       std::to_string(same) + " " + wantType + " components");
    return c;
  }
  std::string type = ref.substr(hash + 1);
  Component* c = componentForRef(*obj, ref, &type, wantType, check);
  int same = 0;
  // With a type written out, only components of exactly that type name count, so others that would
  // also suit the field do no harm.
  for (const auto& have : obj->components()) same += !have->destroyed() && have->typeName() == type;
  if (same > 1)
    throw FieldError("\"" + ref + "\" is ambiguous: " + obj->path() + " has " +
                     std::to_string(same) + " " + type + " components");
  return c;
}

void* Builder::asset(const std::string& kind, const std::string& name) {
  return requireAsset(kind, name);
}

// The second pass, run once after every root has been built. One bad field does not stop the
// others.
void Builder::resolveFields() {
  for (const PendingField& p : pending_) {
    // Restores the starting point that "./" had in the file this value came from.
    currentLocalRoot_ = p.localRoot;
    try {
      p.field->read(p.component, *p.value, *this);
    } catch (const FieldError& e) {
      error(*p.file, *p.where + ("/fields/" + *p.key), e.what());
    } catch (const std::exception& e) {  // a codec that slipped: still an error, not a crash
      error(*p.file, *p.where + ("/fields/" + *p.key), e.what());
    }
  }
  currentLocalRoot_ = nullptr;
  // A rule may look at several fields together, so rules wait until every field of every component
  // has been read.
  for (const Checked& c : checked_)
    for (const auto& rule : c.info->checks)
      if (std::string wrong = rule(*c.component); !wrong.empty()) {
        error(*c.file, *c.where, wrong);
        // Counted apart from the other errors, so that validateContent() can tell a sound tree
        // that breaks a rule from one that did not build properly.
        ++out_.ruleErrors;
      }
}

}  // namespace

namespace {

// Builds the document while it is read (nlohmann's SAX interface, one pass, no recursion):
// refuses nesting past kMaxJsonDepth, texts past kMaxJsonTextBytes and a key repeated in
// one object (a JSON reader would silently keep the last one), naming where.
class CheckedJsonBuilder {
 public:
  // The parser calls the public methods in document order, and a false from one of them stops the
  // parsing. Values are written straight into *root, which must outlive the builder.
  explicit CheckedJsonBuilder(Json* root) : root_(root) {}

  bool null() { return value(Json(nullptr)); }
  bool boolean(bool v) { return value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return value(Json(v)); }
  bool string(std::string& v) {
    if (!textFits(v, "text")) return false;
    return value(Json(std::move(v)));
  }
  bool binary(Json::binary_t&) { return fail("binary data is not JSON", false); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool key(std::string& k) {
    if (!textFits(k, "key")) return false;
    // The earlier value is already stored under its key, so contains() finds a repeat as soon as
    // the second key is read, before its value.
    if (stack_.back()->contains(k)) {
      // Put in place first so that the error path ends in the repeated key.
      keys_.back() = k;
      return fail("the key \"" + k + "\" is given twice in one object", true);
    }
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
    syntaxPosition_ = position;
    message_ = e.what();
    return false;
  }

  bool tooDeep = false;
  std::size_t syntaxPosition_ = 0;  // byte offset of a syntax error, 0 when none
  std::string message_;
  std::string path_;  // where a non-syntax error is

 private:
  bool fail(std::string message, bool atKey) {
    message_ = std::move(message);
    path_ = currentPath(atKey);
    return false;
  }
  bool textFits(const std::string& v, const char* what) {
    if (v.size() <= kMaxJsonTextBytes) return true;
    return fail(std::string("a ") + what + " of " + std::to_string(v.size()) +
                    " bytes (the most is " + std::to_string(kMaxJsonTextBytes) + ")",
                false);
  }
  // The JSON pointer of the value being read (atKey: the key just read in the top object).
  std::string currentPath(bool atKey) const {
    // Walks the open containers from the outside in. An array that holds the next open container
    // already counts it, so the index is size - 1; in the innermost array the value is not stored
    // yet, so the index is size. A text too long in {"a": [1, 2, "..."]} is named "/a/2".
    std::string p;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      const Json* c = stack_[i];
      bool last = i + 1 == stack_.size();
      if (c->is_array()) {
        if (!last)
          p += "/" + std::to_string(c->size() - 1);
        else if (!atKey)
          p += "/" + std::to_string(c->size());
      } else if (!last || atKey || !keys_[i].empty()) {
        p += "/" + keys_[i];
      }
    }
    return p;
  }
  // Stores a value at the current spot and returns its address there, which open() keeps on the
  // stack. Only the innermost container grows, so the addresses of the open containers around it
  // do not move.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      *root_ = std::move(v);
      return root_;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      top->push_back(std::move(v));
      return &top->back();
    }
    Json& slot = (*top)[keys_.back()];
    slot = std::move(v);
    return &slot;
  }
  bool value(Json&& v) {
    place(std::move(v));
    // The key is used up; left in place, it would be named in an error about the next key. A
    // document that is a single plain value has no open container, hence the first test.
    if (!keys_.empty() && stack_.back()->is_object()) keys_.back().clear();
    return true;
  }
  bool open(Json&& container) {
    // Tested before the new container is stored. The outermost one counts as a level, so exactly
    // kMaxJsonDepth containers may be open at once.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      tooDeep = true;
      message_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      path_ = currentPath(false);
      return false;
    }
    stack_.push_back(place(std::move(container)));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    // The container just closed was the value of this key in its parent, so the key is cleared as
    // it is after a plain value.
    if (!keys_.empty() && stack_.back()->is_object()) keys_.back().clear();
    return true;
  }

  Json* root_;
  // The open containers, outermost first, pointing into the tree under root_. Pushed and popped
  // together with keys_, so an index means the same container in both.
  std::vector<Json*> stack_;
  std::vector<std::string> keys_;  // per open container: the key being filled (objects)
};

}  // namespace

bool parseJsonText(const std::string& text, Json* out, std::string* error, std::string* errorPath) {
  // Built aside, so *out keeps its old content when parsing fails.
  Json doc;
  CheckedJsonBuilder b(&doc);
  bool ok = false;
  try {
    // The last two arguments make text after the document an error and do not allow comments.
    ok = Json::sax_parse(text, &b, Json::input_format_t::json, true, false);
  } catch (const std::exception& e) {  // only running out of memory
    b.message_ = e.what();
  }
  if (ok) {
    *out = std::move(doc);
    return true;
  }
  if (error) {
    if (b.tooDeep) {
      *error = b.message_;
    } else if (b.syntaxPosition_ > 0) {
      *error = "JSON error at " + lineCol(text, b.syntaxPosition_) + ": " + b.message_;
    } else {
      *error = "JSON error: " + b.message_;
    }
  }
  // A syntax error already has its line and column in the message. Builder::loadFile() uses the
  // empty path to tell the cases apart and then names the include instead.
  if (errorPath) *errorPath = b.syntaxPosition_ > 0 ? "" : b.path_;
  return false;
}

bool parseJsonFile(const std::string& path, Json* out, std::string* error, std::string* errorPath) {
  // Cleared first, because failures before parsing have no path inside the file.
  if (errorPath) errorPath->clear();
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    if (error) *error = "cannot open \"" + path + "\"";
    return false;
  }
  // Checked before opening: a folder cannot be read as text, and opening a named pipe could wait
  // forever.
  if (!fs::is_regular_file(st)) {
    if (error) *error = "\"" + path + "\" is not a regular file";
    return false;
  }
  // Binary mode leaves line ends as they are, so the bytes counted are those in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open \"" + path + "\"";
    return false;
  }
  // In chunks, stopping one byte past the cap: a file that grows while being read is still
  // bounded, and a small file costs only its size.
  std::string text;
  char chunk[64 * 1024];
  // The last chunk is usually short, which puts the stream in a failed state but still gives a
  // count above 0; the next read gives 0 and ends the loop.
  while (text.size() <= kMaxContentFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    if (error) *error = "cannot read \"" + path + "\"";
    return false;
  }
  if (text.size() > kMaxContentFileBytes) {
    if (error)
      *error = "\"" + path + "\" is larger than " + std::to_string(kMaxContentFileBytes) + " bytes";
    return false;
  }
  return parseJsonText(text, out, error, errorPath);
}

// Reports all problems in the result's errors and may return some roots along with them, so
// callers must check ok() before using the tree.
LoadedScene buildSceneFile(const std::string& path, Engine* engine, const IncludeFilter& filter) {
  LoadedScene out;
  Builder b(out, engine, filter);
  auto doc = std::make_unique<Json>();
  std::string err, errPath;
  if (!parseJsonFile(resolvePath(path), doc.get(), &err, &errPath)) {
    out.errors.push_back({path, errPath, err});
    return out;
  }
  if (!doc->is_object() || (!doc->contains("objects") && !doc->contains("object"))) {
    out.errors.push_back({path, "", "expected {\"objects\": [...]} or {\"object\": {...}}"});
    return out;
  }
  // "comment" is accepted and ignored, which gives a file room for a note, since JSON has none.
  for (auto it = doc->begin(); it != doc->end(); ++it)
    if (it.key() != "objects" && it.key() != "object" && it.key() != "comment")
      out.errors.push_back({path, "/" + it.key(), "unknown key"});
  if (doc->contains("objects")) {
    const Json& list = (*doc)["objects"];
    if (!list.is_array()) {
      out.errors.push_back({path, "/objects", "expected a list of objects"});
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        // A null local root makes each top-level object the starting point of its own "./"
        // references.
        auto obj = b.buildObject(list[i], path, *b.path(nullptr, "/objects", static_cast<long>(i)),
                                 nullptr, 0);
        if (obj) out.roots.push_back(std::move(obj));
      }
    }
  } else {
    auto obj = b.buildObject((*doc)["object"], path, *b.path(nullptr, "/object"), nullptr, 0);
    if (obj) out.roots.push_back(std::move(obj));
  }
  b.docs.push_back(std::move(doc));
  // Only now are all roots in out.roots, where absolute references are looked up first.
  b.resolveFields();
  return out;
}

// All or nothing: with any error the engine is left without a single object of the file, and the
// errors replace the content of *errors.
bool instantiateSceneFile(const std::string& path, Engine& engine, std::vector<SceneError>* errors,
                          const IncludeFilter& filter) {
  LoadedScene s = buildSceneFile(path, &engine, filter);
  if (!s.ok()) {
    if (errors) *errors = std::move(s.errors);
    return false;
  }
  std::vector<GameObject*> adopted;
  // Every root is adopted before the first is woken, so code that runs on waking can already find
  // the objects of the other roots.
  for (auto& r : s.roots) adopted.push_back(engine.adopt(std::move(r), false));
  for (GameObject* r : adopted) engine.wake(*r);
  return true;
}

GameObject* instantiatePrefab(const std::string& path, Engine& engine, GameObject* parent,
                              std::vector<SceneError>* errors) {
  LoadedScene s = buildSceneFile(path, &engine);
  // Added only when the build had no errors, since a failed build may lack roots for another
  // reason. A file whose "objects" list holds two entries is refused here.
  if (s.ok() && s.roots.size() != 1)
    s.errors.push_back({path, "", "a prefab needs exactly one root"});
  if (!s.ok()) {
    if (errors) *errors = std::move(s.errors);
    return nullptr;
  }
  // The scene gives up ownership to the parent, or to the engine when there is no parent; the
  // returned pointer is only borrowed.
  if (parent) return parent->adoptChild(std::move(s.roots[0]), false);
  return engine.adopt(std::move(s.roots[0]));
}

void addValidationRule(ValidationRule rule) {
  rules().push_back(rule);
}

// The key is looked for at the top level of each file. A file that has it goes to this validator
// and is not built as a scene.
void addDataValidator(const std::string& topLevelKey, DataValidator validator) {
  dataValidators().emplace_back(topLevelKey, validator);
}

// Collects every JSON file below the folder, checks each as data or as a scene, and then checks
// the message catalogs. The content root is a shared setting that is switched to this folder
// meanwhile, so nothing else should depend on it during the call.
std::vector<SceneError> validateContent(const std::string& dir) {
  std::vector<SceneError> errors;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    errors.push_back({dir, "", "not a directory"});
    return errors;
  }
  std::vector<fs::path> files;
  std::string root = fs::absolute(dir).lexically_normal().string();
  // A folder that cannot be read is an error, named; the walk goes on past it, so every
  // other file is still checked. An explicit stack: the tree's depth is not the stack's.
  std::vector<fs::path> folders{dir};
  while (!folders.empty()) {
    fs::path folder = std::move(folders.back());
    folders.pop_back();
    auto named = [&](const fs::path& p) {
      std::error_code relEc;
      std::string rel = fs::relative(p, root, relEc).string();
      // Falls back to the full path when no relative one can be made.
      return rel.empty() || relEc ? p.string() : rel;
    };
    std::error_code walkEc;
    fs::directory_iterator it(folder, walkEc);
    for (; !walkEc && it != fs::directory_iterator(); it.increment(walkEc)) {
      std::error_code typeEc;
      // Linked folders are not entered, so a link that points back up cannot keep the walk going
      // forever.
      if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) {
        folders.push_back(it->path());
      } else if (it->path().extension() == ".json" && it->is_regular_file(typeEc)) {
        files.push_back(it->path());
      }
    }
    if (walkEc)
      errors.push_back({named(folder), "", "cannot read the folder (" + walkEc.message() + ")"});
  }
  // Folders are listed in no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  std::string savedRoot = contentRoot();
  setContentRoot(root);
  for (const fs::path& f : files) {
    std::string rel = fs::relative(f, root).string();
    Json doc;
    if (DataValidator v = dataValidatorFor(f.string(), &doc)) {
      v(rel, doc, errors);
      continue;
    }
    // Without an engine, an absolute reference has to be found in the file itself or in what it
    // includes.
    LoadedScene s = buildSceneFile(rel, nullptr);
    for (auto& e : s.errors) errors.push_back(e);
    // The rules expect a tree that was built completely. Two errors that are both rule errors
    // still let them run; a third of another kind means the tree may have gaps, and they are
    // skipped.
    if (s.errors.size() == s.ruleErrors) {
      std::vector<GameObject*> roots;
      for (auto& r : s.roots) roots.push_back(r.get());
      for (ValidationRule rule : rules()) rule(rel, roots, errors);
    }
  }
  // The message catalogs: each must parse, and keep the English texts' placeholders.
  for (const std::string& e : i18n::checkCatalogs(root)) {
    // Splits "FILE:message" at the first colon. Without a colon, find() gives npos and npos + 1
    // wraps to 0, so the whole text serves as both file and message.
    std::size_t colon = e.find(':');
    errors.push_back({e.substr(0, colon), "", e.substr(colon + 1)});
  }
  setContentRoot(savedRoot);
  return errors;
}

}  // namespace engine
