# Debian packages that building and running Glyphmint needs.
# shellcheck disable=SC2034
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
  libgl-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev)
# Extra packages for the test suite: the fuzzer's compiler and runtime, the desktop-entry validator.
TEST_PACKAGES=(clang libclang-rt-14-dev desktop-file-utils)
