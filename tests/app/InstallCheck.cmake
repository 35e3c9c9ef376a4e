# Installs the build in BUILD_DIR into a fresh PREFIX and checks that the program, stripped,
# its launcher, its icons and its metadata are where a desktop looks for them; then that the
# uninstall takes them away with the folders the install made, and nothing else.
#
# The build's records of its installs (install_manifest.txt, install_folders.txt) are what its
# uninstall target reads to take a user's own install away again (cmake --install build
# --prefix ~/.local), so the check leaves them byte for byte: it installs and uninstalls the
# build's one component, which CMake and the uninstall keep records of their own for.
include("${SOURCE_DIR}/cmake/InstallFolders.cmake")
set(component Unspecified)
glyphmint_install_records("${BUILD_DIR}" "")
set(build_records "${GLYPHMINT_MANIFEST}" "${GLYPHMINT_FOLDER_RECORD}")
glyphmint_install_records("${BUILD_DIR}" "${component}")
set(check_records "${GLYPHMINT_MANIFEST}" "${GLYPHMINT_FOLDER_RECORD}")

function(fingerprint out)
  set(prints "")
  foreach(record IN LISTS build_records)
    if(EXISTS "${record}")
      file(SHA256 "${record}" print)
    else()
      set(print absent)
    endif()
    list(APPEND prints "${record}: ${print}")
  endforeach()
  set(${out} "${prints}" PARENT_SCOPE)
endfunction()
fingerprint(before)

# Records of that component from an earlier run of this check name nothing but PREFIX and what
# is in it; records that name anything else are of another install, which the check leaves.
foreach(record IN LISTS check_records)
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    foreach(line IN LISTS lines)
      string(FIND "${line}/" "${PREFIX}/" at)
      if(NOT at EQUAL 0)
        message(FATAL_ERROR "${record} names ${line}: the record of another install, which this check "
                            "would overwrite; uninstall that install or remove the record")
      endif()
    endforeach()
    file(REMOVE "${record}")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
# A folder that was there before the install, empty: the uninstall leaves it.
file(MAKE_DIRECTORY "${PREFIX}/bin")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component ${component}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/glyphmint
  share/applications/io.github.glyphmint.Glyphmint.desktop
  share/icons/hicolor/16x16/apps/glyphmint.png
  share/icons/hicolor/22x22/apps/glyphmint.png
  share/icons/hicolor/24x24/apps/glyphmint.png
  share/icons/hicolor/32x32/apps/glyphmint.png
  share/icons/hicolor/48x48/apps/glyphmint.png
  share/icons/hicolor/256x256/apps/glyphmint.png
  share/metainfo/io.github.glyphmint.Glyphmint.metainfo.xml
  share/man/man1/glyphmint.1
  share/icons/hicolor/scalable/apps/glyphmint.svg
)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/glyphmint" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
  message(FATAL_ERROR "bin/glyphmint is not executable")
endif()

# The debugging symbols belong in a package's -dbgsym, not in a per-user install; a package
# build (STRIPPED off) installs the program whole, for dh_strip to take them from it.
execute_process(COMMAND "${READELF}" --section-headers --wide "${PREFIX}/bin/glyphmint"
                OUTPUT_VARIABLE sections RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT sections MATCHES "\\.text")
  message(FATAL_ERROR "readelf cannot read bin/glyphmint: ${result}")
endif()
if(STRIPPED AND sections MATCHES "\\.(symtab|debug_info)")
  message(FATAL_ERROR "bin/glyphmint is installed with its symbols: ${CMAKE_MATCH_0}")
elseif(NOT STRIPPED AND NOT sections MATCHES "\\.symtab")
  message(FATAL_ERROR "bin/glyphmint is installed stripped, though GLYPHMINT_INSTALL_STRIPPED is off")
endif()

# The uninstall takes every installed file away again, and the folders the install made where
# they are empty (here all but share/applications, which holds another program's file).
file(WRITE "${PREFIX}/share/applications/other.desktop" "")
execute_process(COMMAND "${CMAKE_COMMAND}" -DBUILD_DIR=${BUILD_DIR} -DCOMPONENT=${component}
                        -P "${SOURCE_DIR}/cmake/Uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the uninstall target failed: ${result}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT left)
if(NOT left STREQUAL "bin;share;share/applications;share/applications/other.desktop")
  message(FATAL_ERROR "after uninstalling, the prefix holds: ${left}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
file(REMOVE ${check_records})

fingerprint(after)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "the build's own install records changed: before ${before}; after ${after}")
endif()
