// Thin helpers over OpenGL 3.3 core (loaded through libepoxy): shader programs, textures and an
// offscreen framebuffer. Every function needs a current context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/render/png_writer.h"

namespace desktop {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // false with the compiler's or linker's log in `error`, prefixed by `name`.
  bool build(const std::string& name, const char* vertexSrc, const char* fragmentSrc,
             std::string* error);
  void use() const { glUseProgram(id_); }
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
  GLuint id() const { return id_; }

 private:
  GLuint id_ = 0;
};

// An RGBA8 texture from pixels (top row first), repeating, mipmapped.
GLuint makeTexture(int width, int height, const std::uint8_t* rgba, bool repeat, bool mipmaps);

// A framebuffer with a colour and a depth attachment, for drawing without a window (tests,
// screenshots at another size).
class Framebuffer {
 public:
  Framebuffer() = default;
  ~Framebuffer();
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  bool create(int width, int height, std::string* error);
  void bind() const;
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  void release();
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int w_ = 0, h_ = 0;
};

// The bound framebuffer's pixels, top row first.
Image8 readPixels(int width, int height);

// "GL_INVALID_ENUM"..., or empty when no error is pending (drains the queue).
std::string glErrors();

}  // namespace desktop
