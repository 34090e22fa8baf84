/*
 * Compiles and links shader programs, creates textures and offscreen framebuffers, reads pixels
 * back and collects GL errors. Building a program or a framebuffer either succeeds whole or frees
 * what it had made and puts the reason in the caller's string. Several helpers leave GL state
 * changed: a new texture, or a framebuffer just created, stays bound.
 */
#include "platform/desktop/render/gl_util.h"

namespace desktop {

namespace {
// Returns 0 on failure, with the shader already deleted and the reason in `log`, which must not be
// null. The source has to end in a zero, since no length is passed.
GLuint compile(GLenum kind, const char* src, std::string* log) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The length GL gives counts the terminator; when it is 0 the string still holds one
    // character.
    std::string text(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(s, len, nullptr, text.data());
    *log = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

bool ShaderProgram::build(const std::string& name, const char* vs, const char* fs,
                          std::string* error) {
  std::string log;
  GLuint v = compile(GL_VERTEX_SHADER, vs, &log);
  // Compiled only if the vertex shader was, so `log` holds the message of one stage.
  GLuint f = v ? compile(GL_FRAGMENT_SHADER, fs, &log) : 0;
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (error) *error = name + ": " + log;
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here and goes away with its program, so this is
  // right whether or not the link worked.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string text(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    glGetProgramInfoLog(p, len, nullptr, text.data());
    glDeleteProgram(p);
    if (error) *error = name + ": link: " + text;
    return false;
  }
  // The old program is replaced only now: a failed rebuild leaves the earlier one in use. Uniform
  // locations taken from the old program do not carry over.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

// The caller owns the returned texture and has to delete it. A null `rgba` allocates the storage
// and leaves its contents undefined.
GLuint makeTexture(int width, int height, const std::uint8_t* rgba, bool repeat, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // GL's default filter for shrinking reads mipmaps, and without them the texture would be
    // incomplete, so the plain filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

Framebuffer::~Framebuffer() {
  release();
}

void Framebuffer::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  // Zeroed so that a second release(), from create() or the destructor, deletes nothing twice.
  fbo_ = color_ = depth_ = 0;
}

// Can be called again to change the size, as the old buffers are released first. On success the
// framebuffer is left bound, but the viewport is set only by bind().
bool Framebuffer::create(int width, int height, std::string* error) {
  release();
  w_ = width;
  h_ = height;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // Depth and stencil share one packed buffer, hence the combined attachment point below.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    release();
    return false;
  }
  return true;
}

void Framebuffer::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // The viewport is not part of a framebuffer object; without this, drawing would keep the size of
  // the target used before.
  glViewport(0, 0, w_, h_);
}

Image8 readPixels(int width, int height) {
  Image8 img;
  img.width = width;
  img.height = height;
  // Widened before multiplying, so that a large image does not overflow int.
  img.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL hands back the bottom row first.
  flipRows(img);
  return img;
}

std::string glErrors() {
  std::string out;
  // Each call returns and clears one error, so it takes a loop to empty them all.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (!out.empty()) out += ", ";
    switch (e) {
      case GL_INVALID_ENUM:
        out += "GL_INVALID_ENUM";
        break;
      case GL_INVALID_VALUE:
        out += "GL_INVALID_VALUE";
        break;
      case GL_INVALID_OPERATION:
        out += "GL_INVALID_OPERATION";
        break;
      case GL_OUT_OF_MEMORY:
        out += "GL_OUT_OF_MEMORY";
        break;
      case GL_INVALID_FRAMEBUFFER_OPERATION:
        out += "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
      default:
        out += "GL error " + std::to_string(e);
    }
    // Ends the loop if errors keep coming, as they can without a usable context; some may then
    // still be pending.
    if (out.size() > 200) break;
  }
  return out;
}

}  // namespace desktop
