# Run by cpack once it has installed the package's files into its staging
# folder. The install gives every file its mode (0644, the game 0755), but
# the directories it makes on the way get theirs from the umask, which an
# install's default directory permissions only narrow: set them to 0755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(directories)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}")
    list(APPEND directories "${path}")
  endif()
endforeach()
if(directories)
  file(CHMOD ${directories}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
