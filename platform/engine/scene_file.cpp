#include "platform/engine/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/assets.h"
#include "platform/engine/codec.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string SceneError::text() const {
  std::string s = file;
  if (!jsonPath.empty()) s += ": " + jsonPath;
  return s + ": " + message;
}

namespace {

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
  if (!parseJsonFile(absPath, doc, &err) || !doc->is_object()) return nullptr;
  for (auto& [key, v] : dataValidators())
    if (doc->contains(key)) return v;
  return nullptr;
}

std::string resolvePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return contentRoot() + "/" + path;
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

struct PendingField {
  Component* component;
  const FieldInfo* field;
  const Json* value;
  std::string file;
  std::string jsonPath;
  GameObject* localRoot;
};

class Builder : public RefResolver {
 public:
  Builder(LoadedScene& out, Engine* engine) : out_(out), engine_(engine) {}

  std::unique_ptr<GameObject> buildObject(const Json& entry, const std::string& file,
                                          const std::string& jp, GameObject* localRoot,
                                          int includeDepth);
  void resolveFields();
  bool loadFile(const std::string& file, Json* out, const std::string& fromFile,
                const std::string& fromPath);

  // RefResolver
  GameObject* object(const std::string& ref) override;
  Component* component(const std::string& ref, const std::string& wantType,
                       bool (*check)(Component*)) override;
  void* asset(const std::string& kind, const std::string& name) override;

  std::vector<std::unique_ptr<Json>> docs;  // keeps parsed files alive for pending fields

 private:
  void error(const std::string& file, const std::string& jp, const std::string& msg) {
    out_.errors.push_back({file, jp, msg});
  }
  void applyCommon(GameObject& obj, const Json& entry, const std::string& file,
                   const std::string& jp);
  void addComponents(GameObject& obj, const Json& entry, const std::string& file,
                     const std::string& jp, GameObject* localRoot);
  void addChildren(GameObject& obj, const Json& entry, const std::string& file,
                   const std::string& jp, GameObject* localRoot, int includeDepth);

  LoadedScene& out_;
  Engine* engine_;
  std::vector<PendingField> pending_;
  std::vector<std::string> includeStack_;
  GameObject* currentLocalRoot_ = nullptr;
  int built_ = 0;
  std::map<std::string, const Json*> includeCache_;
};

const std::vector<std::string> kObjectKeys = {"name",       "tag",      "layer",  "shown",
                                              "persistent", "position", "euler",  "scale",
                                              "components", "children", "include"};

bool Builder::loadFile(const std::string& file, Json* out, const std::string& fromFile,
                       const std::string& fromPath) {
  std::string err;
  if (!parseJsonFile(resolvePath(file), out, &err)) {
    error(fromFile.empty() ? file : fromFile, fromPath, err);
    return false;
  }
  return true;
}

void Builder::applyCommon(GameObject& obj, const Json& entry, const std::string& file,
                          const std::string& jp) {
  auto vec3 = [&](const char* key, Vec3 def, bool* present) -> Vec3 {
    *present = entry.contains(key);
    if (!*present) return def;
    Vec3 v = def;
    try {
      FieldCodec<Vec3>::read(entry[key], v, *this);
    } catch (const FieldError& e) {
      error(file, jp + "/" + key, e.what());
    }
    return v;
  };
  if (entry.contains("name")) {
    if (!entry["name"].is_string() || entry["name"].get<std::string>().empty() ||
        entry["name"].get<std::string>().find_first_of("/#") != std::string::npos) {
      error(file, jp + "/name", "expected a non-empty name without '/' or '#'");
    } else {
      obj.setName(entry["name"].get<std::string>());
    }
  }
  if (entry.contains("tag")) {
    if (entry["tag"].is_string()) {
      obj.setTag(entry["tag"].get<std::string>());
    } else {
      error(file, jp + "/tag", "expected a string, got " + jsonTypeName(entry["tag"]));
    }
  }
  if (entry.contains("layer")) {
    const Json& l = entry["layer"];
    if (!l.is_number_integer() || l.get<std::int64_t>() < 0 || l.get<std::int64_t>() > 31) {
      error(file, jp + "/layer", "expected a layer number 0..31");
    } else {
      obj.setLayer(static_cast<int>(l.get<std::int64_t>()));
    }
  }
  for (const char* key : {"shown", "persistent"}) {
    if (!entry.contains(key)) continue;
    if (!entry[key].is_boolean()) {
      error(file, jp + "/" + key, "expected true or false, got " + jsonTypeName(entry[key]));
      continue;
    }
    bool v = entry[key].get<bool>();
    if (std::string(key) == "shown") {
      obj.setActive(v);
    } else {
      obj.setPersistent(v);
    }
  }
  bool has = false;
  Vec3 p = vec3("position", obj.transform().localPosition(), &has);
  if (has) obj.transform().setLocalPosition(p);
  Vec3 e = vec3("euler", {}, &has);
  if (has) obj.transform().setLocalEulerAngles(e);
  Vec3 s = vec3("scale", obj.transform().localScale(), &has);
  if (has) obj.transform().setLocalScale(s);
}

void Builder::addComponents(GameObject& obj, const Json& entry, const std::string& file,
                            const std::string& jp, GameObject* localRoot) {
  if (!entry.contains("components")) return;
  const Json& list = entry["components"];
  if (!list.is_array()) {
    error(file, jp + "/components", "expected a list of components");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    std::string cp = jp + "/components/" + std::to_string(i);
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      error(file, cp, "expected {\"type\": NAME, \"fields\": {...}}");
      continue;
    }
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled")
        error(file, cp + "/" + it.key(), "unknown key (expected type, enabled, fields)");
    std::string type = c["type"].get<std::string>();
    const TypeInfo* info = Registry::global().find(type);
    if (!info || !info->create) {
      error(file, cp + "/type", "unknown component type \"" + type + "\"");
      continue;
    }
    Component* comp = obj.addComponentRaw(info->create());
    if (c.contains("enabled")) {
      if (c["enabled"].is_boolean()) {
        comp->setEnabled(c["enabled"].get<bool>());
      } else {
        error(file, cp + "/enabled", "expected true or false");
      }
    }
    if (!c.contains("fields")) continue;
    const Json& fields = c["fields"];
    if (!fields.is_object()) {
      error(file, cp + "/fields", "expected an object of field values");
      continue;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const FieldInfo* f = info->field(it.key());
      std::string fp = cp + "/fields/" + it.key();
      if (!f) {
        error(file, fp, "unknown field of " + type);
        continue;
      }
      if (f->isStatic) {
        error(file, fp, "static field cannot be set from a scene file");
        continue;
      }
      pending_.push_back({comp, f, &it.value(), file, fp, localRoot});
    }
  }
}

void Builder::addChildren(GameObject& obj, const Json& entry, const std::string& file,
                          const std::string& jp, GameObject* localRoot, int includeDepth) {
  if (!entry.contains("children")) return;
  const Json& list = entry["children"];
  if (!list.is_array()) {
    error(file, jp + "/children", "expected a list of objects");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto child =
        buildObject(list[i], file, jp + "/children/" + std::to_string(i), localRoot, includeDepth);
    if (child) obj.adoptChild(std::move(child), false);
  }
}

std::unique_ptr<GameObject> Builder::buildObject(const Json& entry, const std::string& file,
                                                 const std::string& jp, GameObject* localRoot,
                                                 int includeDepth) {
  if (!entry.is_object()) {
    error(file, jp, "expected an object, got " + jsonTypeName(entry));
    return nullptr;
  }
  // Includes multiply: a few prefabs that each place the next ten times would never finish.
  if (++built_ > kMaxObjectsPerFile) {
    if (built_ == kMaxObjectsPerFile + 1)
      error(file, jp, "more than " + std::to_string(kMaxObjectsPerFile) + " objects in one file");
    return nullptr;
  }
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
    if (includeDepth >= kMaxIncludeDepth) {
      error(file, jp + "/include",
            "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
      return nullptr;
    }
    auto again = std::find(includeStack_.begin(), includeStack_.end(), inc);
    if (again != includeStack_.end()) {
      std::string chain;
      for (auto it = again; it != includeStack_.end(); ++it) chain += *it + " -> ";
      error(file, jp + "/include", "include cycle: " + chain + inc);
      return nullptr;
    }
    // A prefab placed many times is read and parsed once.
    const Json* doc = nullptr;
    if (auto cached = includeCache_.find(inc); cached != includeCache_.end()) {
      doc = cached->second;
    } else {
      auto parsed = std::make_unique<Json>();
      if (!loadFile(inc, parsed.get(), file, jp + "/include")) return nullptr;
      doc = parsed.get();
      docs.push_back(std::move(parsed));
      includeCache_[inc] = doc;
    }
    if (!doc->is_object() || !doc->contains("object")) {
      error(inc, "", "an included file needs a single root under \"object\"");
      return nullptr;
    }
    includeStack_.push_back(inc);
    const Json& root = (*doc)["object"];
    // The included root is its own local root for "./" references inside that file.
    obj = std::make_unique<GameObject>("Object");
    GameObject* incRoot = obj.get();
    if (root.is_object()) {
      for (auto it = root.begin(); it != root.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
          error(inc, "/object/" + it.key(), "unknown key");
      if (root.contains("include")) error(inc, "/object/include", "a root cannot include");
      applyCommon(*obj, root, inc, "/object");
      addComponents(*obj, root, inc, "/object", incRoot);
      addChildren(*obj, root, inc, "/object", incRoot, includeDepth + 1);
    } else {
      error(inc, "/object", "expected an object");
    }
    includeStack_.pop_back();
  } else {
    obj = std::make_unique<GameObject>("Object");
    if (!entry.contains("name")) error(file, jp, "object needs a \"name\"");
  }
  if (!localRoot) localRoot = obj.get();
  applyCommon(*obj, entry, file, jp);
  addComponents(*obj, entry, file, jp, localRoot);
  addChildren(*obj, entry, file, jp, localRoot, includeDepth);
  return obj;
}

GameObject* Builder::object(const std::string& ref) {
  if (ref == "." || ref.rfind("./", 0) == 0) {
    if (!currentLocalRoot_) throw FieldError("\"" + ref + "\" has no file root to start from");
    GameObject* g =
        ref == "." ? currentLocalRoot_ : currentLocalRoot_->findDescendant(ref.substr(2));
    if (!g) throw FieldError("no object at \"" + ref + "\" below " + currentLocalRoot_->path());
    return g;
  }
  if (ref.empty() || ref[0] != '/')
    throw FieldError("object path \"" + ref + "\" must start with '/' or './'");
  std::string_view rest(ref);
  rest.remove_prefix(1);
  auto slash = rest.find('/');
  std::string_view first = rest.substr(0, slash);
  for (auto& r : out_.roots) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (GameObject* g = r->findDescendant(rest.substr(slash + 1))) return g;
  }
  if (engine_)
    if (GameObject* g = engine_->find(ref)) return g;
  throw FieldError("no object at \"" + ref + "\"");
}

Component* Builder::component(const std::string& ref, const std::string& wantType,
                              bool (*check)(Component*)) {
  auto hash = ref.find('#');
  GameObject* obj = object(ref.substr(0, hash));
  if (hash == std::string::npos) return componentForRef(*obj, ref, nullptr, wantType, check);
  std::string type = ref.substr(hash + 1);
  return componentForRef(*obj, ref, &type, wantType, check);
}

void* Builder::asset(const std::string& kind, const std::string& name) {
  return requireAsset(kind, name);
}

void Builder::resolveFields() {
  for (const PendingField& p : pending_) {
    currentLocalRoot_ = p.localRoot;
    try {
      p.field->read(p.component, *p.value, *this);
    } catch (const FieldError& e) {
      error(p.file, p.jsonPath, e.what());
    } catch (const std::exception& e) {  // a codec that slipped: still an error, not a crash
      error(p.file, p.jsonPath, e.what());
    }
  }
  currentLocalRoot_ = nullptr;
}

}  // namespace

bool parseJsonText(const std::string& text, Json* out, std::string* error) {
  bool tooDeep = false;
  auto cb = [&](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) {
      tooDeep = true;
      throw std::runtime_error("depth");
    }
    return true;
  };
  try {
    *out = Json::parse(text, cb);
    return true;
  } catch (const Json::parse_error& e) {
    if (error) *error = "JSON error at " + lineCol(text, e.byte) + ": " + e.what();
  } catch (const std::exception& e) {
    if (error)
      *error = tooDeep ? "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                       : std::string("JSON error: ") + e.what();
  }
  return false;
}

bool parseJsonFile(const std::string& path, Json* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open \"" + path + "\"";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parseJsonText(ss.str(), out, error);
}

LoadedScene buildSceneFile(const std::string& path, Engine* engine) {
  LoadedScene out;
  Builder b(out, engine);
  auto doc = std::make_unique<Json>();
  std::string err;
  if (!parseJsonFile(resolvePath(path), doc.get(), &err)) {
    out.errors.push_back({path, "", err});
    return out;
  }
  if (!doc->is_object() || (!doc->contains("objects") && !doc->contains("object"))) {
    out.errors.push_back({path, "", "expected {\"objects\": [...]} or {\"object\": {...}}"});
    return out;
  }
  for (auto it = doc->begin(); it != doc->end(); ++it)
    if (it.key() != "objects" && it.key() != "object" && it.key() != "comment")
      out.errors.push_back({path, "/" + it.key(), "unknown key"});
  if (doc->contains("objects")) {
    const Json& list = (*doc)["objects"];
    if (!list.is_array()) {
      out.errors.push_back({path, "/objects", "expected a list of objects"});
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        auto obj = b.buildObject(list[i], path, "/objects/" + std::to_string(i), nullptr, 0);
        if (obj) out.roots.push_back(std::move(obj));
      }
    }
  } else {
    auto obj = b.buildObject((*doc)["object"], path, "/object", nullptr, 0);
    if (obj) out.roots.push_back(std::move(obj));
  }
  b.docs.push_back(std::move(doc));
  b.resolveFields();
  return out;
}

bool instantiateSceneFile(const std::string& path, Engine& engine,
                          std::vector<SceneError>* errors) {
  LoadedScene s = buildSceneFile(path, &engine);
  if (!s.ok()) {
    if (errors) *errors = std::move(s.errors);
    return false;
  }
  std::vector<GameObject*> adopted;
  for (auto& r : s.roots) adopted.push_back(engine.adopt(std::move(r), false));
  for (GameObject* r : adopted) engine.wake(*r);
  return true;
}

GameObject* instantiatePrefab(const std::string& path, Engine& engine, GameObject* parent,
                              std::vector<SceneError>* errors) {
  LoadedScene s = buildSceneFile(path, &engine);
  if (s.ok() && s.roots.size() != 1)
    s.errors.push_back({path, "", "a prefab needs exactly one root"});
  if (!s.ok()) {
    if (errors) *errors = std::move(s.errors);
    return nullptr;
  }
  if (parent) return parent->adoptChild(std::move(s.roots[0]), false);
  return engine.adopt(std::move(s.roots[0]));
}

void addValidationRule(ValidationRule rule) {
  rules().push_back(rule);
}

void addDataValidator(const std::string& topLevelKey, DataValidator validator) {
  dataValidators().emplace_back(topLevelKey, validator);
}

std::vector<SceneError> validateContent(const std::string& dir) {
  std::vector<SceneError> errors;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    errors.push_back({dir, "", "not a directory"});
    return errors;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::string root = fs::absolute(dir).lexically_normal().string();
  std::string savedRoot = contentRoot();
  setContentRoot(root);
  for (const fs::path& f : files) {
    std::string rel = fs::relative(f, root).string();
    Json doc;
    if (DataValidator v = dataValidatorFor(f.string(), &doc)) {
      v(rel, doc, errors);
      continue;
    }
    LoadedScene s = buildSceneFile(rel, nullptr);
    for (auto& e : s.errors) errors.push_back(e);
    if (s.ok()) {
      std::vector<GameObject*> roots;
      for (auto& r : s.roots) roots.push_back(r.get());
      for (ValidationRule rule : rules()) rule(rel, roots, errors);
    }
  }
  setContentRoot(savedRoot);
  return errors;
}

}  // namespace engine
