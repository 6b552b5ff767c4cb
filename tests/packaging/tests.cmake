# Script tests of the installation and the Debian package. They work on the built program, so
# they run after the build; their trees go into the build folder.

set(SONVEL_PACKAGING_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(SONVEL_PACKAGING_WORK ${CMAKE_BINARY_DIR}/packaging-tests)
set(SONVEL_PACKAGING_ICON_SIZES "16;22;24;32;48;64;128;256")

# The compiled-in icons and the desktop icons have the sizes the windows and the theme expect.
add_test(NAME packaging/icon_sizes
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 "-DICON_SIZES=${SONVEL_PACKAGING_ICON_SIZES}"
                 -P ${SONVEL_PACKAGING_TESTS}/check_icon_sizes.cmake)

# cmake --install into a fresh prefix, then the tree it leaves.
add_test(NAME packaging/install
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${SONVEL_PACKAGING_WORK}/install
                 "-DICON_SIZES=${SONVEL_PACKAGING_ICON_SIZES}"
                 -P ${SONVEL_PACKAGING_TESTS}/check_install.cmake)
set_tests_properties(packaging/install PROPERTIES FIXTURES_SETUP sonvel_install_tree)

# The desktop entry and the metainfo of that tree pass the freedesktop and AppStream validators.
add_test(NAME packaging/validators
         COMMAND ${CMAKE_COMMAND} -DPREFIX=${SONVEL_PACKAGING_WORK}/install
                 -P ${SONVEL_PACKAGING_TESTS}/check_validators.cmake)
set_tests_properties(packaging/validators PROPERTIES FIXTURES_REQUIRED sonvel_install_tree)

# cpack -G DEB, then the package's file list and control fields.
add_test(NAME packaging/deb
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DOUT_DIR=${SONVEL_PACKAGING_WORK}/deb
                 -DVERSION=${PROJECT_VERSION}
                 "-DICON_SIZES=${SONVEL_PACKAGING_ICON_SIZES}"
                 -P ${SONVEL_PACKAGING_TESTS}/check_deb.cmake)
set_tests_properties(packaging/install packaging/validators packaging/deb PROPERTIES TIMEOUT 300)
