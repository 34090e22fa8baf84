# Installing the game like any Linux game, and packaging it for Debian through CPack.
#
#   cmake --install build/release --prefix /usr/local      (or DESTDIR=... for staging)
#   cd build/release && cpack                                (the two .debs below)
#
# What is installed goes into one of three install components:
#   game     the executable (in games/, as Debian keeps games), the desktop entry, icons,
#            AppStream metadata, the man page, and the package's copyright and changelog:
#            the Debian package tuktuk-town (one per architecture)
#   data     the content the game loads (share/tuktuk-town): tuktuk-town-data (Architecture:
#            all); the game depends on exactly its version
#   bundled  what only an install outside Debian needs: the game's own copy of the fonts
#            (Debian's font packages are depended on instead) and the licence files that the
#            copyright file already carries. Never part of a .deb.
# A plain `cmake --install` installs all three. An install() without a COMPONENT goes with the
# game.

set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TT_DATA_DEST ${CMAKE_INSTALL_DATADIR}/tuktuk-town)
set(TT_DOC_DEST ${CMAKE_INSTALL_DATADIR}/doc/tuktuk-town)
set(TT_DATA_DOC_DEST ${CMAKE_INSTALL_DATADIR}/doc/tuktuk-town-data)

# The Debian packages' version: the project version and the packaging revision. dist/changelog's
# newest entry carries the same (tests/install/deb_test.sh checks).
set(TT_DEBIAN_REVISION 1)
set(TT_DEBIAN_VERSION "${TT_VERSION_STRING}-${TT_DEBIAN_REVISION}")

# The Debian font packages that install the fonts the game looks up
# (platform/text/font_files.cpp); tuktuk-town-data depends on them instead of carrying
# the files. Adding a font: content/README.md.
set(TT_DEBIAN_FONT_PACKAGES fonts-dejavu-core fonts-comfortaa fonts-noto-core)

# Content: everything the game loads. The generator is a development tool and stays behind;
# the fonts and licence texts go with `bundled`.
install(DIRECTORY ${TT_CONTENT_DIR}/ DESTINATION ${TT_DATA_DEST} COMPONENT data
  PATTERN "generator" EXCLUDE
  PATTERN "fonts" EXCLUDE
  PATTERN "__pycache__" EXCLUDE
  PATTERN "*.py" EXCLUDE
  PATTERN "README.md" EXCLUDE
  PATTERN "*LICENSE*" EXCLUDE
  PATTERN "*LICENCE*" EXCLUDE
  PATTERN "*COPYING*" EXCLUDE)
install(DIRECTORY ${TT_CONTENT_DIR}/fonts DESTINATION ${TT_DATA_DEST} COMPONENT bundled
  PATTERN "*LICENSE*" EXCLUDE)

# Desktop integration (XDG places).
install(FILES ${CMAKE_SOURCE_DIR}/dist/tuktuk-town.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size 48 128 256)
  install(FILES ${TT_CONTENT_DIR}/icons/tuktuk-town-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tuktuk-town.png COMPONENT game)
endforeach()
install(FILES ${TT_CONTENT_DIR}/icons/tuktuk-town.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)

# AppStream: the screenshots are the README's, published under this base URL.
set(TT_SCREENSHOT_BASE_URL "https://tuktuktown.example/screenshots" CACHE STRING
  "Where the README's screenshots are published, for the AppStream metadata")
configure_file(${CMAKE_SOURCE_DIR}/dist/com.tuktuktown.game.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/com.tuktuktown.game.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/com.tuktuktown.game.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# The man page and the Debian changelog, compressed as Debian wants them: gzip -9, without the
# file's name and time (-n), so the bytes depend on the text alone.
find_program(TT_GZIP gzip REQUIRED)
set(TT_MAN_GZ ${CMAKE_BINARY_DIR}/dist/tuktuk.6.gz)
set(TT_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
configure_file(${CMAKE_SOURCE_DIR}/dist/tuktuk.6.in ${CMAKE_BINARY_DIR}/dist/tuktuk.6 @ONLY)
add_custom_command(OUTPUT ${TT_MAN_GZ}
  COMMAND ${TT_GZIP} -9n -c ${CMAKE_BINARY_DIR}/dist/tuktuk.6 > ${TT_MAN_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/dist/tuktuk.6 VERBATIM)
add_custom_command(OUTPUT ${TT_CHANGELOG_GZ}
  COMMAND ${TT_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/dist/changelog > ${TT_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(tt_dist_docs ALL DEPENDS ${TT_MAN_GZ} ${TT_CHANGELOG_GZ})
install(FILES ${TT_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

# Each package carries the machine-readable copyright file and the changelog.
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${TT_CHANGELOG_GZ}
  DESTINATION ${TT_DOC_DEST} COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${TT_CHANGELOG_GZ}
  DESTINATION ${TT_DATA_DOC_DEST} COMPONENT data)

# Licence texts of the bundled files, wherever in the content they live (installs outside
# Debian; the copyright file holds them for the packages).
# Each keeps the content folder it describes (sounds/LICENSE.md, sprites/LICENSE.md...).
file(GLOB_RECURSE TT_LICENCE_FILES CONFIGURE_DEPENDS RELATIVE ${TT_CONTENT_DIR}
  ${TT_CONTENT_DIR}/*LICENSE* ${TT_CONTENT_DIR}/*LICENCE* ${TT_CONTENT_DIR}/*COPYING*)
list(FILTER TT_LICENCE_FILES EXCLUDE REGEX "^generator/")
foreach(licence ${TT_LICENCE_FILES})
  get_filename_component(folder ${licence} DIRECTORY)
  install(FILES ${TT_CONTENT_DIR}/${licence} DESTINATION ${TT_DOC_DEST}/${folder}
    COMPONENT bundled)
endforeach()

# The Debian packages, both from one `cpack` run. Their dependencies come from the libraries
# the binary links (dpkg-shlibdeps) and the font packages; a player's save lives in their home
# folder and is never part of them. With SOURCE_DATE_EPOCH unset, cpack takes the commit's
# time (cmake/TTCPackProject.cmake), so two builds of one commit give the same bytes.
set(CPACK_PACKAGE_NAME tuktuk-town)
set(CPACK_PACKAGE_VERSION ${TT_VERSION_STRING})
set(CPACK_PACKAGE_VENDOR "The Tuk-Tuk Town developers")
set(CPACK_PACKAGE_CONTACT "The Tuk-Tuk Town developers <games@tuktuktown.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game data)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME tuktuk-town)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "tuktuk-town-data (= ${TT_DEBIAN_VERSION})")
set(CPACK_DEBIAN_GAME_DESCRIPTION "tuk-tuk taxi driving game
Drive a tuk-tuk, a three-wheeled taxi, through a small town and its
countryside. Stop beside waiting passengers, settle the fare in a timing
mini-game by offering while the swinging fare slider is high, carry them
to their destination and get paid. Reach the day's takings target to
clear the level.

Two modes (classic, and time with a countdown for every ride), levels in
chapters of ten and a garage of tuk-tuks. Plays with the keyboard, a
gamepad, the mouse or touch; needs OpenGL 3.3.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME tuktuk-town-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
list(JOIN TT_DEBIAN_FONT_PACKAGES ", " TT_FONT_DEPENDS)
set(CPACK_DEBIAN_DATA_PACKAGE_DEPENDS "${TT_FONT_DEPENDS}")
set(CPACK_DEBIAN_DATA_DESCRIPTION "data for the tuk-tuk taxi driving game Tuk-Tuk Town
The scenes, levels, 3D models, sounds, music and pictures of Tuk-Tuk
Town, a game in which you drive a tuk-tuk taxi through a small town,
bargain fares and carry passengers.

This package holds no program; the tuktuk-town package needs it.")

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/TTCPackProject.cmake)
configure_file(${CMAKE_SOURCE_DIR}/cmake/TTCPackProject.cmake.in ${CPACK_PROJECT_CONFIG_FILE}
  @ONLY)
include(CPack)
