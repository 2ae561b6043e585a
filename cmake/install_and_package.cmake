# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it: the
# program and its manual page, nothing else.
include(GNUInstallDirs)

install(TARGETS zavtok RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages compressed; man reads either form.
find_program(ZAVTOK_GZIP gzip)
if(ZAVTOK_GZIP)
  set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/zavtok.1.gz)
  add_custom_command(
    OUTPUT ${manual_page}
    COMMAND sh -c "'${ZAVTOK_GZIP}' -9n < '${PROJECT_SOURCE_DIR}/doc/zavtok.1' > '${manual_page}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/zavtok.1
    COMMENT "Compressing the manual page"
    VERBATIM)
else()
  set(manual_page ${PROJECT_SOURCE_DIR}/doc/zavtok.1)
endif()
add_custom_target(zavtok_manual_page ALL DEPENDS ${manual_page})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ZAVTOK_PACKAGE_MAINTAINER "ZAVTOK developers <zavtok-dev@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME zavtok)
set(CPACK_PACKAGE_VENDOR "ZAVTOK developers")
set(CPACK_PACKAGE_CONTACT "${ZAVTOK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check a DOS-text PCI identifier database (QUARVEL.TXT)")
set(CPACK_PACKAGE_DESCRIPTION
    "zavtok reads the PCI identifier database QUARVEL.TXT in the current directory, a DOS text
file of vendors, devices, OEM IDs, subsystems, revisions and X codes, and reports every
entry with a bad layout, every ID out of order or repeated within its level and every
line of no known kind, then counts the entries of each kind. It never writes to the
database. At a terminal it draws the report on a cleared screen; redirected, it writes
the report as plain CR LF lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZAVTOK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(ZAVTOK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZAVTOK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What the program links: the C and C++ runtimes and terminfo.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libtinfo6")
endif()
include(CPack)
