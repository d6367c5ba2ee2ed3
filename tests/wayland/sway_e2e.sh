#!/usr/bin/env bash
# frostel-wayland in a private headless sway with two outputs of different
# sizes (one sway for the whole script):
#   layer surfaces: the snowfall on both outputs, moving; an output resized;
#   an output added, and its scale set to 2 (a sharp buffer); a key (wtype), pointer motion beyond a few pixels (and
#   not within them) and a click end it; SIGTERM ends it by that signal;
#   swayidle starts it at its timeout and its idle still counts meanwhile;
#   "Primary only" leaves the second output black
#   -xdg-shell: fullscreen toplevels fill each output; a hidden one draws no
#   frames and starts again when shown
#
#   sway_e2e.sh FROSTEL_WAYLAND TEST_POINTER WORK_DIR
set -euo pipefail
program=$1
pointer_tool=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wayland_common.sh"
for tool in sway swaymsg grim wtype swayidle setpriv python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh test)"
done

rm -rf "$work"
mkdir -p "$work"
pointer_pid=""
cleanup() {
  [ -n "$pointer_pid" ] && kill "$pointer_pid" 2>/dev/null || true
  [ -n "${saver_pid:-}" ] && kill -9 "$saver_pid" 2>/dev/null || true
  [ -n "${idle_pid:-}" ] && kill "$idle_pid" 2>/dev/null || true
  stop_sway
}
trap cleanup EXIT

start_sway 2 'output HEADLESS-1 mode 1920x1080 position 0 0
output HEADLESS-2 mode 1280x720 position 1920 0'

# A mouse on the seat from the start, as a desktop has one.
coproc POINTER { exec "$pointer_tool" 2>"$work/pointer.log"; }
pointer_pid=$POINTER_PID
read -r -t 30 answer <&"${POINTER[0]}" || fail "the test pointer did not start"
[ "$answer" = ready ] || fail "the test pointer said '$answer'"
pointer() {
  echo "$*" >&"${POINTER[1]}"
  read -r -t 30 answer <&"${POINTER[0]}" || fail "the test pointer did not answer '$*'"
}

# Settings of their own: an empty config home, a background the checks know.
export XDG_CONFIG_HOME="$work/config"
colour=204080
saver_pid=""
start_saver() {
  local log=$1
  shift
  "$program" -background-color "$colour" "$@" >"$log" 2>&1 &
  saver_pid=$!
}

# The saver ends (within 30 s) with STATUS (0: input ended it; 143: SIGTERM).
expect_end() {
  local why=$1 status=$2
  wait_end "$saver_pid" 30 "frostel-wayland to end on $why"
  saver_pid=""
  [ "$ended_status" = "$status" ] || fail "$why ended frostel-wayland with status $ended_status, expected $status"
  echo "$why ended it after ${ended_after}s"
}

# The pointer moved by DX, DY, then frames drawn: frostel-wayland still runs.
nudge() {
  pointer move "$1" "$2"
  local n
  n=$(frames "$saver_pid" "$log" HEADLESS-1)
  wait_for "frames after a nudge of $1,$2" 60 frames_above "$saver_pid" "$log" HEADLESS-1 $((n + 5))
  process_gone "$saver_pid" && fail "a move of $1,$2 pixels ended frostel-wayland"
  return 0
}

# A key for the saver. This seat has no keyboard of its own, so it gains one
# only while wtype's virtual keyboard exists, and the saver can listen to it
# only once it has seen that keyboard come: wtype waits half a second with
# its keyboard there before the key, and the key is typed again (up to 30 s)
# while the saver still runs, in case a loaded machine let that moment pass.
press_key() {
  local pid=$1 deadline=$((SECONDS + 30))
  until process_gone "$pid"; do
    [ $SECONDS -lt $deadline ] || fail "timed out after 30s typing a key for frostel-wayland"
    wtype -s 500 a || fail "wtype failed"
    wait_until 2 process_gone "$pid" && return 0
  done
}

capture() { grim -o "$1" -t ppm "$work/$2.ppm" || fail "grim could not capture $1"; }
snow() { python3 "$here/ppm_check.py" snow "$work/$1.ppm" "$2" "$3" "$colour" || fail "$1 shows no snowfall"; }

# --- The layer surfaces ------------------------------------------------------
log="$work/saver1.log"
start_saver "$log"
wait_for "frames on HEADLESS-1" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
wait_for "frames on HEADLESS-2" 60 frames_above "$saver_pid" "$log" HEADLESS-2 3
capture HEADLESS-1 first-1
capture HEADLESS-2 first-2
n1=$(frames "$saver_pid" "$log" HEADLESS-1)
n2=$(frames "$saver_pid" "$log" HEADLESS-2)
wait_for "more frames on HEADLESS-1" 60 frames_above "$saver_pid" "$log" HEADLESS-1 $((n1 + 5))
wait_for "more frames on HEADLESS-2" 60 frames_above "$saver_pid" "$log" HEADLESS-2 $((n2 + 5))
capture HEADLESS-1 later-1
capture HEADLESS-2 later-2
snow first-1 1920 1080
snow first-2 1280 720
python3 "$here/ppm_check.py" moved "$work/first-1.ppm" "$work/later-1.ppm" || fail "HEADLESS-1 stands still"
python3 "$here/ppm_check.py" moved "$work/first-2.ppm" "$work/later-2.ppm" || fail "HEADLESS-2 stands still"

# Resized while running: the snowfall fills the new size.
swaymsg output HEADLESS-2 mode 1600x900 >/dev/null || fail "sway would not resize HEADLESS-2"
n2=$(frames "$saver_pid" "$log" HEADLESS-2)
wait_for "frames after the resize" 60 frames_above "$saver_pid" "$log" HEADLESS-2 $((n2 + 3))
capture HEADLESS-2 resized
snow resized 1600 900

# An output added while running gets a snowfall of its own.
swaymsg create_output >/dev/null || fail "sway would not add an output"
wait_for "the third output" 30 sway_outputs 3
swaymsg output HEADLESS-3 mode 1024x768 position 3520 0 >/dev/null || fail "sway would not size HEADLESS-3"
wait_for "frames on the added output" 60 frames_above "$saver_pid" "$log" HEADLESS-3 3
n3=$(frames "$saver_pid" "$log" HEADLESS-3)
wait_for "frames on the added output at its size" 60 frames_above "$saver_pid" "$log" HEADLESS-3 $((n3 + 3))
capture HEADLESS-3 added
snow added 1024 768

# Scale 2: the surface is 512 x 384, its buffer the output's 1024 x 768
# pixels, as sharp as at scale 1.
swaymsg output HEADLESS-3 scale 2 >/dev/null || fail "sway would not scale HEADLESS-3"
n3=$(frames "$saver_pid" "$log" HEADLESS-3)
wait_for "frames at scale 2" 60 frames_above "$saver_pid" "$log" HEADLESS-3 $((n3 + 5))
capture HEADLESS-3 scaled
snow scaled 1024 768
python3 "$here/ppm_check.py" sharp "$work/scaled.ppm" "$work/added.ppm" || fail "HEADLESS-3 at scale 2 is magnified"

# A key ends it (wtype's keys reach the layer surface that holds the keyboard).
press_key "$saver_pid"
expect_end "a key" 0

# The pointer: nudges within a few pixels (4, 4 in all) leave it running, a
# move beyond ends it.
log="$work/saver2.log"
start_saver "$log"
wait_for "frames before the pointer" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
nudge 2 2
nudge 2 2
pointer move 40 0
expect_end "pointer motion" 0

# A click.
log="$work/saver3.log"
start_saver "$log"
wait_for "frames before the click" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
# The pointer over the new surface first (a pixel: within the distance that
# ends it), as a hand on the mouse puts it.
nudge 1 0
pointer click
expect_end "a click" 0

# SIGTERM: cleaned up, then ended by that signal (as frostel on X11).
log="$work/saver4.log"
start_saver "$log"
wait_for "frames before SIGTERM" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
kill -TERM "$saver_pid"
expect_end SIGTERM 143

# "Primary only": the first output's snowfall, black elsewhere.
log="$work/saver5.log"
start_saver "$log" -monitors primary-only
wait_for "frames on the first output" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
wait_for "frames on the second output" 60 frames_above "$saver_pid" "$log" HEADLESS-2 1
capture HEADLESS-1 primary-1
capture HEADLESS-2 primary-2
snow primary-1 1920 1080
python3 "$here/ppm_check.py" black "$work/primary-2.ppm" || fail "Primary only: HEADLESS-2 is not black"
kill -TERM "$saver_pid"
expect_end SIGTERM 143

# swayidle starts it at its timeout; the saver inhibits nothing, so the
# idle time runs on and the second timeout fires while it draws.
printf '#!/bin/sh\necho $$ >"%s"\nexec "%s" -background-color %s >"%s" 2>&1\n' "$work/idle.pid" "$program" "$colour" \
  "$work/idle-saver.log" >"$work/idle-start.sh"
chmod +x "$work/idle-start.sh"
swayidle -w timeout 2 "'$work/idle-start.sh' &" timeout 4 "touch '$work/still-idle'" >"$work/swayidle.log" 2>&1 &
idle_pid=$!
idle_started=$SECONDS
wait_for "swayidle to start frostel-wayland" 60 test -s "$work/idle.pid"
saver_pid=$(cat "$work/idle.pid")
[ $((SECONDS - idle_started)) -ge 1 ] || fail "swayidle started frostel-wayland before its timeout"
wait_for "the second timeout while the saver draws" 60 test -e "$work/still-idle"
kill -0 "$saver_pid" 2>/dev/null || fail "frostel-wayland from swayidle ended by itself"
press_key "$saver_pid"
saver_pid=""
kill "$idle_pid" 2>/dev/null || true
wait "$idle_pid" 2>/dev/null || true
idle_pid=""

# --- Fullscreen toplevels ----------------------------------------------------
log="$work/saver6.log"
start_saver "$log" -xdg-shell
wait_for "toplevel frames on HEADLESS-1" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
wait_for "toplevel frames on HEADLESS-2" 60 frames_above "$saver_pid" "$log" HEADLESS-2 3
capture HEADLESS-1 xdg-1
capture HEADLESS-2 xdg-2
snow xdg-1 1920 1080
snow xdg-2 1600 900
# HEADLESS-1 shows another workspace: its toplevel gets no frame callbacks.
swaymsg focus output HEADLESS-1 >/dev/null
swaymsg workspace hidden-test >/dev/null || fail "sway would not switch HEADLESS-1's workspace"
n2=$(frames "$saver_pid" "$log" HEADLESS-2)
wait_for "HEADLESS-2 to go on drawing" 60 frames_above "$saver_pid" "$log" HEADLESS-2 $((n2 + 5))
hidden_from=$(frames "$saver_pid" "$log" HEADLESS-1)
n2=$(frames "$saver_pid" "$log" HEADLESS-2)
wait_for "HEADLESS-2 to draw 30 frames while HEADLESS-1 is hidden" 120 frames_above "$saver_pid" "$log" HEADLESS-2 \
  $((n2 + 30))
hidden_to=$(frames "$saver_pid" "$log" HEADLESS-1)
[ "$hidden_to" = "$hidden_from" ] || fail "the hidden toplevel drew $((hidden_to - hidden_from)) frames"
echo "hidden: 0 frames on HEADLESS-1 while HEADLESS-2 drew 30"
swaymsg workspace back_and_forth >/dev/null
wait_for "frames once shown again" 60 frames_above "$saver_pid" "$log" HEADLESS-1 $((hidden_to + 3))
kill -TERM "$saver_pid"
expect_end SIGTERM 143

# The compositor going away ends it with one message.
log="$work/saver7.log"
start_saver "$log"
wait_for "frames before sway ends" 60 frames_above "$saver_pid" "$log" HEADLESS-1 3
stop_sway
expect_end "the compositor going" 0
messages=$(grep -v ': frames' "$log" || true)
[ "$(printf '%s\n' "$messages" | grep -c .)" = 1 ] || fail "the compositor's end: expected one message, got: $messages"
echo "compositor gone: $messages"
echo "PASS"
