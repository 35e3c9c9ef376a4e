#!/usr/bin/env bash
# Makes and checks the Debian package; run by CTest, one check per call:
#   check_package.sh make DEB_DIR CPACK CPACK_CONFIG   make the package into DEB_DIR
#   check_package.sh lintian DEB_DIR                   no lintian error or warning
#   check_package.sh contents DEB_DIR VERSION          its files, their modes, its fields
#   check_package.sh install DEB_DIR CLOSE_PLUGIN      an ordinary user runs it, settings kept
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

the_deb() {
  local debs=("$1"/glyphmint_*_"$(dpkg --print-architecture)".deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not exactly one package in $1"
  echo "${debs[0]}"
}

make_package() {
  rm -rf "$1"
  "$2" --config "$3" -B "$1"
  the_deb "$1" >/dev/null
}

check_lintian() {
  lintian --fail-on error,warning --info "$(the_deb "$1")"
}

check_contents() {
  local deb version
  deb=$(the_deb "$1")
  version=$2
  [ "$(basename "$deb")" = "glyphmint_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package file named $(basename "$deb")"

  # Every entry owned by root, folders and the program 0755, everything else 0644.
  local listing expected
  listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
  expected=$(
    echo "-rwxr-xr-x root/root ./usr/bin/glyphmint"
    for f in applications/glyphmint.desktop doc/glyphmint/changelog.gz doc/glyphmint/copyright \
             icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/glyphmint.png \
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
  for size in 16 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/glyphmint.png" |
      grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is not that size"
  done
  local metainfo=$root/usr/share/metainfo/io.github.glyphmint.Glyphmint.metainfo.xml
  appstreamcli validate --no-net "$metainfo"
  grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
    fail "the metainfo's release is not $version with a date"
  grep -q '<name xml:lang="ja">' "$metainfo" && grep -q '<summary xml:lang="ja">' "$metainfo" ||
    fail "the metainfo has no Japanese name or summary"
  desktop-file-validate "$root/usr/share/applications/glyphmint.desktop"
  head -1 "$root/usr/share/doc/glyphmint/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"

  # What apt is asked for: the libraries the program links, a Japanese font the window is
  # drawn with, Qt's Japanese texts as a recommendation, and nothing for building.
  local depends recommends
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "Depends: $depends"
  echo "Recommends: $recommends"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
  for dep in 'fonts-ipafont-gothic | fonts-noto-cjk' 'libqt6svg6' 'libqt6widgets6 (>= ' 'libqt6gui6 (>= ' \
             'libqt6core6 (>= ' 'libc6 (>= ' 'libstdc++6 (>= '; do
    grep -qF "$dep" <<<"$depends" || fail "Depends lacks $dep"
  done
  [ "$recommends" = "qt6-translations-l10n, fonts-dejavu-core" ] ||
    fail "Recommends is not qt6-translations-l10n, fonts-dejavu-core"
  if grep -E -- '-dev\b|cmake|g\+\+|ninja|gtest' <<<"$depends, $recommends"; then
    fail "the package asks for build tools"
  fi
}

# Runs the program at $1 as the test's ordinary user until it has closed its window.
run_as_user() {
  local status=0
  timeout 60 "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=glyphmint-test-close \
    "$1" || status=$?
  [ $status -eq 0 ] || fail "$1 ended with status $status"
}

# The settings file at $1 exists, belongs to the user and holds the user's section.
check_settings() {
  [ -f "$1" ] || fail "no settings file at $1"
  [ "$(stat -c %u "$1")" = "$uid" ] || fail "$1 does not belong to the user"
  grep -q "^\[$user\]"$'\r'"\$" "$1" || fail "$1 has no section [$user]: $(cat -A "$1")"
  grep -q '^Length=' "$1" || fail "$1 holds no length"
}

check_install() {
  local deb root
  deb=$(the_deb "$1")
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  chmod 755 "$root"
  dpkg-deb -x "$deb" "$root/pkg"

  # As root the test runs the program as nobody; anyone else is the ordinary user already, and
  # the unpacked program's folder is made read-only as a system folder is to them.
  if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
  else
    user=$(id -un)
    as_user=()
    chmod a-w "$root/pkg/usr/bin"
  fi
  uid=$(id -u "$user")
  home=$root/home
  runtime=$root/run
  plugins=$root/plugins
  mkdir -p "$home" "$runtime" "$plugins/generic"
  chmod 700 "$home" "$runtime"
  cp "$2" "$plugins/generic/"
  chmod -R a+rX "$plugins"
  [ "$user" = "$(id -un)" ] || chown "$user" "$home" "$runtime"

  # Installed: the settings go to the user's configuration folder, made private.
  run_as_user "$root/pkg/usr/bin/glyphmint"
  check_settings "$home/.config/glyphmint/glyphmint.ini"
  [ "$(stat -c %a "$home/.config/glyphmint")" = 700 ] || fail "~/.config/glyphmint is not 0700"
  [ ! -e "$root/pkg/usr/bin/glyphmint.ini" ] || fail "a settings file appeared in usr/bin"
  # The next run reads them back and keeps them.
  sed -i 's/^Length=.*\r$/Length=11\r/' "$home/.config/glyphmint/glyphmint.ini"
  run_as_user "$root/pkg/usr/bin/glyphmint"
  grep -q $'^Length=11\r$' "$home/.config/glyphmint/glyphmint.ini" ||
    fail "the second run lost the length: $(cat -A "$home/.config/glyphmint/glyphmint.ini")"
  check_settings "$home/.config/glyphmint/glyphmint.ini"

  # A copy in a folder of the user's own keeps its settings beside itself.
  local tools=$home/tools
  "${as_user[@]}" mkdir "$tools"
  "${as_user[@]}" cp "$root/pkg/usr/bin/glyphmint" "$tools/pw gen"
  rm -rf "$home/.config"
  run_as_user "$tools/pw gen"
  check_settings "$tools/pw gen.ini"
  [ ! -e "$home/.config" ] || fail "the portable copy wrote to ~/.config"
  echo "settings kept for $user: installed in ~/.config/glyphmint, a copy beside itself"
}

case "${1:-}" in
  make) make_package "$2" "$3" "$4" ;;
  lintian) check_lintian "$2" ;;
  contents) check_contents "$2" "$3" ;;
  install) check_install "$2" "$3" ;;
  *) fail "unknown check ${1:-}" ;;
esac
