// Scene files (content/scenes/*.json), level files and prefabs.
//
//   {"objects": [ OBJECT, ... ]}                    a scene
//   {"object": OBJECT}                              a prefab or level file (one root)
//   OBJECT = {"name": "Canvas", "tag": "Untagged", "layer": 5, "shown": true,
//             "persistent": false,
//             "position": [x, y, z], "euler": [x, y, z], "scale": [x, y, z],     (local pose)
//             "components": [{"type": "Text", "enabled": true, "fields": {...}}],
//             "children": [ OBJECT, ... ],
//             "include": "prefabs/tuktuk.json"}
// An object with "include" is built from that file's root object; the keys given beside the
// include (name, pose, shown, tag, layer) override the file's, and its components and children
// are added. References inside an included file may start with "./" (its root object).
//
// Loading is all or nothing: objects are built detached, every field is read and every
// reference resolved, and only a file without a single error is adopted by the engine. Errors
// name the file, the JSON path and what was expected.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Engine;
class GameObject;

struct SceneError {
  std::string file;
  std::string jsonPath;  // "/objects/2/components/0/fields/Levels"
  std::string message;
  std::string text() const;
};

// Nesting deeper than this is refused (hostile files must not overflow the stack).
constexpr int kMaxJsonDepth = 64;
constexpr int kMaxIncludeDepth = 16;
// Objects built from one file, includes counted.
constexpr int kMaxObjectsPerFile = 100000;

// A content file larger than this is refused unread, and so is a text or key in it longer
// than kMaxJsonTextBytes.
constexpr std::size_t kMaxContentFileBytes = 32u << 20;
constexpr std::size_t kMaxJsonTextBytes = 1u << 20;

// Parses JSON in one pass, refusing nesting past kMaxJsonDepth, over-long texts and a key
// given twice in one object. On failure fills `error` (with line and column for a syntax
// error) and `errorPath` (the JSON path of a refused value or key; empty for syntax errors).
bool parseJsonFile(const std::string& path, nlohmann::json* out, std::string* error,
                   std::string* errorPath = nullptr);
bool parseJsonText(const std::string& text, nlohmann::json* out, std::string* error,
                   std::string* errorPath = nullptr);

struct LoadedScene {
  std::vector<std::unique_ptr<GameObject>> roots;
  std::vector<SceneError> errors;
  // How many of the errors are broken rules of a component type (TypeInfo::checks) in objects
  // that did build: validation still runs its rules over such a file.
  std::size_t ruleErrors = 0;
  bool ok() const { return errors.empty(); }
};

// Which included files a build reads: given an include's path as written ("levels/time_4.json"),
// false leaves that file out. The object that includes it is still built from its own keys
// (name, pose, shown, components, children) but holds nothing of the file, and a reference
// that leads into it resolves to nothing (null) instead of failing. Empty: every include.
using IncludeFilter = std::function<bool(const std::string& include)>;

// Builds (detached) every object of a scene, prefab or level file. `path` is relative to the
// content root or absolute. `engine` (optional) lets references reach persistent objects that
// already live there.
LoadedScene buildSceneFile(const std::string& path, Engine* engine,
                           const IncludeFilter& filter = {});

// Builds the file and adopts it into the engine (wakes it) — all or nothing. Returns false and
// fills `errors` when anything is wrong.
bool instantiateSceneFile(const std::string& path, Engine& engine, std::vector<SceneError>* errors,
                          const IncludeFilter& filter = {});

// Builds a prefab file and places its root under `parent` (nullptr: scene root), awake.
GameObject* instantiatePrefab(const std::string& path, Engine& engine, GameObject* parent,
                              std::vector<SceneError>* errors);

// Checks every .json file below `dir` (scenes, levels, prefabs); returns the errors found.
// Extra checks can be added by the game (see addValidationRule).
std::vector<SceneError> validateContent(const std::string& dir);

// A game rule run on every successfully built file during validation.
using ValidationRule = void (*)(const std::string& file, const std::vector<GameObject*>& roots,
                                std::vector<SceneError>& errors);
void addValidationRule(ValidationRule rule);
// Registers a rule from a static initialiser: `const engine::RegisterValidationRule kRule(&check);`
struct RegisterValidationRule {
  explicit RegisterValidationRule(ValidationRule rule) { addValidationRule(rule); }
};

// Content files that are data rather than objects (materials...) are recognised by their
// top-level key and checked by the service that reads them.
using DataValidator = void (*)(const std::string& file, const nlohmann::json& doc,
                               std::vector<SceneError>& errors);
void addDataValidator(const std::string& topLevelKey, DataValidator validator);

}  // namespace engine
