# Removes the files that the last install from the build tree BUILD_DIR put in place, as listed
# in the install_manifest.txt that `cmake --install` writes, then the folders that the installs
# made, as listed in install_folders.txt, where they are empty: bin, share/applications and the
# icon theme's folders may hold other programs' files, and a folder that was there before the
# install stays. With COMPONENT, those of the installs of that component.
include("${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake")
glyphmint_install_records("${BUILD_DIR}" "${COMPONENT}")
if(NOT EXISTS "${GLYPHMINT_MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${GLYPHMINT_MANIFEST} does not exist (install first)")
endif()
file(STRINGS "${GLYPHMINT_MANIFEST}" files)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(EXISTS "${GLYPHMINT_FOLDER_RECORD}")
  file(STRINGS "${GLYPHMINT_FOLDER_RECORD}" folders)
  # The deepest first, so that a folder's own folders have gone before it is tried.
  list(SORT folders ORDER DESCENDING)
  set(kept "")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      # rmdir removes a folder only when it is empty.
      execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE not_empty ERROR_QUIET)
      if(not_empty)
        string(APPEND kept "${folder}\n")
      else()
        message(STATUS "Removing ${folder}/")
      endif()
    endif()
  endforeach()
  file(WRITE "${GLYPHMINT_FOLDER_RECORD}" "${kept}")
endif()
