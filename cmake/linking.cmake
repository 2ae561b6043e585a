# How the program is linked. A run over a database of the size real ones have (1 MB) is short
# enough that loading shared libraries is a third of it: before main, the dynamic loader maps
# and relocates libstdc++, libgcc_s, libm and libtinfo, 2.0 M instructions against 0.16 M for a
# program that needs only libc (callgrind, empty database). So the C++ and compiler runtimes and
# terminfo go into the program itself and the run loads libc alone: on 1 MB, 1.8 to 1.2 times
# the time of `wc -l`; the stripped program grows from 35 KB to 290 KB. Flags that measured no
# gain (-Wl,-O1, --as-needed, the hash style) are left out.
#
# The C++ runtime is linked so into the program only: the tests keep the shared one and link
# faster. Sanitizer and fuzzer builds keep the default link throughout: their runtimes are built
# against the shared C++ runtime, and such a build is never shipped.
#
# A Debian package links both from the system instead: its policy wants one copy of a library,
# the one a security update replaces (lintian: embedded-library). The `package` preset says so.
option(ZAVTOK_EMBED_RUNTIMES "Link the C++ runtime and terminfo into the program" ON)
string(TOUPPER "${CMAKE_BUILD_TYPE}" zavtok_build_type)
string(CONCAT zavtok_link_flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} "
              "${CMAKE_CXX_FLAGS_${zavtok_build_type}}")
if(NOT ZAVTOK_EMBED_RUNTIMES OR zavtok_link_flags MATCHES "-fsanitize" OR ZAVTOK_FUZZ)
  return()
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  target_link_options(zavtok PRIVATE -static-libstdc++ -static-libgcc)
endif()

# terminfo's archive in place of the shared library, where the development package has one
# (Debian's libncurses-dev does), for everything that links the core, so that the tests run the
# terminal code as the program has it. The archive reads the terminfo database from the same
# places as the shared library, and only a run at a terminal reads it at all.
find_library(ZAVTOK_TINFO_ARCHIVE NAMES libtinfo.a)
if(ZAVTOK_TINFO_ARCHIVE)
  get_target_property(zavtok_core_links zavtok_core INTERFACE_LINK_LIBRARIES)
  string(REPLACE "${TINFO_LIBRARY}" "${ZAVTOK_TINFO_ARCHIVE}" zavtok_core_links
                 "${zavtok_core_links}")
  set_property(TARGET zavtok_core PROPERTY INTERFACE_LINK_LIBRARIES "${zavtok_core_links}")
endif()
