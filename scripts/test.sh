#!/usr/bin/env bash
# Builds every preset (installing what it needs) and runs the whole test suite on each, then a
# short fuzzing run. Every stage runs even when an earlier one failed; the end lists each
# stage's result and fails when one failed or when the run left anything in /tmp.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${PRESET_PACKAGES[@]}" "${TEST_PACKAGES[@]}" || { echo "FAILED: the packages could not be installed"; exit 1; }
export QT_QPA_PLATFORM=offscreen

# /tmp's entries of this user (name, type, owner), to compare before and after.
tmp_entries() { find /tmp -mindepth 1 -maxdepth 1 -user "$(id -u)" -printf '%f %y\n' | LC_ALL=C sort; }
tmp_before=$(tmp_entries)
shared_before=$(ls -d /tmp/.X11-unix /tmp/.ICE-unix 2>/dev/null)

preset_stage() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1"
}

# From the committed seeds; new inputs go to a scratch folder, so the seeds stay as committed.
fuzz_stage() {
  cmake --preset fuzz
  cmake --build --preset fuzz
  fuzz_dir=$(mktemp -d)
  trap 'rm -rf "$fuzz_dir"' EXIT
  # The target writes a file per input; a memory file system keeps it from waiting on the disk.
  local fuzz_tmp=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm
  TMPDIR="$fuzz_tmp" build-fuzz/fuzz/ini_file_fuzz -seed=1 -max_total_time=25 -max_len=4096 -timeout=10 \
    -artifact_prefix=build-fuzz/ "$fuzz_dir" fuzz/corpus
}

results=()
failed=0
run_stage() {
  local name=$1
  shift
  echo "=== $name"
  # A subshell of its own, which stops at the stage's first failing command.
  (set -e; "$@")
  local status=$?
  if [ $status -eq 0 ]; then
    results+=("$name: passed")
  else
    results+=("$name: FAILED (exit $status)")
    failed=1
  fi
}

run_stage "preset default" preset_stage default
run_stage "preset asan" preset_stage asan
run_stage "preset fuzz" fuzz_stage

# X servers and ICE (the session tests' session manager) make their machine-wide socket folders
# /tmp/.X11-unix and /tmp/.ICE-unix where the machine has none yet, and keep them; those made
# by this run go again while they are empty. Anything else new in /tmp is a leftover, unless
# it goes within a few seconds (a program of somebody else's that is still at work).
for shared in /tmp/.X11-unix /tmp/.ICE-unix; do
  grep -qx "$shared" <<<"$shared_before" || rmdir "$shared" 2>/dev/null || true
done
left=$(LC_ALL=C comm -13 <(echo "$tmp_before") <(tmp_entries))
if [ -n "$left" ]; then
  sleep 5
  left=$(LC_ALL=C comm -12 <(echo "$left") <(LC_ALL=C comm -13 <(echo "$tmp_before") <(tmp_entries)))
fi
echo "=== /tmp: $(grep -c . <<<"$tmp_before") entries of this user before the run, $(tmp_entries | grep -c .) after"
if [ -n "$left" ]; then
  echo "left in /tmp:"
  sed 's/^/  /' <<<"$left"
  results+=("/tmp as found: FAILED ($(grep -c . <<<"$left") new entries)")
  failed=1
else
  results+=("/tmp as found: passed")
fi

echo "=== results"
printf '  %s\n' "${results[@]}"
if [ $failed -ne 0 ]; then
  echo "Some stages FAILED."
  exit 1
fi
echo "All tests passed."
