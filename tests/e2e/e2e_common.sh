# Sourced by the end-to-end scripts: checks the environment the test run
# provides, a scratch folder and background processes cleaned up on exit,
# the pass/fail bookkeeping and the closing lines, and the helpers that
# read captures; the waits and captures are tests/support/wait.sh's.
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
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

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

# Seconds since $1 (a `date +%s.%N` reading).
seconds_since() { awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }
# Share of near-white pixels in image $1: the small sprite flakes.
white_share() { convert "$1" -colorspace gray -threshold 92% -format "%[fx:mean]\n" info:; }
# Share of pixels within 2 % of colour $2 in image $1, or in its crop $3:
# one number, or one a tile for a tile geometry (2x2@).
colour_share() {
  local image=$1 colour=$2 crop=${3:-} cut=()
  [ -n "$crop" ] && cut=(-crop "$crop" +repage)
  convert "$image" "${cut[@]}" -fuzz 2% -fill white -opaque "$colour" -fill black +opaque white \
    -format "%[fx:mean]\n" info:
}
# True when colour $2 covers at least 0.4 of every quarter of image $1: a
# window over the whole screen. The shares are left in $quarters.
every_quarter() {
  local q
  quarters=$(colour_share "$1" "$2" 2x2@ 2>/dev/null | tr '\n' ' ')
  [ -n "$quarters" ] || return 1
  for q in $quarters; do at_least "$q" 0.4 || return 1; done
}

# A Unix path as Wine's Z: drive names it.
winpath() { echo "Z:${1//\//\\}"; }

# Starts the helper's preview parent window for $2 seconds (optionally
# $3 x $4 pixels), its output to file $1; ends it early when file
# stop_file exists (default $1.stop). Waits up to 30 s for its first line:
# sets parent_pid and parent_hwnd (empty when no window came), and
# parent_x, parent_y, parent_width, parent_height.
open_parent() {
  local txt=$1 lifetime=$2
  shift 2
  stop_file=${stop_file:-$txt.stop}
  wine "$helper" parent "$(winpath "$stop_file")" "$lifetime" "$@" >"$txt" 2>"$txt.log" &
  parent_pid=$!
  pids+=("$parent_pid")
  parent_hwnd=""
  wait_for_file "$txt" 30 || return 1
  read -r parent_hwnd parent_x parent_y parent_width parent_height < <(head -n1 "$txt" | tr -d '\r')
  [ -n "$parent_hwnd" ]
}

# Makes the window $1 (titled $2) the active one: a click on its caption,
# then a wait until Windows has made it the foreground window with a
# focused control. Without a window manager keys go to the window under the
# pointer, and a window takes the activation only a moment after it opens
# (or after a window over it closed), longer on a busy machine; keys sent
# before that are lost.
focus_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 60)) $((Y + 8)) click 1
  wine "$helper" foreground "$2" 30 >/dev/null 2>&1
}
