# Install rules and packages: a Debian package on Linux, a ZIP file for
# Windows.

# The package's maintainer is whoever builds it: Debian's DEBFULLNAME and
# DEBEMAIL when set, as Debian's own tools take them, or this setting.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "Unnamed packager <unnamed-packager@example.invalid>")
endif()
set(TICTACTOE_MAINTAINER "${maintainer_default}" CACHE STRING
    "The packages' maintainer, \"Name <address>\": whoever builds them")

# Every file in a package carries the date of the changelog's newest entry,
# unless SOURCE_DATE_EPOCH is set when cpack runs: the same sources give the
# same package whenever they are built. GNU date reads the changelog's date.
file(STRINGS packaging/changelog.in signatures REGEX "^ -- ")
list(GET signatures 0 newest)
string(REGEX REPLACE "^ -- .*  " "" changelog_date "${newest}")
find_program(TICTACTOE_DATE date)
set(CPACK_TICTACTOE_SOURCE_DATE_EPOCH)
if(TICTACTOE_DATE)
  execute_process(COMMAND ${TICTACTOE_DATE} -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE CPACK_TICTACTOE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
if(NOT CPACK_TICTACTOE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(CPACK_TICTACTOE_SOURCE_DATE_EPOCH)
  message(STATUS "The changelog's date was not read (GNU date is needed): "
                 "packages carry their build time unless SOURCE_DATE_EPOCH is set")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_project.cmake)

if(WIN32)
  install(TARGETS tictactoe RUNTIME DESTINATION .)
  # The Windows reader's own README and the licence, with the line ends and
  # the names that Notepad and Explorer expect. The licence holds no @name@
  # for @ONLY to replace.
  set(windows_texts ${CMAKE_CURRENT_BINARY_DIR}/windows)
  configure_file(packaging/windows-readme.txt.in ${windows_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${windows_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  # Debian puts games in /usr/games.
  if(TICTACTOE_DEBIAN_PACKAGE)
    set(game_dir games)
  else()
    set(game_dir ${TICTACTOE_INSTALL_BINDIR})
  endif()
  install(TARGETS tictactoe RUNTIME DESTINATION ${game_dir})
  # A stripped game (cmake --install --strip, and the package) also leaves
  # out the compilers' version notes, as Debian's own stripping does.
  if(CMAKE_STRIP AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${game_dir}/tictactoe\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()

  # The manual page carries the project's version. Manual pages and the
  # changelog go in compressed where gzip is at hand, as Debian wants them.
  set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
  configure_file(doc/tictactoe.6.in ${doc_dir}/tictactoe.6 @ONLY)
  configure_file(packaging/changelog.in ${doc_dir}/changelog @ONLY)
  find_program(TICTACTOE_GZIP gzip)
  if(TICTACTOE_GZIP)
    set(compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/compressed)
    set(compressed)
    foreach(file tictactoe.6 changelog)
      add_custom_command(
        OUTPUT ${compressed_dir}/${file}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${doc_dir}/${file} ${compressed_dir}/${file}
        COMMAND ${TICTACTOE_GZIP} -9nf ${compressed_dir}/${file}
        DEPENDS ${doc_dir}/${file}
        VERBATIM)
      list(APPEND compressed ${compressed_dir}/${file}.gz)
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${compressed})
    # Built with the game, so that an install after building the game alone
    # finds them.
    add_dependencies(tictactoe compressed_docs)
    set(manual_page ${compressed_dir}/tictactoe.6.gz)
    set(changelog ${compressed_dir}/changelog.gz)
  else()
    set(manual_page ${doc_dir}/tictactoe.6)
    set(changelog ${doc_dir}/changelog)
  endif()
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Only a build made for it gives the Debian package; cpack reads this.
  set(CPACK_TICTACTOE_DEBIAN_PACKAGE ${TICTACTOE_DEBIAN_PACKAGE})
  set(CPACK_TICTACTOE_GAME_PATH ${CPACK_PACKAGING_INSTALL_PREFIX}/${game_dir}/tictactoe)
  # The same package whatever the umask: the modes the umask gave the
  # staged directories and the archive's members are set to Debian's.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_directory_modes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_member_modes.cmake)
  set(CPACK_TICTACTOE_AR ${CMAKE_AR})
endif()

set(CPACK_PACKAGE_NAME tictactoe)
set(CPACK_PACKAGE_VENDOR "the tictactoe authors")
set(CPACK_PACKAGE_CONTACT "${TICTACTOE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "noughts and crosses for the text console")
set(CPACK_PACKAGE_DESCRIPTION
    "A game of noughts and crosses on a 3x3 board, played with the digit keys\n"
    "laid out like the board. One person plays against the computer, or two\n"
    "people share one keyboard, in a series of games with the score kept.\n"
    "The texts are in Serbo-Croatian without diacritics.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
