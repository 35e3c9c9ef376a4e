# Debian packages that building and running Glyphmint needs (dpkg-dev: the package's dependencies;
# libqt6svg6: Qt's SVG plugins, which draw the icon at sizes other than its drawn 16 and 32 pixels;
# fonts-dejavu-core: the face of the captions ~ ^ ` | and, without IPA Gothic, of the password;
# libsm-dev, libice-dev: the tests' own X session manager).
# shellcheck disable=SC2034
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
  fonts-dejavu-core libqt6svg6 libgl-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev
  libsm-dev libice-dev)
# Extra packages for the test suite: the fuzzer's compiler and runtime, the desktop-entry
# validator, the package's checkers, an X server of the tests' own and a window manager for what
# the program does on X11, a Wayland compositor and Qt's Wayland platform for what it does
# there, and the other Japanese font the window is drawn and tested with.
TEST_PACKAGES=(clang libclang-rt-14-dev desktop-file-utils lintian appstream file xvfb xauth openbox
  fonts-noto-cjk weston qt6-wayland)
