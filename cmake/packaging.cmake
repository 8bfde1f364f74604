# The Debian package (`make package`): the installed files, plus the
# copyright file and the changelog that Debian expects of every package, with
# Depends worked out by dpkg-shlibdeps from the libraries the program really
# links, checked by lintian where it is installed.

# The Maintainer field: set it when configuring a package to pass on
# (-DPPITERM_MAINTAINER="Name <address>"). The placeholder names no one.
set(PPITERM_MAINTAINER_PLACEHOLDER "ppiterm developers <ppiterm@localhost>")
set(PPITERM_MAINTAINER "${PPITERM_MAINTAINER_PLACEHOLDER}"
  CACHE STRING "Maintainer field of the Debian package")

# The changelog's first entry is the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog changelog_head LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT changelog_head MATCHES "^ppiterm \\(${version_pattern}\\) ")
  message(FATAL_ERROR "doc/changelog begins with \"${changelog_head}\", not with an entry for "
    "version ${PROJECT_VERSION}: add one")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ppiterm)
set(CPACK_PACKAGE_VENDOR ppiterm)
set(CPACK_PACKAGE_CONTACT "${PPITERM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "terminal tool for an I/O board with two 8255 chips on the printer port")
# One line each in the package's description, which Debian wants narrow.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ppiterm drives an I/O board with two 8255 PPI chips on the PC printer port"
  "at 0x378, worked in EPP fashion, on three German full-screen terminal"
  "screens: it sets each port to input or output, resets and programs the"
  "chips, reads and writes the ports and reads the printer status lines."
  "It works through the ppdev driver (no root needed), direct port I/O, or a"
  "simulated board with a loopback cable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module for test rigs needs python3; the program does not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file and the changelog go only into the package: CPack runs
# these scripts while it stages the package, a plain `cmake --install` does
# not.
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_package_docs.cmake.in
  ${PROJECT_BINARY_DIR}/install_package_docs.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${PROJECT_BINARY_DIR}/install_package_docs.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/compress_manual.cmake.in
  ${PROJECT_BINARY_DIR}/compress_manual.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/compress_manual.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian.cmake.in ${PROJECT_BINARY_DIR}/lintian.cmake @ONLY)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/lintian.cmake)

include(CPack)
