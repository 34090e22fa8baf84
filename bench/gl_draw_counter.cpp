/*
 * Swaps four of libepoxy's function pointers for wrappers that add one to a shared total and
 * forward the call. Installation needs a current context, and the saved pointers must be filled
 * before the wrappers go in. The total is never reset, so a caller measures a span by subtracting
 * two readings. Nothing here locks, so drawing and reading belong on one thread.
 */
#ifdef TT_HAVE_DESKTOP

#include "bench/gl_draw_counter.h"

#include <epoxy/gl.h>

namespace bench {
namespace {

std::uint64_t gDraws = 0;
PFNGLDRAWARRAYSPROC realDrawArrays = nullptr;
PFNGLDRAWELEMENTSPROC realDrawElements = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced = nullptr;

void GLAPIENTRY countDrawArrays(GLenum mode, GLint first, GLsizei count) {
  ++gDraws;
  realDrawArrays(mode, first, count);
}
void GLAPIENTRY countDrawElements(GLenum mode, GLsizei count, GLenum type, const void* idx) {
  ++gDraws;
  realDrawElements(mode, count, type, idx);
}
// An instanced call adds one whatever n is: 500 instances in one call count as 1.
void GLAPIENTRY countDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei n) {
  ++gDraws;
  realDrawArraysInstanced(mode, first, count, n);
}
void GLAPIENTRY countDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                           const void* idx, GLsizei n) {
  ++gDraws;
  realDrawElementsInstanced(mode, count, type, idx, n);
}

}  // namespace

void installDrawCounter() {
  // Installing twice would save a wrapper as its own target, and the next draw would recurse
  // without end.
  if (realDrawArrays) return;
  // libepoxy resolves an entry point on its first call and stores the driver's function in the
  // same pointer: call each once with nothing to draw, keep what it resolved, then stand in.
  glDrawArrays(GL_POINTS, 0, 0);
  glDrawElements(GL_POINTS, 0, GL_UNSIGNED_INT, nullptr);
  glDrawArraysInstanced(GL_POINTS, 0, 0, 0);
  glDrawElementsInstanced(GL_POINTS, 0, GL_UNSIGNED_INT, nullptr, 0);
  // Empties the error queue, so an error raised by the empty draws is not blamed on later code.
  while (glGetError() != GL_NO_ERROR) {
  }
  realDrawArrays = epoxy_glDrawArrays;
  realDrawElements = epoxy_glDrawElements;
  realDrawArraysInstanced = epoxy_glDrawArraysInstanced;
  realDrawElementsInstanced = epoxy_glDrawElementsInstanced;
  epoxy_glDrawArrays = countDrawArrays;
  epoxy_glDrawElements = countDrawElements;
  epoxy_glDrawArraysInstanced = countDrawArraysInstanced;
  epoxy_glDrawElementsInstanced = countDrawElementsInstanced;
}

std::uint64_t drawCalls() {
  return gDraws;
}

}  // namespace bench

#endif  // TT_HAVE_DESKTOP
