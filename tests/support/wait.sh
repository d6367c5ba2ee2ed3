# Sourced by the test scripts: waiting for something to happen, with an
# upper bound, and the screen captures they wait on. Each wait polls its
# command until it succeeds or the time is up (a loaded machine is slow, so
# the bounds are generous); none sleeps a fixed time as its condition.
#
#   wait_until SECONDS COMMAND...      true once COMMAND succeeds, false
#                                      after SECONDS; quiet either way
#   wait_for WHAT SECONDS COMMAND...   the same; a timeout says on stderr
#                                      what it waited for
#   wait_for_file FILE SECONDS         FILE is there and not empty
#   wait_for_line FILE PATTERN SECONDS a line of FILE matches PATTERN (grep -E)
#   wait_exit PID SECONDS              process PID has ended
#   wait_for_window NAME SECONDS       a visible X window titled exactly NAME
#                                      (a grep -E pattern); prints its id
#   wait_no_window NAME SECONDS        no visible X window titled NAME
#   capture IMAGE                      the whole X screen into IMAGE
#   capture_until IMAGE SECONDS CHECK... captures into IMAGE until
#                                      `CHECK... IMAGE` succeeds; the last
#                                      capture stays in IMAGE
#   capture_until_changed BEFORE IMAGE PIXELS SECONDS [CROP]
#                                      captures into IMAGE until at least
#                                      PIXELS pixels differ from BEFORE (in
#                                      the crop geometry CROP only)
#   capture_until_still IMAGE SECONDS [CROP]
#                                      captures into IMAGE until two captures
#                                      in a row are the same (the screen has
#                                      finished drawing)
#   changed_pixels A B [CROP]          pixels that differ between two images
#   at_least A B                       number A >= number B
# wait_poll (seconds, default 0.1) sets how often a wait looks again.

# Microseconds since the epoch.
wait_now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# The helpers' own variables start with _w, so that a check's variables
# (which a check may set for its caller to read) are never hidden by them.
wait_until() {
  local _w_deadline
  _w_deadline=$(($(wait_now_us) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }')))
  shift
  until "$@"; do
    [ "$(wait_now_us)" -lt "$_w_deadline" ] || return 1
    sleep "${wait_poll:-0.1}"
  done
}

wait_for() {
  local _w_what=$1 _w_seconds=$2
  shift 2
  wait_until "$_w_seconds" "$@" && return 0
  echo "timed out after ${_w_seconds} s waiting for $_w_what" >&2
  return 1
}

wait_file_filled() { [ -s "$1" ]; }
wait_for_file() { wait_until "$2" wait_file_filled "$1"; }
wait_line_in() { grep -qE -- "$2" "$1" 2>/dev/null; }
wait_for_line() { wait_until "$3" wait_line_in "$1" "$2"; }
wait_process_gone() { ! kill -0 "$1" 2>/dev/null; }
wait_exit() { wait_poll=${wait_poll:-0.02} wait_until "$2" wait_process_gone "$1"; }

# The id of the newest visible X window titled NAME, if any (xdotool's
# status for none is not passed on: under pipefail it would be the pipe's).
visible_window() { { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n1; }
wait_window_gone() { [ -z "$(visible_window "$1")" ]; }
# The id is the one the wait saw: a window can go between two searches (one
# whose program has just ended), and a second search would then print none.
wait_window_id() {
  _w_window=$(visible_window "$1")
  [ -n "$_w_window" ]
}
wait_for_window() {
  local _w_window=
  wait_until "$2" wait_window_id "$1" || return 1
  echo "$_w_window"
}
wait_no_window() { wait_until "$2" wait_window_gone "$1"; }

# True when number $1 >= number $2 (what is not a number counts as 0).
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 >= b + 0) }'; }

capture() { xwd -root -silent | convert xwd:- "$1"; }
# (ImageMagick's policy refuses to read /dev/fd, so a crop is read with the
# file's own [geometry] suffix, not through a pipe.)
changed_pixels() {
  local _w_crop=${3:+[$3]}
  compare -metric AE -fuzz 3% "$1$_w_crop" "$2$_w_crop" null: 2>&1 | cut -d' ' -f1
}

# One capture into $1, then the check on it (a failed capture fails too).
wait_capture_shows() {
  local _w_image=$1
  shift
  capture "$_w_image" 2>/dev/null && "$@" "$_w_image"
}
capture_until() {
  local _w_image=$1 _w_seconds=$2
  shift 2
  wait_poll=${wait_poll:-0.2} wait_until "$_w_seconds" wait_capture_shows "$_w_image" "$@"
}
# True when image $4 differs from image $1 in at least $2 pixels (of the
# crop $3, when not empty).
wait_differs_from() { at_least "$(changed_pixels "$1" "$4" "$3")" "$2"; }
capture_until_changed() { capture_until "$2" "$4" wait_differs_from "$1" "$3" "${5:-}"; }
# True when image $3 is the same (in the crop $2, when not empty) as the
# capture before it, kept in $1 (where $3 then goes).
wait_same_as_last() {
  local _w_same=1
  [ -f "$1" ] && [ "$(changed_pixels "$1" "$3" "$2")" = 0 ] || _w_same=0
  cp "$3" "$1"
  [ "$_w_same" = 1 ]
}
capture_until_still() {
  rm -f "$1.last.png"
  capture_until "$1" "$2" wait_same_as_last "$1.last.png" "${3:-}"
}
