# Debian packages that building and running Glyphmint needs (dpkg-dev: the package's dependencies).
# shellcheck disable=SC2034
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
  libgl-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev)
# Extra packages for the test suite: the fuzzer's compiler and runtime, the desktop-entry
# validator, the package's checkers, and an X server of the tests' own for what the program
# does on X11.
TEST_PACKAGES=(clang libclang-rt-14-dev desktop-file-utils lintian appstream file xvfb)
