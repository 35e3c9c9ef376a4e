#!/usr/bin/env bash
# Start and exit of glyphmint with the largest settings file it reads: 1 MiB of short lines,
# its own section at the very end, so that every read looks at every line and every write at
# exit rewrites the whole file. Prints the medians of RUNS runs of the time from starting the
# program to its main window being mapped, and from the window's close request (as a window
# manager's close button sends it) to the end of the process, beside the same with no
# settings file. Both figures with the large file are to stay under 150 ms.
#
#   bench/startup/settings_size_bench.sh [BUILD_DIR] [RUNS]      (defaults: build, 15)
#
# Runs on $DISPLAY, or on a fresh Xvfb when there is none. Every run starts a fresh copy of
# the program in a folder of its own, with a fresh copy of the settings file beside it.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-15}
settle_ms=300
target_ms=150

source "$root/bench/startup/common.sh"
ensure_display "$build" "$runs"

glyphmint=$build/glyphmint
watch=$build/bench/startup/startup_watch
require_built "$glyphmint" "$watch"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sections of a short name, then the user's own section full of short keys that are none of
# the program's: each line is a name to compare. Room is left for the keys that the exit
# adds, so that every one of its writes still finds a file within the limit.
user=$(id -un)
large=$work/large.ini
awk -v user="$user" -v size=$((1024 * 1024 - 256)) 'BEGIN {
  ORS = "\r\n"; n = 0
  while (n < size / 2) { print "[s]"; n += 5 }
  print "[" user "]"; n += length(user) + 4
  while (n + 5 <= size) { print "k=v"; n += 5 }
}' >"$large"

# Prints "start_ms exit_ms" for one start and close of a fresh copy, with the settings file
# $1 beside it (none when empty).
run_once() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -m 700 "$dir/runtime"
  cp "$glyphmint" "$dir/"
  [ -z "$1" ] || cp "$1" "$dir/glyphmint.ini"
  XDG_RUNTIME_DIR=$dir/runtime QT_QPA_PLATFORM=xcb "$watch" "$settle_ms" --close "$dir/glyphmint"
  rm -rf "$dir"
}

# One run first, so the libraries and fonts are in the page cache.
run_once "" >/dev/null

: >"$work/none" ; : >"$work/large"
for ((i = 1; i <= runs; i++)); do
  run_once "" >>"$work/none"
  run_once "$large" >>"$work/large"
done

awk -v runs="$runs" -v bytes="$(stat -c %s "$large")" -v target="$target_ms" \
    -v ns="$(cut -d' ' -f1 "$work/none" | median)" -v ne="$(cut -d' ' -f2 "$work/none" | median)" \
    -v ls="$(cut -d' ' -f1 "$work/large" | median)" -v le="$(cut -d' ' -f2 "$work/large" | median)" 'BEGIN {
  printf "Start to window mapped, close request to exit: medians of %d runs\n", runs
  printf "%-28s %10s %10s\n", "", "start ms", "exit ms"
  printf "%-28s %10.1f %10.1f\n", "no settings file", ns, ne
  printf "%-28s %10.1f %10.1f\n", sprintf("%d bytes of short lines", bytes), ls, le
  printf "%-28s %10s %10s\n", "target (large file)", "< " target, "< " target
  printf "%-28s %10s %10s\n", "", (ls < target ? "met" : "MISSED"), (le < target ? "met" : "MISSED")
}'
