/*
 * Holds two process-wide values: a map from asset kind to the provider that looks names up, and
 * the content root folder. A find is passed on to the provider of its kind, so that provider has
 * to be installed before the first lookup.
 */
#include "platform/engine/assets.h"

#include <map>

namespace engine {

namespace {
// The map is built on first use, so file-scope objects elsewhere can install providers during
// static initialisation in whatever order they run.
std::map<std::string, Assets::Provider>& providers() {
  static std::map<std::string, Assets::Provider> p;
  return p;
}
std::string& rootDir() {
#ifdef TT_DEFAULT_CONTENT_DIR
  static std::string r = TT_DEFAULT_CONTENT_DIR;
#else
  static std::string r = "content";
#endif
  return r;
}
}  // namespace

void Assets::setProvider(const std::string& kind, Provider p) {
  providers()[kind] = std::move(p);
}

void* Assets::find(const std::string& kind, const std::string& name, std::string* error) {
  auto it = providers().find(kind);
  if (it == providers().end()) {
    if (error) *error = "no assets of kind \"" + kind + "\" are available";
    return nullptr;
  }
  return it->second(name, error);
}

const std::string& contentRoot() {
  return rootDir();
}
void setContentRoot(std::string dir) {
  rootDir() = std::move(dir);
}

}  // namespace engine
