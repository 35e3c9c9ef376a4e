# Included by the install script (see the top CMakeLists.txt): which of the install's folders,
# and of those above them up to the prefix, an install makes.
cmake_policy(VERSION 3.25)

# The records an install leaves in the build tree BUILD_DIR for the uninstall: in
# GLYPHMINT_MANIFEST CMake's list of the installed files, in GLYPHMINT_FOLDER_RECORD the list of
# the folders the installs made. An install of one component (cmake --install --component NAME)
# has records of its own, named as CMake names its list.
function(glyphmint_install_records build_dir component)
  if(component STREQUAL "")
    set(GLYPHMINT_MANIFEST "${build_dir}/install_manifest.txt" PARENT_SCOPE)
    set(GLYPHMINT_FOLDER_RECORD "${build_dir}/install_folders.txt" PARENT_SCOPE)
  else()
    set(GLYPHMINT_MANIFEST "${build_dir}/install_manifest_${component}.txt" PARENT_SCOPE)
    set(GLYPHMINT_FOLDER_RECORD "${build_dir}/install_folders_${component}.txt" PARENT_SCOPE)
  endif()
endfunction()

# Before anything is installed: the folders that are not there yet.
function(glyphmint_note_absent_folders)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(absent)
  foreach(folder IN LISTS GLYPHMINT_INSTALL_FOLDERS)
    while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
      if(NOT IS_DIRECTORY "${root}/${folder}")
        list(APPEND absent "${root}/${folder}")
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  if(NOT IS_DIRECTORY "${root}")
    list(APPEND absent "${root}")
  endif()
  list(REMOVE_DUPLICATES absent)
  set(GLYPHMINT_ABSENT_FOLDERS "${absent}" PARENT_SCOPE)
endfunction()

# Once everything is installed: the absent folders that are there now join those that earlier
# installs made and that are still there.
function(glyphmint_record_made_folders)
  set(made)
  if(EXISTS "${GLYPHMINT_FOLDER_RECORD}")
    file(STRINGS "${GLYPHMINT_FOLDER_RECORD}" made)
  endif()
  list(APPEND made ${GLYPHMINT_ABSENT_FOLDERS})
  set(record "")
  foreach(folder IN LISTS made)
    if(IS_DIRECTORY "${folder}" AND NOT folder IN_LIST seen)
      list(APPEND seen "${folder}")
      string(APPEND record "${folder}\n")
    endif()
  endforeach()
  file(WRITE "${GLYPHMINT_FOLDER_RECORD}" "${record}")
endfunction()
