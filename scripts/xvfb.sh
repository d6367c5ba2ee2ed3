# Sourced by the scripts that start an X display of their own.
#   xvfb_start FDFILE LOG SCREEN [Xvfb option...]
# Starts Xvfb with screen 0 of geometry SCREEN (its output to LOG), sets
# xvfb_pid, waits up to 30 s (a loaded machine starts it slowly) for the
# display number it writes to FDFILE and exports DISPLAY from it. False, with
# a message, when no number came.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/wait.sh"
# True once Xvfb has written its display number, or has ended.
xvfb_started_or_ended() { [ -s "$1" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
xvfb_start() {
  local fdfile=$1 log=$2 screen=$3
  shift 3
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$fdfile" >"$log" 2>&1 &
  xvfb_pid=$!
  wait_until 30 xvfb_started_or_ended "$fdfile"
  export DISPLAY=":$(head -n1 "$fdfile" 2>/dev/null)"
  [ -s "$fdfile" ] && return 0
  echo "xvfb_start: Xvfb wrote no display number within 30 s (see $log)" >&2
  return 1
}
