# How the program is linked. A run over a database of the size real ones have (1 MB) is short
# enough that loading shared libraries is a third of it: the dynamic loader binds about two
# thousand symbols of libstdc++, libgcc_s, libm and libtinfo before main, 1.8 M instructions,
# against 0.16 M for a program that needs only libc (callgrind, empty database). So the C++ and
# compiler runtimes and terminfo go into the program itself, and the run loads libc alone; the
# program grows by about 330 KB. Flags that measured no gain (-Wl,-O1, --as-needed, the hash
# style) are left out.
#
# The C++ runtime is linked so into the program only: the tests keep the shared one and link
# faster. Under the sanitizers everything stays shared: their interceptors expect it so.
string(CONCAT zavtok_link_flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} "
              "${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
if(zavtok_link_flags MATCHES "-fsanitize" OR ZAVTOK_FUZZ)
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
