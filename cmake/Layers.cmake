# The include layering (see CheckLayers.cmake): checked on every build that touches a source of
# platform/, game/ or app/ (a file that breaks it fails the build), and again as the ctest
# `layers.includes`, beside cases that show the check catches each kind of break.
file(GLOB_RECURSE TT_LAYERED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/game/*.cpp
  ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/app/*.cpp)
set(TT_CHECK_LAYERS ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${TT_CHECK_LAYERS}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.stamp
  DEPENDS ${TT_CHECK_LAYERS} ${TT_LAYERED_SOURCES}
  COMMENT "Checking the include layering"
  VERBATIM)
add_custom_target(tt_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)

add_test(NAME layers.includes
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${TT_CHECK_LAYERS})
set_tests_properties(layers.includes PROPERTIES LABELS unit)

# Each case: a name, the includes (file>included file), and what the check must say ("" when
# it must pass).
set(TT_LAYER_CASES
  "CleanTreePasses|platform/engine/a.cpp>platform/base/math.h,platform/tween/t.cpp>platform/base/log.h,platform/engine/a.cpp>platform/tween/t.h,platform/engine/physics/w.cpp>platform/engine/a.h,platform/vehicle/v.cpp>platform/engine/physics/p.h,platform/desktop/ui/u.cpp>platform/vehicle/v.h,game/rides/r.cpp>game/core/c.h,game/rides/r.cpp>platform/engine/a.h,app/m.cpp>game/rides/r.h,app/m.cpp>platform/desktop/window/w.h|"
  "PlatformIncludesGame|platform/engine/a.cpp>game/core/c.h|platform/engine must not include game/core"
  "TweenIncludesEngine|platform/tween/t.cpp>platform/engine/a.h|platform/tween must not include platform/engine"
  "BaseIncludesTween|platform/base/math.cpp>platform/tween/t.h|platform/base must not include platform/tween"
  "EngineIncludesAPackage|platform/engine/a.cpp>platform/vehicle/v.h|platform/engine must not include platform/vehicle"
  "PackageIncludesDesktop|platform/minimap/m.cpp>platform/desktop/ui/u.h|platform/minimap must not include platform/desktop/ui"
  "GameIncludesApp|game/core/c.cpp>app/runner.h|game/core must not include app"
  "PlatformIncludesTests|platform/engine/a.cpp>tests/support/f.h|platform/engine must not include tests/support"
  "TwoFoldersIncludeEachOther|game/level/l.cpp>game/vehicle/v.h,game/vehicle/v.cpp>game/level/l.h|game/level includes game/vehicle .*folders must not include each other"
  "EngineAndPhysicsIncludeEachOther|platform/engine/a.cpp>platform/engine/physics/p.h,platform/engine/physics/w.cpp>platform/engine/a.h|platform/engine includes platform/engine/physics"
  "LoopThroughThreeFolders|platform/desktop/render/r.cpp>platform/desktop/ui/u.h,platform/desktop/ui/u.cpp>platform/desktop/window/w.h,platform/desktop/window/w.cpp>platform/desktop/render/r.h|platform/desktop/window includes platform/desktop/render .*leads back")
foreach(case ${TT_LAYER_CASES})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 includes)
  list(LENGTH fields n)
  set(expect "")
  if(n GREATER 2)
    list(GET fields 2 expect)
  endif()
  string(REPLACE "," ";" includes "${includes}")
  add_test(NAME layers.check.${name} COMMAND ${CMAKE_COMMAND} "-DEDGES=${includes}" -P ${TT_CHECK_LAYERS})
  set_tests_properties(layers.check.${name} PROPERTIES LABELS unit)
  if(expect)
    set_tests_properties(layers.check.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expect}")
  endif()
endforeach()
# A folder that only includes one on a loop (app including the window) is not blamed for it.
add_test(NAME layers.check.FolderBeforeALoopIsNotBlamed COMMAND ${CMAKE_COMMAND}
  "-DEDGES=app/m.cpp>platform/desktop/window/w.h;platform/desktop/window/w.cpp>platform/desktop/render/r.h;platform/desktop/render/r.cpp>platform/desktop/window/w.h"
  -P ${TT_CHECK_LAYERS})
set_tests_properties(layers.check.FolderBeforeALoopIsNotBlamed PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "platform/desktop/render includes platform/desktop/window"
  FAIL_REGULAR_EXPRESSION "app includes")
