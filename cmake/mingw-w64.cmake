# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64), the
# POSIX-threads variant so that std::thread and std::async are there. Programs are linked
# statically: they run under Wine (or on Windows) without the compiler's DLLs beside them.
#
# FACETRY_WINDOWS_DEPS names the folder of the libraries built for Windows by
# scripts/windows-deps (ImageMagick, its delegates, GoogleTest); it is searched before the
# compiler's own folder, for CMake packages and pkg-config files alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FACETRY_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${FACETRY_MINGW_TRIPLET}-gcc-posix ${FACETRY_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${FACETRY_MINGW_TRIPLET}-g++-posix ${FACETRY_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FACETRY_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FACETRY_MINGW_TRIPLET})
if(FACETRY_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${FACETRY_WINDOWS_DEPS})
  # pkg-config sees the Windows libraries only, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} ${FACETRY_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FACETRY_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
