# The Debian packages the scripts install, sourced by run.sh and test.sh.
#
# BUILD_PACKAGES: what the package build and its tests need. The list lives in ONE place,
# debian/control's Build-Depends (a new build library or tool goes there; one that only the
# tests use is marked <!nocheck>); it is read here, every build profile's entry included, plus
# build-essential, which Debian implies.
# PRESET_PACKAGES: what the default preset builds beyond the package: the benchmarks.
# TEST_PACKAGES: what only the test command uses (a new test-only tool goes here).
# shellcheck disable=SC2034
mapfile -t BUILD_PACKAGES < <(
  sed -n '/^Build-Depends:/,/^[^ ]/p' "$(dirname "${BASH_SOURCE[0]}")/../debian/control" |
    sed -e '/^Build-Depends:/s/^Build-Depends://' -e '/^[^ ]/d' | tr ',' '\n' |
    sed -e 's/|.*//' -e 's/[(<\[].*//' -e 's/[[:space:]]//g' -e '/^$/d' -e 's/^debhelper-compat$/debhelper/')
BUILD_PACKAGES+=(build-essential)
PRESET_PACKAGES=(libbenchmark-dev)
# The fuzzer's compiler and runtime; the package's checkers (lintian, hardening-check from
# devscripts, appstreamcli, file), and git, whose list of the source's files the package
# builds start from.
TEST_PACKAGES=(clang libclang-rt-14-dev lintian devscripts appstream file git)
