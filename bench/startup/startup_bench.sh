#!/usr/bin/env bash
# Start-up time (from starting the program to its main window being mapped) and resident
# memory (VmRSS shortly after that) of glyphmint against a minimal Qt window with 36 check
# boxes and 5 buttons: medians of RUNS runs each, side by side, and their ratios.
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

# Prints "milliseconds kilobytes" for one start of a fresh copy of $1.
run_once() {
  local dir runtime
  dir=$(mktemp -d "$work/run.XXXXXX")
  runtime=$(mktemp -d "$runtime_base/runtime.XXXXXX")
  cp "$1" "$dir/"
  XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb "$watch" "$settle_ms" "$dir/$(basename "$1")"
  rm -rf "$dir" "$runtime"
}

# One start of each first, so both find the libraries and fonts in the page cache.
run_once "$glyphmint" >/dev/null
run_once "$minimal" >/dev/null

: >"$work/glyphmint" ; : >"$work/minimal"
for ((i = 1; i <= runs; i++)); do
  run_once "$glyphmint" >>"$work/glyphmint"
  run_once "$minimal" >>"$work/minimal"
done

g_ms=$(cut -d' ' -f1 "$work/glyphmint" | median)
g_kb=$(cut -d' ' -f2 "$work/glyphmint" | median)
m_ms=$(cut -d' ' -f1 "$work/minimal" | median)
m_kb=$(cut -d' ' -f2 "$work/minimal" | median)

awk -v runs="$runs" -v gms="$g_ms" -v gkb="$g_kb" -v mms="$m_ms" -v mkb="$m_kb" 'BEGIN {
  printf "Start-up to window mapped and VmRSS %.1f s later, medians of %d runs\n", '"$settle_ms"' / 1000, runs
  printf "%-16s %12s %12s\n", "", "start-up ms", "VmRSS MiB"
  printf "%-16s %12.1f %12.1f\n", "glyphmint", gms, gkb / 1024
  printf "%-16s %12.1f %12.1f\n", "minimal window", mms, mkb / 1024
  rt = gms / mms; rm = gkb / mkb
  printf "%-16s %12.3f %12.3f\n", "ratio", rt, rm
  printf "%-16s %12s %12s\n", "target", "<= 1.15", "<= 1.20"
  printf "%-16s %12s %12s\n", "", (rt <= 1.15 ? "met" : "MISSED"), (rm <= 1.2 ? "met" : "MISSED")
}'
