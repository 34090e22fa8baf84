/*
 * Gives render tests a hidden OpenGL window, an engine and a scene renderer, built anew for each
 * test and skipped where no window can be had. Tests fill the scene with meshes and a camera, then
 * draw it into an offscreen framebuffer and read the pixels back to compare colours or save as a
 * PNG.
 */
#include "tests/desktop/render/render_fixture.h"

#include <cstdlib>

#include "platform/desktop/render/png_writer.h"
#include "platform/engine/assets.h"

namespace render_test {

void RenderTest::SetUp() {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_TEST_CONTENT_DIR);
  // The skip returns from here with engine_ and renderer_ still null, so a derived SetUp must
  // check IsSkipped() before it uses them.
  if (!desktop::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  window_ = std::make_unique<desktop::Window>();
  desktop::WindowOptions o;
  o.hidden = true;
  o.width = 320;
  o.height = 180;
  o.vsync = false;
  std::string err;
  if (!window_->open(o, &err)) {
    window_.reset();
    GTEST_SKIP() << "no OpenGL window: " << err;
  }
  engine_ = std::make_unique<engine::Engine>();
  renderer_ = std::make_unique<desktop::SceneRenderer>();
  ASSERT_TRUE(renderer_->init(&err)) << err;
  // Fog, the sky's gradient and shadows would blur the colours the checks look for; tests that
  // want them say so.
  renderer_->settings().fog = false;
  renderer_->settings().sky = false;
  engine_->quality().shadows = engine::QualitySettings::Shadows::Off;
}

void RenderTest::TearDown() {
  // The renderer goes first, while the engine and the window with its OpenGL context still exist.
  renderer_.reset();
  engine_.reset();
  window_.reset();
  engine::log::setStderrEnabled(true);
}

engine::GameObject* RenderTest::addMesh(const std::string& name, const std::string& mesh,
                                        engine::Color c, engine::Vec3 pos, engine::Vec3 scale,
                                        engine::Vec3 euler) {
  engine::GameObject* o = engine_->createObject(name);
  o->transform().setLocalPosition(pos);
  o->transform().setLocalScale(scale);
  o->transform().setLocalEulerAngles(euler);
  auto* r = o->addComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  // The fixture owns the material and the mesh renderer gets a plain pointer; held by unique_ptr,
  // it keeps its address when the vector grows.
  materials_.push_back(std::make_unique<engine::Material>());
  materials_.back()->name = name;
  materials_.back()->color = c;
  materials_.back()->shader = "unlit";
  r->sharedMaterial = materials_.back().get();
  return o;
}

engine::Camera* RenderTest::addCamera(engine::Vec3 pos, engine::Vec3 euler) {
  engine::GameObject* o = engine_->createObject("Camera");
  o->transform().setLocalPosition(pos);
  o->transform().setLocalEulerAngles(euler);
  auto* cam = o->addComponent<engine::Camera>();
  cam->isMain = true;
  // Reads back as (51, 102, 204) in 8 bits, for example 0.2 * 255 = 51.
  cam->backgroundColor = {0.2f, 0.4f, 0.8f, 1};
  return cam;
}

desktop::Image8 RenderTest::draw(int w, int h) {
  desktop::Framebuffer fb;
  std::string err;
  // EXPECT, since ASSERT cannot return from a function that has a result.
  EXPECT_TRUE(fb.create(w, h, &err)) << err;
  fb.bind();
  renderer_->drawWorld(*engine_, w, h);
  desktop::Image8 img = desktop::readPixels(w, h);
  // Only after the pixels are read, as this unbinds the framebuffer they come from.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::string glErr = desktop::glErrors();
  EXPECT_EQ(glErr, "");
  return img;
}

std::array<int, 3> RenderTest::rgb(const desktop::Image8& img, int x, int y) {
  const std::uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2]};
}

void RenderTest::keep(const desktop::Image8& img, const std::string& name) {
  std::string err;
  desktop::writePng(std::string(TT_TEST_BINARY_DIR) + "/render-test-" + name + ".png", img, &err);
}

::testing::AssertionResult near(std::array<int, 3> a, std::array<int, 3> e, int tol) {
  // Each channel is judged alone and the limit is inclusive: with tol 3, 54 matches 51 but 55 does
  // not.
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[static_cast<std::size_t>(i)] - e[static_cast<std::size_t>(i)]) > tol)
      return ::testing::AssertionFailure()
             << "got (" << a[0] << ", " << a[1] << ", " << a[2] << "), expected (" << e[0] << ", "
             << e[1] << ", " << e[2] << ") within " << tol;
  return ::testing::AssertionSuccess();
}

}  // namespace render_test
