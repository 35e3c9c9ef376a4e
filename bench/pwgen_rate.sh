#!/usr/bin/env bash
# Passwords per second of `pwgen -s -y 12`, the reference for the generator benchmark.
set -euo pipefail
command -v pwgen >/dev/null || { echo "pwgen is not installed (apt-get install pwgen)" >&2; exit 1; }
count=${1:-200000}
start=$(date +%s.%N)
pwgen -s -y 12 "$count" >/dev/null
end=$(date +%s.%N)
awk -v n="$count" -v s="$start" -v e="$end" 'BEGIN { printf "pwgen -s -y 12: %.0f passwords/s (%d in %.3f s)\n", n / (e - s), n, e - s }'
