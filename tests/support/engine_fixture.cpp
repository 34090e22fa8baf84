#include "tests/support/engine_fixture.h"

#include <cmath>

namespace testing_support {

EngineTest::EngineTest() {
  engine::log::setStderrEnabled(false);
  engine_ = std::make_unique<engine::Engine>();
}

EngineTest::~EngineTest() { engine_.reset(); }

void EngineTest::runFor(double seconds, double dt) {
  int n = static_cast<int>(std::llround(seconds / dt));
  runFrames(n, dt);
}

void EngineTest::runFrames(int n, double dt) {
  for (int i = 0; i < n; ++i) engine_->frame(dt);
}

}  // namespace testing_support
