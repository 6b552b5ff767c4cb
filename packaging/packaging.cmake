# Installation into a desktop (desktop entry, icons, AppStream metainfo) and the Debian package.
# Included from the top-level CMakeLists.txt, so paths are relative to the project root.

set(SONVEL_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

install(FILES ${SONVEL_PACKAGING_DIR}/sonvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SONVEL_PACKAGING_DIR}/io.github.sonvel.Sonvel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# packaging/icons holds <size>x<size>/apps/sonvel.png and scalable/apps/sonvel.svg.
install(DIRECTORY ${SONVEL_PACKAGING_DIR}/icons/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${SONVEL_PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonvel)

# The icon generator (tools/drawicons); built only on request: cmake --build . --target drawicons
add_executable(drawicons EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/drawicons/drawicons.cpp)
target_link_libraries(drawicons PRIVATE sonvel_common Qt6::Gui)

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME sonvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonvel developers")
set(CPACK_PACKAGE_CONTACT "Sonvel developers <dev@sonvel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ReplayGain loudness normaliser for music collections")
# The long description, wrapped as Debian wants it (CPack puts a space before every line).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Sonvel brings the tracks of a music collection to one loudness. It runs the"
       "ReplayGain tools over the MP3, M4A, Ogg Vorbis and FLAC files dropped on its"
       "window, track by track or as whole albums, and can rename the files and album"
       "folders from their tags and fetch cover art for each album. sonvel-cli does"
       "the same without a window.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://sonvel.github.io/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Sonvel developers <dev@sonvel.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the program's libraries by dpkg-shlibdeps. The window also needs
# Qt's platform plugins, which libqt6gui6 only recommends: without them it cannot start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mp3gain, vorbisgain, flac, qt6-translations-l10n")
include(CPack)
