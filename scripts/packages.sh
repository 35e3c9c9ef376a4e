# The Debian packages the scripts install, sourced by run.sh and test.sh.
#
# BUILD_PACKAGES: what building Glyphmint and its tests needs. The list lives in ONE place,
# debian/control's Build-Depends (a new build library or tool goes there); it is read here,
# every build profile's entry included, plus build-essential, which Debian implies.
# TEST_PACKAGES: tools that only the test command uses (a new test-only tool goes here).
# shellcheck disable=SC2034
mapfile -t BUILD_PACKAGES < <(
  sed -n '/^Build-Depends:/,/^[^ ]/p' "$(dirname "${BASH_SOURCE[0]}")/../debian/control" |
    sed -e '/^Build-Depends:/s/^Build-Depends://' -e '/^[^ ]/d' | tr ',' '\n' |
    sed -e 's/|.*//' -e 's/[(<\[].*//' -e 's/[[:space:]]//g' -e '/^$/d' -e 's/^debhelper-compat$/debhelper/')
BUILD_PACKAGES+=(build-essential)
# The fuzzer's compiler and runtime, and the package's checkers (lintian, hardening-check
# from devscripts, appstreamcli, file).
TEST_PACKAGES=(clang libclang-rt-14-dev lintian devscripts appstream file)
