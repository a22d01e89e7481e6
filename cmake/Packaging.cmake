# Installation and the Debian package (`make package`, CPack's DEB generator).
# Install paths follow GNUInstallDirs, so `cmake --install build --prefix DIR`
# and the package lay out the same files.
include(GNUInstallDirs)

set(MORVEX_PACKAGE_CONTACT "The MORVEX developers <morvex@example.org>"
  CACHE STRING "Maintainer named in the package")

install(TARGETS morvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants the manual page and the changelog compressed, without a time
# stamp in the gzip header (-n) so that builds are reproducible.
find_program(GZIP_PROGRAM gzip)
configure_file(cmake/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT morvex.1.gz changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9nkf morvex.1 changelog.Debian
    DEPENDS ${PROJECT_BINARY_DIR}/morvex.1 ${PROJECT_BINARY_DIR}/changelog.Debian
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(compressed_docs ALL DEPENDS morvex.1.gz changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/morvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/morvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES completion/morvex.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME morvex)

# The usage sheet sends the user to the readme; it lands in the documentation
# folder with the copyright and the notices of the libraries the program uses.
install(FILES README.md THIRD-PARTY-NOTICES.txt cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Under doc/, where the readme's links look for it, as in the Windows zip.
install(FILES doc/windows.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MORVEX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert true-colour images into Quake II wall textures")
set(CPACK_PACKAGE_DESCRIPTION
  "MORVEX turns TGA, BMP, GIF, PCX, PNG and JPEG images, a whole texture tree or\n\
the textures a compiled map uses into Quake II WAL textures in a 256-colour\n\
palette, with their mip levels, names and animation chains.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A Debian revision makes the package non-native, as a package of an upstream
# release is, with its changelog under the name changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the libraries the binary links (libfreeimage3, libc6,
# libstdc++6, ...) by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
