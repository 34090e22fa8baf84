// Named assets (audio clips, materials, sprites...) that scene files refer to by name. Each kind
// has a provider, installed by the service that owns that kind (the audio model for "clip"...).
// Assets live for the whole run.
#pragma once

#include <functional>
#include <string>

namespace engine {

class Assets {
 public:
  // Returns the asset or nullptr (with `error` saying why).
  using Provider = std::function<void*(const std::string& name, std::string* error)>;
  static void setProvider(const std::string& kind, Provider p);
  static void* find(const std::string& kind, const std::string& name, std::string* error);
};

// Root folder of the shipped content (scenes, levels, prefabs, sounds, fonts).
const std::string& contentRoot();
void setContentRoot(std::string dir);

}  // namespace engine
