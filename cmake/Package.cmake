# The Debian package, made from this build folder by `cmake --build build --target package`:
# build/glyphmint_<version>_<arch>.deb with the program in /usr/bin and the files of data/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphmint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Glyphmint developers <maintainers@users.noreply.c-seed-a02c632b.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/glyphmint/glyphmint)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random password generator with a Japanese window")
# The summary is the synopsis; CPack indents the long description's lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Glyphmint makes random passwords of 5 to 12 characters from the printable
ASCII characters you choose: upper-case letters, lower-case letters, digits
and any of the 32 marks. Every password holds at least one character of each
kind chosen. A password can be copied to the clipboard or appended, with the
date and time, to a text file. The window and its messages are in Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; the window is drawn and tested
# with one of these Japanese fonts, and Qt's own buttons and dialogs speak Japanese with its
# translations. Without an X server on a Wayland session Qt needs its Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SVG plugins draw the icon at every size but its drawn 16 and 32 pixels (they are loaded
# at run time, so shlibdeps cannot see them); the captions of the marks ~ ^ ` | are drawn in
# DejaVu Sans, and without IPA Gothic the password in DejaVu Sans Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-wayland)
set(CPACK_STRIP_FILES ON)
# Folders 0755 and files as installed (0755 programs, 0644 data), owned by root.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
