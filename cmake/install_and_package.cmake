# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it: the
# program, its manual page, and the copyright and changelog files a Debian package carries.
include(GNUInstallDirs)

# Installed files keep these modes whatever the umask of the machine that builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zavtok RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, and every package) also drops the compiler's
# version string: the program has no use for it and Debian packages leave it out.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zavtok\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Debian wants manual pages and changelogs compressed, without a name or a time stamp in the
# header so that every build gives the same bytes; man reads either form.
find_program(ZAVTOK_GZIP gzip)
function(zavtok_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(ZAVTOK_GZIP)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND sh -c "'${ZAVTOK_GZIP}' -9n < '${source}' > '${compressed}'"
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    add_custom_target(zavtok_compress_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()

zavtok_install_compressed(${PROJECT_SOURCE_DIR}/doc/zavtok.1 ${CMAKE_INSTALL_MANDIR}/man1)
zavtok_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})

set(ZAVTOK_PACKAGE_MAINTAINER "ZAVTOK developers <zavtok-dev@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE
# (without the heading and the copyright line, which the format states in fields of their own),
# each line indented by a blank and an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" licence_start)
string(SUBSTRING "${licence}" ${licence_start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " ZAVTOK_LICENSE_TEXT " ${licence}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package, its changelog and the manual page name one version, the one of project().
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^zavtok \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog does not open with version ${PROJECT_VERSION}: "
                      "${changelog_top}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/zavtok.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"zavtok ${version_pattern}\"")
  message(FATAL_ERROR "The .TH line of doc/zavtok.1 does not name version ${PROJECT_VERSION}: "
                      "${manual_title}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/doc/zavtok.1)

set(CPACK_PACKAGE_NAME zavtok)
# project() keeps the version as written, so the package is 0.02 like the banner (CMake would
# read it as major 0, minor 02); a Debian version 0.02 sorts after 0.01 and before 0.1.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZAVTOK developers")
set(CPACK_PACKAGE_CONTACT "${ZAVTOK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check a DOS-text PCI identifier database (QUARVEL.TXT)")
# Debian shows the extended description as written: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "zavtok reads the PCI identifier database QUARVEL.TXT in the current
directory, a DOS text file of vendors, devices, OEM IDs, subsystems,
revisions and X codes. It reports every entry with a bad layout, every ID
out of order or repeated within its level and every line of no known kind,
then counts the entries of each kind. It never writes to the database.

At a terminal it draws the report on a cleared screen; redirected, it
writes the report as plain CR LF lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZAVTOK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# control and md5sums as 0644, owned by root, the way dpkg-deb builds them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack finds the programs to hand to dpkg-shlibdeps with file(1).
find_program(ZAVTOK_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ZAVTOK_FILE file)
if(ZAVTOK_DPKG_SHLIBDEPS AND ZAVTOK_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What the program links: the C and C++ runtimes and terminfo.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libtinfo6")
endif()
include(CPack)
