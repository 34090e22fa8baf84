/*
 * Runs an engine frame by frame for tests and gives them throwaway content to load. Time passes
 * only when a test asks for it, as runFor turns seconds into a frame count for runFrames.
 * Temporary content redirects the global content root for its lifetime, then restores it.
 */
#include "tests/support/engine_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/assets.h"
#include "platform/engine/scene_file.h"

namespace testing_support {

EngineTest::EngineTest() {
  engine::log::setStderrEnabled(false);
  engine_ = std::make_unique<engine::Engine>();
}

EngineTest::~EngineTest() {
  engine_.reset();
}

void EngineTest::runFor(double seconds, double dt) {
  // Rounds because the quotient can fall just short: 0.3 / 0.1 gives 2.9999999999999996, which
  // truncation would turn into 2 frames.
  int n = static_cast<int>(std::llround(seconds / dt));
  runFrames(n, dt);
}

void EngineTest::runFrames(int n, double dt) {
  for (int i = 0; i < n; ++i) engine_->frame(dt);
}

TempContent::TempContent() : previousRoot_(engine::contentRoot()) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tt_content.XXXXXX").string();
  // mkdtemp overwrites the X characters in tmpl, so the root is read from it only afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  engine::setContentRoot(root_);
}

TempContent::~TempContent() {
  engine::setContentRoot(previousRoot_);
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string TempContent::write(const std::string& relPath, const std::string& text) const {
  std::filesystem::path p = std::filesystem::path(root_) / relPath;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

void installNumberedScenes(engine::Engine& engine) {
  engine.setSceneSource([](int index, engine::Engine& e, std::string* error) {
    std::vector<engine::SceneError> errors;
    if (engine::instantiateSceneFile("scenes/" + std::to_string(index) + ".json", e, &errors))
      return true;
    for (const auto& err : errors) *error += err.text() + "\n";
    return false;
  });
}

}  // namespace testing_support
