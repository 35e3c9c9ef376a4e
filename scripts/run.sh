#!/usr/bin/env bash
# Builds Glyphmint (installing what it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${PRESET_PACKAGES[@]}"
cmake --preset default >/dev/null
cmake --build --preset default --target glyphmint
exec ./build/glyphmint
