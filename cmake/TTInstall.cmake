# Installing the game like any Linux game: the executable, its content, the desktop entry,
# icons, AppStream metadata and the licences of what it ships; and a .deb through CPack.
#
#   cmake --install build/release --prefix /usr/local      (or DESTDIR=... for staging)
#   cd build/release && cpack -G DEB                         (tuktuk-town_<version>_<arch>.deb)

set(TT_DATA_DEST ${CMAKE_INSTALL_DATADIR}/tuktuk-town)
set(TT_DOC_DEST ${CMAKE_INSTALL_DATADIR}/doc/tuktuk-town)

# Content: everything the game loads. The generator is a development tool and stays behind.
install(DIRECTORY ${TT_CONTENT_DIR}/ DESTINATION ${TT_DATA_DEST}
  PATTERN "generator" EXCLUDE
  PATTERN "__pycache__" EXCLUDE
  PATTERN "*.py" EXCLUDE
  PATTERN "README.md" EXCLUDE)

# Desktop integration (XDG places).
install(FILES ${CMAKE_SOURCE_DIR}/dist/tuktuk-town.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES ${TT_CONTENT_DIR}/icons/tuktuk-town-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tuktuk-town.png)
endforeach()
install(FILES ${TT_CONTENT_DIR}/icons/tuktuk-town.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# AppStream: the screenshots are the README's, published under this base URL.
set(TT_SCREENSHOT_BASE_URL "https://tuktuktown.example/screenshots" CACHE STRING
  "Where the README's screenshots are published, for the AppStream metadata")
configure_file(${CMAKE_SOURCE_DIR}/dist/com.tuktuktown.game.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/com.tuktuktown.game.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/com.tuktuktown.game.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Licences of the fonts, sounds and music, wherever in the content they live.
file(GLOB_RECURSE TT_LICENCE_FILES CONFIGURE_DEPENDS
  ${TT_CONTENT_DIR}/*LICENSE* ${TT_CONTENT_DIR}/*LICENCE* ${TT_CONTENT_DIR}/*COPYING*)
install(FILES ${TT_LICENCE_FILES} DESTINATION ${TT_DOC_DEST})
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright DESTINATION ${TT_DOC_DEST})

# The Debian package. Its dependencies come from the libraries the binary links
# (dpkg-shlibdeps); a player's save lives in their home folder and is never part of it.
set(CPACK_PACKAGE_NAME tuktuk-town)
set(CPACK_PACKAGE_VERSION ${TT_VERSION_STRING})
set(CPACK_PACKAGE_VENDOR "The Tuk-Tuk Town developers")
set(CPACK_PACKAGE_CONTACT "The Tuk-Tuk Town developers <games@tuktuktown.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tuk-tuk taxi driving game")
set(CPACK_PACKAGE_DESCRIPTION "Drive a tuk-tuk through a small town, bargain fares in a timing
 mini-game, carry passengers and reach the day's takings target.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
