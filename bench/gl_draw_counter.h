// Counts every OpenGL draw call the process makes (glDrawArrays, glDrawElements and their
// instanced forms), by putting a counting wrapper in front of libepoxy's entry points. For
// benchmarks: install() once a context is current.
#pragma once

#include <cstdint>

namespace bench {

void installDrawCounter();
std::uint64_t drawCalls();

}  // namespace bench
