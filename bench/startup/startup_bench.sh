#!/usr/bin/env bash
# Start-up time (from starting the program to its main window being mapped) and resident
# memory (VmRSS shortly after that) of glyphmint against two minimal Qt windows: the fair
# yardstick shows the main window's Japanese captions in the same fonts (whose pages any
# Japanese window reads), the plain one 36 check boxes and 5 buttons with ASCII captions.
# Medians of RUNS runs each, side by side, and glyphmint's ratios to each.
#
#   bench/startup/startup_bench.sh [BUILD_DIR] [RUNS]      (defaults: build, 15)
#
# Runs on $DISPLAY, or on a fresh Xvfb when there is none. Every run starts a fresh copy of
# the program in a folder of its own with a runtime directory of its own, so each glyphmint
# run has a fresh settings file and no running instance to hand over to. The runtime directory
# lies on a memory file system where there is one (/dev/shm), as a desktop's /run/user/UID does:
# on a disk the lock file's sync alone would add a millisecond or more that no desktop pays.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-15}
settle_ms=500

source "$root/bench/startup/common.sh"
ensure_display "$build" "$runs"

glyphmint=$build/glyphmint
minimal=$build/bench/startup/startup_minimal_window
watch=$build/bench/startup/startup_watch
require_built "$glyphmint" "$minimal" "$watch"

work=$(mktemp -d)
runtime_base=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && runtime_base=$(mktemp -d /dev/shm/glyphmint-bench.XXXXXX)
trap 'rm -rf "$work" "$runtime_base"' EXIT

# Prints "milliseconds kilobytes" for one start of a fresh copy of $1, with the arguments
# that follow.
run_once() {
  local dir runtime program=$1
  shift
  dir=$(mktemp -d "$work/run.XXXXXX")
  runtime=$(mktemp -d "$runtime_base/runtime.XXXXXX")
  cp "$program" "$dir/"
  XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb "$watch" "$settle_ms" "$dir/$(basename "$program")" "$@"
  rm -rf "$dir" "$runtime"
}

# One start of each first, so all find the libraries and fonts in the page cache.
run_once "$glyphmint" >/dev/null
run_once "$minimal" --japanese >/dev/null
run_once "$minimal" >/dev/null

: >"$work/glyphmint" ; : >"$work/fair" ; : >"$work/plain"
for ((i = 1; i <= runs; i++)); do
  run_once "$glyphmint" >>"$work/glyphmint"
  run_once "$minimal" --japanese >>"$work/fair"
  run_once "$minimal" >>"$work/plain"
done

figures() { echo "$(cut -d' ' -f1 "$work/$1" | median) $(cut -d' ' -f2 "$work/$1" | median)"; }
read -r g_ms g_kb <<<"$(figures glyphmint)"
read -r f_ms f_kb <<<"$(figures fair)"
read -r p_ms p_kb <<<"$(figures plain)"

awk -v runs="$runs" -v gms="$g_ms" -v gkb="$g_kb" -v fms="$f_ms" -v fkb="$f_kb" -v pms="$p_ms" -v pkb="$p_kb" 'BEGIN {
  printf "Start-up to window mapped and VmRSS %.1f s later, medians of %d runs\n", '"$settle_ms"' / 1000, runs
  printf "%-26s %12s %12s\n", "", "start-up ms", "VmRSS MiB"
  printf "%-26s %12.1f %12.1f\n", "glyphmint", gms, gkb / 1024
  printf "%-26s %12.1f %12.1f\n", "minimal window, Japanese", fms, fkb / 1024
  printf "%-26s %12.1f %12.1f\n", "minimal window, plain", pms, pkb / 1024
  rt = gms / fms; rm = gkb / fkb
  printf "%-26s %12.3f %12.3f\n", "ratio to the Japanese one", rt, rm
  printf "%-26s %12s %12s\n", "target", "<= 1.05", "<= 1.05"
  printf "%-26s %12s %12s\n", "", (rt <= 1.05 ? "met" : "MISSED"), (rm <= 1.05 ? "met" : "MISSED")
  printf "%-26s %12.3f %12.3f\n", "ratio to the plain one", gms / pms, gkb / pkb
}'
