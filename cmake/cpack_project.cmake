# Read by cpack for each kind of package it makes.

# The files' date, the changelog's unless the caller gives one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TICTACTOE_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TICTACTOE_SOURCE_DATE_EPOCH})
endif()

# A Debian package from a build that was not made for one would put the
# game in /usr/bin, without Debian's hardening flags: say how to make the
# right one instead.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TICTACTOE_DEBIAN_PACKAGE)
  message(FATAL_ERROR
    "This build folder makes no Debian package: its game would be ${CPACK_TICTACTOE_GAME_PATH}, "
    "built without Debian's hardening flags. The package comes from a build configured with "
    "-DTICTACTOE_DEBIAN_PACKAGE=ON, as the preset 'package' does, from the project's root:\n"
    "  cmake --preset package && cmake --build --preset package -j 4 && (cd build-package && cpack -G DEB)\n"
    "scripts/package makes it that way and checks it.")
endif()
