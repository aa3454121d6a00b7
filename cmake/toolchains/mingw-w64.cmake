# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads).
set(GRYPHONET_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Tests and tools built for Windows run here under Wine, in the build tree's
# own session (X server, prefix, locale): see tests/support/win32/wine-session.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/win32/wine-session.sh run ${CMAKE_BINARY_DIR}/wine)
