# Helpers of the start-up benchmarks, sourced by them.

# Runs the calling script again on a fresh Xvfb, with the same arguments, when there is no
# display.
ensure_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run (apt-get install xvfb)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
}

# Fails unless every one of the named executables is built.
require_built() {
  local f
  for f in "$@"; do
    [ -x "$f" ] || { echo "missing $f (cmake --build $(dirname "$1"))" >&2; exit 1; }
  done
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
