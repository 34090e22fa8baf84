# Hardening and reproducibility of the optimised builds.
#
# The game reads files a player may have been handed (levels, saves, models, server replies),
# so its optimised build gets the protections Debian's build tools turn on for every package:
# stack protector, fortified libc calls, stack-clash probes, control-flow protection, full
# RELRO with immediate binding, and a position-independent executable (hardening-check reports
# each). The sanitizer and fuzz builds have their own instrumentation and keep it alone; the
# debug build stays unoptimised, and _FORTIFY_SOURCE needs optimisation.

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

if(NOT TT_SANITIZE AND NOT TT_FUZZ)
  set(TT_OPTIMISED $<NOT:$<CONFIG:Debug>>)
  add_compile_options(
    "$<${TT_OPTIMISED}:-fstack-protector-strong;-fstack-clash-protection;-fcf-protection>"
    "$<${TT_OPTIMISED}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${TT_OPTIMISED}:-Wl,-z,relro,-z,now>")
endif()

# The optimised builds map the source and build folders out of what they write (__FILE__,
# debug info), so two checkouts of one commit in different folders give the same binary. The
# debug build keeps absolute paths for the debugger. The build folder is usually inside the
# source folder: its map comes last so that GCC, which tries the maps from the last one given,
# rewrites the longer prefix first.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=;-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
