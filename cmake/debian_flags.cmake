# The build flags of a Debian package with every hardening feature, as
# dpkg-buildflags gives them: every package build has them, from whichever
# folder. They come after the build type's own flags and win over them, as
# in a Debian package build.
find_program(TICTACTOE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TICTACTOE_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "The Debian package's build takes its flags from dpkg-buildflags, which was not found. "
                      "Debian and Ubuntu: apt install dpkg-dev.")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # From the source folder, so that its -ffile-prefix-map maps the sources.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TICTACTOE_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
endforeach()
# The source and build folders' paths, which the debug information (and
# with it the build ID) would hold, are named alike from every folder. The
# source folder's map is given here as well, since dpkg-buildflags leaves
# it out when the path holds a space; the build folder's comes last, so
# that it wins for a build folder inside the source folder.
add_compile_options(${debian_CPPFLAGS} ${debian_CXXFLAGS} -ffile-prefix-map=${CMAKE_CURRENT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_CURRENT_BINARY_DIR}=build)
add_link_options(${debian_LDFLAGS})
