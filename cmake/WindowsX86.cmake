# The 32-bit Windows programs, built beside the 64-bit ones from the same
# sources with the x86 toolchain, for the installer, the portable archive and
# the tests under 32-bit Wine. Defines
#   GRYPHONET_X86_PROGRAMS   the two programs, Gryphonet.exe and GryphonetFirst.exe
#   GRYPHONET_X86_READBACK   the end-to-end tests' read-back tool
# and the target gryphonet_x86 that builds them.
include(ExternalProject)
set(GRYPHONET_X86_DIR ${CMAKE_BINARY_DIR}/x86)
set(GRYPHONET_X86_PROGRAMS
  ${GRYPHONET_X86_DIR}/programs/Gryphonet.exe ${GRYPHONET_X86_DIR}/programs/GryphonetFirst.exe)
set(GRYPHONET_X86_READBACK ${GRYPHONET_X86_DIR}/tests/e2e/windows/readback.exe)
set(x86_targets Gryphonet GryphonetFirst)
if(BUILD_TESTING)
  list(APPEND x86_targets gryphonet_readback)
endif()
ExternalProject_Add(gryphonet_x86
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${GRYPHONET_X86_DIR}
  CMAKE_ARGS
    --toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DBUILD_TESTING=${BUILD_TESTING}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${x86_targets}
  # Every build looks at the sources again; ninja does the rest.
  BUILD_ALWAYS TRUE
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${GRYPHONET_X86_PROGRAMS} ${GRYPHONET_X86_READBACK})
