// A hidden window with an OpenGL 3.3 context for drawing tests. Tests skip (not fail) when no
// display can be had: ctest runs this suite under xvfb-run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/desktop/window/front_end.h"
#include "platform/desktop/render/gl_util.h"
#include "platform/desktop/window/window.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/render.h"

namespace render_test {

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A scene object with a renderer of `mesh` in a plain colour.
  engine::GameObject* addMesh(const std::string& name, const std::string& mesh, engine::Color c,
                              engine::Vec3 pos, engine::Vec3 scale, engine::Vec3 euler = {});
  engine::Camera* addCamera(engine::Vec3 pos, engine::Vec3 euler);
  // Draws the world offscreen at w x h and returns the pixels (top row first).
  desktop::Image8 draw(int w, int h);
  // The pixel at (x, y) from the top-left, as 0..255 RGB.
  static std::array<int, 3> rgb(const desktop::Image8& img, int x, int y);
  // Saves the picture beside the test binary for a person to look at when a check fails.
  void keep(const desktop::Image8& img, const std::string& name);

  std::unique_ptr<desktop::Window> window_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<desktop::SceneRenderer> renderer_;
  std::vector<std::unique_ptr<engine::Material>> materials_;
  engine::LogCapture log_;
};

// Close enough, colour channel by channel.
::testing::AssertionResult near(std::array<int, 3> actual, std::array<int, 3> expected,
                                int tolerance);

}  // namespace render_test
