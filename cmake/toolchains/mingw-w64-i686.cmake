# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (POSIX threads).
# The x86 programs run on every Windows from 7 on, 32- or 64-bit.
set(GRYPHONET_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Tests and tools run here under 32-bit Wine, in a 32-bit prefix of the build
# tree's own session: see tests/support/win32/wine-session.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_COMMAND} -E env WINE_SESSION_ARCH=win32
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/win32/wine-session.sh run ${CMAKE_BINARY_DIR}/wine)
