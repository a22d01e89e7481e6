# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers carry the thread model that std::thread needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The static libraries that scripts/windows-deps.sh builds from source.
if(NOT MORVEX_WINDOWS_DEPS)
  get_filename_component(MORVEX_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps" ABSOLUTE)
endif()
set(MORVEX_WINDOWS_DEPS "${MORVEX_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built image libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVEX_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${MORVEX_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here run under wine: tests, and any tool a build runs.
find_program(MORVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(MORVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${MORVEX_WINE}")
endif()
