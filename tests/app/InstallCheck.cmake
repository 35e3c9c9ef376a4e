# Installs the build in BUILD_DIR into a fresh PREFIX and checks that the program, its
# launcher, its icons and its metadata are where a desktop looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/glyphmint
  share/applications/glyphmint.desktop
  share/icons/hicolor/16x16/apps/glyphmint.png
  share/icons/hicolor/32x32/apps/glyphmint.png
  share/icons/hicolor/48x48/apps/glyphmint.png
  share/icons/hicolor/256x256/apps/glyphmint.png
  share/metainfo/io.github.glyphmint.Glyphmint.metainfo.xml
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
file(REMOVE_RECURSE "${PREFIX}")
