# Sourced by the end-to-end scripts: checks the environment the test run
# provides, a scratch folder and background processes cleaned up on exit,
# the pass/fail bookkeeping and the closing lines, and the helpers that
# capture the screen, read captures and wait.
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "no display or Wine prefix: run through scripts/test.sh" >&2
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# Ends the script: after a failure with the count, the tail of every log in
# $work and status 1; else with lines $@.
finish() {
  local f line
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; logs:" >&2
    for f in "$work"/*.log; do echo "== $f" >&2; tail -5 "$f" >&2; done
    exit 1
  fi
  for line in "$@"; do echo "$line"; done
  exit 0
}

# The whole screen as image $1.
capture() { xwd -root -silent | convert xwd:- "$1"; }

# True when number $1 >= number $2.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
# Seconds since $1 (a `date +%s.%N` reading).
seconds_since() { awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }
# Waits until process $1 has exited (true) or $2 seconds have passed (false).
wait_exit() {
  local pid=$1 limit=$2 start
  start=$(date +%s.%N)
  while kill -0 "$pid" 2>/dev/null; do
    at_least "$(seconds_since "$start")" "$limit" && return 1
    sleep 0.02
  done
  return 0
}
# Share of near-white pixels in image $1: the small sprite flakes.
white_share() { convert "$1" -colorspace gray -threshold 92% -format "%[fx:mean]\n" info:; }
# Pixels that differ between two images.
changed_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
