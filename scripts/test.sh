#!/usr/bin/env bash
# Builds every preset (installing what it needs) and runs the whole test suite on each.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen

for preset in default asan; do
  echo "=== preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# A short fuzzing run from the committed seeds. New inputs go to a scratch folder, so the seeds
# stay as committed; a crash or a broken invariant stops the script.
echo "=== preset fuzz"
cmake --preset fuzz
cmake --build --preset fuzz
fuzz_dir=$(mktemp -d)
trap 'rm -rf "$fuzz_dir"' EXIT
# The target writes a file per input; a memory file system keeps it from waiting on the disk.
fuzz_tmp=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm
TMPDIR="$fuzz_tmp" build-fuzz/fuzz/ini_file_fuzz -seed=1 -max_total_time=25 -max_len=4096 -timeout=10 \
  -artifact_prefix=build-fuzz/ "$fuzz_dir" fuzz/corpus
echo "All tests passed."
