#!/usr/bin/env bash
# Builds and checks the Debian package; run by CTest, one check per call:
#   check_package.sh build SRC OUT             dpkg-buildpackage twice, in two folders, byte-equal
#   check_package.sh lintian OUT               no lintian error or warning, source and binaries
#   check_package.sh hardening OUT             hardening-check passes on the program
#   check_package.sh contents OUT VERSION      its files, their modes, its fields, the debug symbols
#   check_package.sh install OUT SRC PLUGIN    apt installs it; an ordinary user runs it
#   check_package.sh root OUT PLUGIN           root runs the installed program; /usr stays as it was
#   check_package.sh version SRC BUILD VERSION DATE   one version in changelog, man page, metainfo
#   check_package.sh version-caught SRC BUILD VERSION DATE   that check fails where one is out of step
#   check_package.sh launcher SRC BUILD        the launcher's keys
#   check_package.sh mismatch SRC              a package build of another version stops
#   check_package.sh refused                   without mount namespaces the install checks skip
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
arch=$(dpkg --print-architecture)

the_deb() {
  local debs=("$1"/one/"$2"_*_"$arch".deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not exactly one $2 package in $1/one"
  echo "${debs[0]}"
}

# The source's files, as NUL-ended paths relative to $1, read from the folder itself (a package
# build has no .git): not .git, not a build tree (a folder that holds a CMakeCache.txt,
# whatever its name), nor what CTest and dpkg-buildpackage leave in the tree, as .gitignore
# lists them (a Debian source package holds no .gitignore, so the list is here).
source_files() {
  (cd "$1" && find . \( -name .git -o -path ./Testing -o -path './obj-*' -o -path ./debian/.debhelper \
      -o -path ./debian/debhelper-build-stamp -o -path ./debian/files -o -path './debian/*.substvars' \
      -o -path ./debian/glyphmint -o -path ./debian/tmp \
      -o -type d -exec test -e '{}/CMakeCache.txt' ';' \) -prune -o -type f -printf '%P\0')
}

# Copies the source as a clone holds it (tracked and new files, nothing git ignores) into $2.
copy_source() {
  mkdir -p "$2"
  git -C "$1" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$1/$f" ] && printf '%s\0' "$f"; done |
    tar -C "$1" --null -T - -cf - | tar -C "$2" -xf -
}

# dpkg-buildpackage in $1 with $2 as DEB_BUILD_OPTIONS and $3 as umask; its log goes to $1.log.
# The jobs are CMake's parallel level, else at most 4: the build runs beside other builds on
# a shared machine, and its own test suite waits for windows and compositors.
build_in() {
  local jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(($(nproc) < 4 ? $(nproc) : 4))}
  (cd "$1" && umask "$3" && DEB_BUILD_OPTIONS="${2:+$2 }parallel=$jobs" \
     dpkg-buildpackage -us -uc -b >"$1.log" 2>&1) || { tail -60 "$1.log"; fail "dpkg-buildpackage failed in $1"; }
  # debian/rules hands the parallel level to ninja and, when the tests run, to CTest.
  grep -q "ninja -j$jobs " "$1.log" || fail "the build in $1 did not build with $jobs jobs"
  case " $2 " in
    *" nocheck "*) ! grep -q "ctest -j" "$1.log" || fail "the build in $1 ran the tests under nocheck" ;;
    *) grep -q "ctest -j$jobs " "$1.log" || fail "the build in $1 did not run the tests with $jobs jobs" ;;
  esac
}

# The first build runs the test suite that fits a build root; the second, later, in a folder
# of another name and depth, from files copied later (with new times), under another umask
# and time zone, without the tests, must give the very same bytes. Both start from one
# snapshot of the source, taken at the start: an edit to the tree while the first build runs
# is no difference between the builds.
build_twice() {
  local src=$1 out=$2
  rm -rf "$out"
  copy_source "$src" "$out/source"
  mkdir -p "$out/one/glyphmint"
  tar -C "$out/source" -cf - . | tar -C "$out/one/glyphmint" -xf -
  # The source package too, for lintian to check debian/ as an archive would see it.
  (cd "$out/one" && dpkg-source -b glyphmint >/dev/null)
  build_in "$out/one/glyphmint" "" 022
  mkdir -p "$out/two/elsewhere/glyphmint-copy"
  tar -C "$out/source" -cf - . | tar -C "$out/two/elsewhere/glyphmint-copy" -xmf -
  TZ=Asia/Tokyo build_in "$out/two/elsewhere/glyphmint-copy" nocheck 077
  local deb other differ=0
  for deb in "$out"/one/*.deb; do
    other=$out/two/elsewhere/$(basename "$deb")
    [ -f "$other" ] || fail "the second build made no $(basename "$deb")"
    if ! cmp -s "$deb" "$other"; then
      differ=1
      echo "$(basename "$deb") differs between the builds; files that differ:"
      mkdir -p "$out/x1" "$out/x2"
      dpkg-deb -R "$deb" "$out/x1/$(basename "$deb")"
      dpkg-deb -R "$other" "$out/x2/$(basename "$deb")"
      diff -r "$out/x1/$(basename "$deb")" "$out/x2/$(basename "$deb")" | head -20 || true
      diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") | head -20 || true
    fi
  done
  [ $differ -eq 0 ] || fail "the two builds differ"
  ls -l "$out"/one/*.deb
}

# The source package and the binary ones, with the build's .buildinfo.
check_lintian() {
  local changes=("$1"/one/glyphmint_*_"$arch".changes) dsc=("$1"/one/glyphmint_*.dsc)
  [ -f "${changes[0]}" ] && [ -f "${dsc[0]}" ] || fail "no .changes or .dsc in $1/one"
  # Lintian leaves its caches of the programs' ELF data (mldbm-elf-*) in TMPDIR.
  local scratch
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  TMPDIR=$scratch lintian --fail-on error,warning --info --display-info "${dsc[0]}" "${changes[0]}"
}

# hardening-check's every line but control-flow integrity, which no program on Debian 12 can
# show: the C library's start files (Scrt1.o, crti.o, crtn.o) carry no IBT and SHSTK notes, so
# the linker drops them from the program even though its own code is built with them.
check_hardening() {
  local deb root
  deb=$(the_deb "$1" glyphmint)
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"
  local report
  report=$(hardening-check --nocfprotection "$root/usr/bin/glyphmint") ||
    { echo "$report"; fail "hardening-check fails"; }
  echo "$report"
  # A plain yes on each: an "unknown" (nothing to protect found) would be no proof. Stack
  # clash probes appear only in functions with large or variable frames, which it has none of.
  local line
  for line in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
              'Read-only relocations' 'Immediate binding'; do
    grep -q "^ $line: yes" <<<"$report" || fail "$line is not a yes"
  done
}

check_contents() {
  local deb version=$2
  deb=$(the_deb "$1" glyphmint)
  [ "$(basename "$deb")" = "glyphmint_${version}_${arch}.deb" ] || fail "package file named $(basename "$deb")"

  # Every entry owned by root, folders and the program 0755, everything else 0644.
  local listing expected
  listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
  expected=$(
    echo "-rwxr-xr-x root/root ./usr/bin/glyphmint"
    for f in applications/io.github.glyphmint.Glyphmint.desktop doc/glyphmint/changelog.gz \
             doc/glyphmint/copyright \
             icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/glyphmint.png \
             icons/hicolor/scalable/apps/glyphmint.svg man/man1/glyphmint.1.gz \
             metainfo/io.github.glyphmint.Glyphmint.metainfo.xml; do
      echo "-rw-r--r-- root/root ./usr/share/$f"
    done)
  diff <(grep -v '^d' <<<"$listing" | sort) <(sort <<<"$expected") ||
    fail "the package's files differ from the expected ones (< package, > expected)"
  if grep '^d' <<<"$listing" | grep -v '^drwxr-xr-x root/root '; then
    fail "folders above are not 0755 root/root"
  fi

  local root
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"
  file "$root/usr/bin/glyphmint" | grep -q ', stripped' || fail "the program is not stripped"
  for size in 16 22 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/glyphmint.png" |
      grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is not that size"
  done
  local metainfo=$root/usr/share/metainfo/io.github.glyphmint.Glyphmint.metainfo.xml
  appstreamcli validate --no-net "$metainfo"
  grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
    fail "the metainfo's release is not $version with a date"
  desktop-file-validate "$root/usr/share/applications/io.github.glyphmint.Glyphmint.desktop"
  head -1 "$root/usr/share/doc/glyphmint/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
  grep -qx 'License: Expat' "$root/usr/share/doc/glyphmint/copyright" || fail "the licence is not named Expat"

  # The stripped program's debugging symbols are in the -dbgsym package, under its build id.
  local dbgsym build_id
  dbgsym=$(the_deb "$1" glyphmint-dbgsym)
  build_id=$(readelf -n "$root/usr/bin/glyphmint" | awk '/Build ID/ { print $3 }')
  [ -n "$build_id" ] || fail "the program has no build id"
  dpkg-deb -c "$dbgsym" | grep "./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug\$" ||
    fail "glyphmint-dbgsym holds no symbols for build id $build_id"

  # What apt is asked for: the libraries the program links, a Japanese font the window is
  # drawn with and DejaVu for the marks the Japanese faces draw too small to read, Qt's
  # Japanese texts and Wayland plugin as recommendations, nothing for building.
  local depends recommends
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "Depends: $depends"
  echo "Recommends: $recommends"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
  for dep in 'fonts-dejavu-core' 'fonts-ipafont-gothic | fonts-noto-cjk' 'libqt6svg6' 'libqt6widgets6 (>= ' 'libqt6gui6 (>= ' \
             'libqt6core6 (>= ' 'libc6 (>= ' 'libstdc++6 (>= '; do
    grep -qF "$dep" <<<"$depends" || fail "Depends lacks $dep"
  done
  [ "$recommends" = "qt6-translations-l10n, qt6-wayland" ] ||
    fail "Recommends is not qt6-translations-l10n, qt6-wayland"
  if grep -E -- '-dev\b|cmake|g\+\+|ninja|gtest|debhelper' <<<"$depends, $recommends"; then
    fail "the package asks for build tools"
  fi
}

# The install checks need root and a private mount namespace with overlays in it. Where
# there is none to be had (a container without the right to make mount namespaces, a chroot
# whose / is no mount point, a file system that takes no overlay), they say why and skip
# (CTest's skip code), so that what was not checked is not reported as passed.
need_private_mounts() {
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: installing needs root"; exit 77; }
  local probe why
  probe=$(mktemp -d)
  mkdir "$probe/lower" "$probe/upper" "$probe/work" "$probe/merged"
  if ! why=$(PROBE=$probe unshare --mount --propagation private sh -c \
        'mount -t overlay overlay -o "lowerdir=$PROBE/lower,upperdir=$PROBE/upper,workdir=$PROBE/work" "$PROBE/merged"' 2>&1); then
    rm -rf "$probe"
    echo "SKIP: no private mount namespace with overlays can be made here: ${why:-no reason given}"
    exit 77
  fi
  rm -rf "$probe"
}

# Runs "$@" as root in a mount namespace of its own in which /usr, /etc and /var are
# overlays: the package installs there with apt as on a real system, the machine's own stay
# as they were, and what was written to them lands in $layers/NAME/upper.
in_installed_system() {
  local deb=$1
  shift
  layers=$(mktemp -d)
  trap 'rm -rf "$layers"' EXIT
  chmod 755 "$layers"
  for top in usr etc var; do mkdir -p "$layers/$top/upper" "$layers/$top/work"; done
  LAYERS=$layers DEB=$deb unshare --mount --propagation private bash -c '
    set -euo pipefail
    # Everything written to /usr since the overlays were mounted, with sizes, modes and times.
    usr_layer() { (cd "$LAYERS/usr/upper" && find . -printf "%p %y %s %m %T@\n" | sort); }
    export -f usr_layer
    for top in usr etc var; do
      mount -t overlay overlay \
        -o "lowerdir=/$top,upperdir=$LAYERS/$top/upper,workdir=$LAYERS/$top/work" "/$top"
    done
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "$DEB" >/dev/null
    [ -x /usr/bin/glyphmint ] || { echo "FAIL: apt put no /usr/bin/glyphmint in place" >&2; exit 1; }
    "$@"' in_installed_system "$@"
}


check_install() {
  need_private_mounts
  local deb src=$2 plugin=$3
  deb=$(the_deb "$1" glyphmint)
  local work
  work=$(mktemp -d)
  chmod 755 "$work"
  cp "$src/debian/tests/settings-for-a-user" "$work/"
  mkdir -p "$work/plugins/generic"
  cp "$plugin" "$work/plugins/generic/"
  chmod -R a+rX "$work"
  WORK=$work in_installed_system "$deb" bash -c '
    set -euo pipefail
    before=$(usr_layer)
    # The package'"'"'s own test, as the test bed would run it.
    AUTOPKGTEST_TMP=$WORK/autopkgtest "$WORK/settings-for-a-user"

    # A user closes the window; the next run reads the settings back and keeps them.
    home=$WORK/home run=$WORK/run
    mkdir -p "$home" "$run" && chmod 700 "$home" "$run" && chown nobody "$home" "$run"
    as_nobody() {
      timeout 60 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=offscreen \
        QT_PLUGIN_PATH="$WORK/plugins" QT_QPA_GENERIC_PLUGINS=glyphmint-test-close "$@"
    }
    ini=$home/.config/glyphmint/glyphmint.ini
    as_nobody /usr/bin/glyphmint
    cr=$(printf "\r")
    grep -q "^Length=[0-9]*$cr\$" "$ini" || { echo "FAIL: no length in $ini" >&2; exit 1; }
    sed -i "s/^Length=.*$cr\$/Length=11$cr/" "$ini"
    as_nobody /usr/bin/glyphmint
    grep -q "^Length=11$cr\$" "$ini" || { echo "FAIL: the second run lost the length" >&2; exit 1; }

    # A copy in a folder of the user'"'"'s own keeps its settings beside itself.
    rm -rf "$home/.config"
    as_nobody mkdir "$home/tools"
    as_nobody cp /usr/bin/glyphmint "$home/tools/pw gen"
    as_nobody "$home/tools/pw gen"
    grep -q "^\[nobody\]" "$home/tools/pw gen.ini" || { echo "FAIL: no settings beside the copy" >&2; exit 1; }
    [ ! -e "$home/.config" ] || { echo "FAIL: the copy wrote to ~/.config" >&2; exit 1; }

    after=$(usr_layer)
    [ "$before" = "$after" ] || { echo "FAIL: the runs changed /usr:"; diff <(echo "$before") <(echo "$after"); exit 1; } >&2
    echo "installed with apt; nobody keeps settings in ~/.config, a copy beside itself; /usr untouched"'
  rm -rf "$work"
}

# Root, too, keeps the installed program's settings in its configuration folder, and nothing
# is written to /usr.
check_root() {
  need_private_mounts
  local deb plugin=$2
  deb=$(the_deb "$1" glyphmint)
  local work
  work=$(mktemp -d)
  mkdir -p "$work/plugins/generic" && cp "$plugin" "$work/plugins/generic/"
  mkdir -m 700 "$work/home" "$work/run"
  WORK=$work in_installed_system "$deb" bash -c '
    set -euo pipefail
    before=$(usr_layer)
    timeout 60 env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" \
      QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$WORK/plugins" QT_QPA_GENERIC_PLUGINS=glyphmint-test-close \
      /usr/bin/glyphmint
    after=$(usr_layer)
    [ "$before" = "$after" ] ||
      { echo "FAIL: root'"'"'s run wrote to /usr:"; diff <(echo "$before") <(echo "$after"); exit 1; } >&2
    grep -q "^\[root\]" "$WORK/home/.config/glyphmint/glyphmint.ini" ||
      { echo "FAIL: no settings of root in ~/.config/glyphmint" >&2; exit 1; }
    echo "root keeps its settings in ~/.config; /usr untouched"'
  rm -rf "$work"
}

# Where no private mount namespace can be had, the two install checks skip with the reason,
# before they look for the package (so that no package is needed here): in a container that
# took away the right to make mount namespaces (CAP_SYS_ADMIN, as Docker and Podman do by
# default), and in a chroot whose / is no mount point, so that its propagation cannot change.
check_refused() {
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: taking the right away and making a chroot need root"; exit 77; }
  local here check out rc
  here=$(cd "$(dirname "$0")" && pwd)
  expect_skip() {  # WHERE CHECK RC OUTPUT
    echo "$1, $2: exit $3: $4"
    [ "$3" -eq 77 ] || fail "$2 $1 ended with $3, not CTest's skip code"
    grep -q '^SKIP: no private mount namespace .*: .' <<<"$4" || fail "$2 $1 gave no reason for the skip"
  }
  for check in install root; do
    rc=0
    out=$(setpriv --bounding-set -sys_admin "$here/check_package.sh" "$check" /nonexistent /nonexistent /nonexistent 2>&1) || rc=$?
    expect_skip "without CAP_SYS_ADMIN" "$check" "$rc" "$out"
  done

  # A chroot of the machine's own /usr and /etc, in a folder that is no mount point; made in a
  # mount namespace of this check's, so that its mounts end with it.
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: without CAP_SYS_ADMIN they skip; the chroot needs a mount namespace to be made"
    exit 77
  fi
  local root
  root=$(mktemp -d)
  chmod 755 "$root"
  for check in install root; do
    rc=0
    out=$(ROOT=$root HERE=$here CHECK=$check unshare --mount --propagation private bash -c '
      set -e
      for d in usr etc dev proc check tmp; do mkdir -p "$ROOT/$d"; done
      chmod 1777 "$ROOT/tmp"
      for d in usr etc dev; do mount --rbind "/$d" "$ROOT/$d"; done
      for l in bin lib lib64 sbin; do [ ! -L "/$l" ] || ln -sfn "$(readlink "/$l")" "$ROOT/$l"; done
      mount -t proc proc "$ROOT/proc"
      mount --bind "$HERE" "$ROOT/check"
      exec chroot "$ROOT" /check/check_package.sh "$CHECK" /nonexistent /nonexistent /nonexistent' 2>&1) || rc=$?
    expect_skip "in a chroot" "$check" "$rc" "$out"
  done
  # Its mounts ended with the namespace; only empty folders and links are left to remove.
  rm -f "$root"/bin "$root"/lib "$root"/lib64 "$root"/sbin
  rmdir "$root"/usr "$root"/etc "$root"/dev "$root"/proc "$root"/check "$root"/tmp "$root"
}

# The project's version and release date, as CMake has them, stand at the top of
# debian/changelog and in the built manual page and AppStream metadata.
check_version() {
  local src=$1 build=$2 version=$3 date=$4
  local changelog=$src/debian/changelog
  [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
    fail "debian/changelog's top entry is $(dpkg-parsechangelog -l "$changelog" -S Version), CMake's version $version"
  [ "$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)" = "$date" ] ||
    fail "debian/changelog's top entry is not dated $date, the release date CMake has"
  grep -qx ".TH GLYPHMINT 1 $date \"Glyphmint $version\" \"User Commands\"" "$build/data/glyphmint.1" ||
    fail "the manual page's title line is $(grep '^\.TH' "$build/data/glyphmint.1")"
  grep -q "<release version=\"$version\" date=\"$date\">" \
    "$build/data/io.github.glyphmint.Glyphmint.metainfo.xml" || fail "the metainfo's release is not $version of $date"
  # Nowhere else is the version written out by hand. The files are read as they are, without
  # git: a package build has no .git, and the check must see there what it sees here.
  # A folder or file that cannot be read fails the check: what was not read was not checked.
  local files others status=0
  files=$(source_files "$src" | tr '\0' '\n') || fail "cannot list the files of $src"
  grep -qx CMakeLists.txt <<<"$files" && grep -qx debian/changelog <<<"$files" ||
    fail "found no CMakeLists.txt and debian/changelog in $src"
  mapfile -t others < <(grep -vx -e CMakeLists.txt -e debian/changelog <<<"$files")
  (cd "$src" && grep -nHF -- "$version" "${others[@]}") || status=$?
  case $status in
    0) fail "the version is written out above" ;;
    1) ;;
    *) fail "cannot read every file of $src" ;;
  esac
}

# The version check fails in a copy of the source without .git, as a package build has it,
# where the version is out of step: written out by hand in another file (a CMakeLists.txt
# below the top one too), another in debian/changelog, in the manual page or in the metainfo.
check_version_caught() {
  local src=$1 build=$2 version=$3 date=$4
  # Removed on a failure too: the check ends the script then.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local metainfo=data/io.github.glyphmint.Glyphmint.metainfo.xml
  local case edit expected out
  while IFS='|' read -r case edit expected; do
    rm -rf "$work/src" "$work/build"
    mkdir -p "$work/src" "$work/build/data"
    source_files "$src" | tar -C "$src" --null -T - -cf - | tar -C "$work/src" -xf -
    [ ! -e "$work/src/.git" ] || fail "the copy has a .git"
    cp "$build/data/glyphmint.1" "$build/$metainfo" "$work/build/data/"
    (cd "$work" && VERSION=$version METAINFO=$metainfo bash -c "$edit")
    if out=$( (check_version "$work/src" "$work/build" "$version" "$date") 2>&1); then
      [ "$case" = unchanged ] || { echo "$out"; fail "the version check passed with $case"; }
    else
      [ "$case" != unchanged ] || { echo "$out"; fail "the version check fails on an unchanged copy"; }
      grep -q -- "$expected" <<<"$out" || { echo "$out"; fail "with $case the version check failed, but not for it"; }
    fi
    echo "$case: ${out:-passes}" | tr '\n' ' '
    echo
  done <<'CASES'
unchanged|true|
the version in the README|echo "Glyphmint $VERSION" >>src/README.md|^README.md:[0-9]*:Glyphmint
the version in data/CMakeLists.txt|echo "# $VERSION" >>src/data/CMakeLists.txt|^data/CMakeLists.txt:[0-9]*:# [0-9]
another version in debian/changelog|sed -i '1s/^glyphmint ([^)]*)/glyphmint (0.0.1)/' src/debian/changelog|top entry is 0.0.1
another version in the manual page|sed -i 's/"Glyphmint [^"]*"/"Glyphmint 0.0.1"/' build/data/glyphmint.1|title line is .*Glyphmint 0.0.1
another version in the metainfo|sed -i 's/<release version="[^"]*"/<release version="0.0.1"/' "build/$METAINFO"|metainfo's release is not
CASES
}

check_launcher() {
  local desktop=$1/data/io.github.glyphmint.Glyphmint.desktop
  desktop-file-validate "$desktop"
  local key
  for key in 'Type=Application' 'Exec=glyphmint' 'TryExec=glyphmint' 'Icon=glyphmint' \
             'StartupNotify=true' 'StartupWMClass=Glyphmint' 'Terminal=false'; do
    grep -qx "$key" "$desktop" || fail "the launcher lacks $key"
  done
  grep -q '^GenericName=.' "$desktop" && grep -q '^GenericName\[ja\]=.' "$desktop" ||
    fail "the launcher has no generic name in English and Japanese"
  grep -q '<launchable type="desktop-id">io.github.glyphmint.Glyphmint.desktop</launchable>' \
    "$2/data/io.github.glyphmint.Glyphmint.metainfo.xml" || fail "the metainfo does not name the launcher"
}

# A debian/changelog whose top entry names another version than CMake's stops the package
# build at its configure step, so that not even a build without its tests (nocheck) ships a
# package whose about box, manual page and metainfo give another version than its name.
check_mismatch() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  copy_source "$1" "$work/glyphmint"
  sed -i '1s/^glyphmint ([^)]*)/glyphmint (0.0.1)/' "$work/glyphmint/debian/changelog"
  [ "$(dpkg-parsechangelog -l "$work/glyphmint/debian/changelog" -S Version)" = 0.0.1 ] ||
    fail "could not give the copy's changelog another version"
  if (cd "$work/glyphmint" && DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_configure) \
       >"$work/log" 2>&1; then
    cat "$work/log"
    fail "the package build went on with debian/changelog at 0.0.1"
  fi
  grep -q "debian/changelog's version 0.0.1 is not the project's" "$work/log" ||
    { cat "$work/log"; fail "the package build stopped, but not for the version"; }
}

# The case and the exit after it are one line to bash, which reads a script as it runs it:
# nothing after this line is read, so an edit to this file while a check runs (a long package
# build) cannot end the run with a syntax error or run other commands.
case "${1:-}" in
  build) build_twice "$2" "$3" ;;
  lintian) check_lintian "$2" ;;
  hardening) check_hardening "$2" ;;
  contents) check_contents "$2" "$3" ;;
  install) check_install "$2" "$3" "$4" ;;
  root) check_root "$2" "$3" ;;
  version) check_version "$2" "$3" "$4" "$5" ;;
  version-caught) check_version_caught "$2" "$3" "$4" "$5" ;;
  launcher) check_launcher "$2" "$3" ;;
  mismatch) check_mismatch "$2" ;;
  refused) check_refused ;;
  *) fail "unknown check ${1:-}" ;;
esac; exit
