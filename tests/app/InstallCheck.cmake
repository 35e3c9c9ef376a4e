# Installs the build in BUILD_DIR into a fresh PREFIX and checks that the program, stripped,
# its launcher, its icons and its metadata are where a desktop looks for them; then that the
# uninstall target takes them away with the folders the install made, and nothing else.
file(REMOVE_RECURSE "${PREFIX}")
# A folder that was there before the install, empty: the uninstall leaves it.
file(MAKE_DIRECTORY "${PREFIX}/bin")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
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

# The uninstall target takes every installed file away again, and the folders the install made
# where they are empty (here all but share/applications, which holds another program's file).
file(WRITE "${PREFIX}/share/applications/other.desktop" "")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target uninstall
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
