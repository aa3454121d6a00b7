# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (POSIX threads).
# The x86 programs run on every Windows from 7 on, 32- or 64-bit.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests and tools run here under 32-bit Wine, in a 32-bit prefix of the build
# tree's own session: see tests/support/win32/wine-session.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_COMMAND} -E env WINE_SESSION_ARCH=win32
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/win32/wine-session.sh run ${CMAKE_BINARY_DIR}/wine)
