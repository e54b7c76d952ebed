# Run by cpack once it has made the Debian package. cpack gives the members
# of the package's outer ar archive the modes that the umask gave their
# files; GNU ar's deterministic mode writes them again with one mode (0644)
# and neither owner nor date, so that every umask gives the same bytes.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(members ${package}.members)
  file(REMOVE_RECURSE ${members})
  file(MAKE_DIRECTORY ${members})
  execute_process(COMMAND ${CPACK_TICTACTOE_AR} t ${package}
                  OUTPUT_VARIABLE order OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" order "${order}")
  execute_process(COMMAND ${CPACK_TICTACTOE_AR} x ${package} WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package})
  execute_process(COMMAND ${CPACK_TICTACTOE_AR} rcD ${package} ${order}
                  WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${members})
endforeach()
