# Removes the files listed in MANIFEST, the install_manifest.txt that `cmake --install` writes,
# then the folders listed in FOLDERS, those the installs made, where they are empty: bin,
# share/applications and the icon theme's folders may hold other programs' files, and a folder
# that was there before the install stays.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} does not exist (install first)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" folders)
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
  file(WRITE "${FOLDERS}" "${kept}")
endif()
