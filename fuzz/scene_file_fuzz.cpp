// Scene, level and prefab files: parsing, building every object and component, resolving
// references and includes, and the game's validation rules, on any bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/engine/assets.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_file.h"

namespace {

// The scratch content root, with the shipped prefabs beside the fuzzed file so includes reach
// real files too.
const std::string& contentDir() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    std::string d = fuzz_support::scratchDir() + "/content";
    fs::create_directories(d + "/levels");
    std::error_code ec;
    fs::copy(std::string(TT_FUZZ_CONTENT_DIR) + "/prefabs", d + "/prefabs",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::quietLogs();
  const std::string& dir = contentDir();
  fuzz_support::writeScratch("content/levels/fuzz.json", data, size);
  engine::setContentRoot(dir);
  engine::LoadedScene scene = engine::buildSceneFile("levels/fuzz.json", nullptr);
  (void)scene;
  // Validation runs the game's rules on whatever built.
  (void)engine::validateContent(dir);
  return 0;
}
