#!/usr/bin/env bash
# frostel-wayland where the compositor has no layer shell: a private
# headless weston (GL renderer, so its screenshots hold the pixels). The
# saver falls back to a fullscreen xdg-shell toplevel, which fills the
# output; SIGTERM ends it by that signal. (Weston headless has no seat: the
# input paths are sway_e2e.sh's.)
#
#   weston_e2e.sh FROSTEL_WAYLAND WORK_DIR
set -euo pipefail
program=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wayland_common.sh"
for tool in weston weston-screenshooter convert python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh test)"
done

rm -rf "$work"
mkdir -p "$work/shots"
# Short, so the socket's path stays within its 108 bytes.
run=$(mktemp -d /tmp/frostel-weston.XXXXXX)
export XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$work/config"
socket="frostel-test-$$-$RANDOM"
weston_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill -9 "$saver_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# --debug lets weston-screenshooter take its screenshots.
weston --backend=headless-backend.so --use-gl --width=1920 --height=1080 --socket="$socket" --debug \
  --no-config >"$work/weston.log" 2>&1 &
weston_pid=$!
weston_ready() {
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended at start"
  [ -S "$run/$socket" ]
}
wait_for "weston's socket" 60 weston_ready
export WAYLAND_DISPLAY="$socket"

colour=204080
log="$work/saver.log"
"$program" -background-color "$colour" >"$log" 2>&1 &
saver_pid=$!
# Weston names no output: the one count on the line.
output_frames_above() {
  frames "$saver_pid" "$log" none >/dev/null
  local n
  n=$(grep ': frames' "$log" | tail -n 1 | sed -n 's/.*=\([0-9]*\)$/\1/p')
  [ -n "$n" ] && [ "$n" -gt "$1" ]
}
wait_for "frames on weston's output" 60 output_frames_above 3
# Weston's shell fades the desktop in at start: screenshots until one shows
# the snowfall over the whole output.
shows_snow() {
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && weston-screenshooter) >"$work/screenshooter.log" 2>&1 || fail "weston-screenshooter failed"
  local shot
  shot=$(ls "$work/shots"/*.png | head -n 1)
  convert "$shot" "$work/xdg.ppm" || fail "could not convert $shot"
  python3 "$here/ppm_check.py" snow "$work/xdg.ppm" 1920 1080 "$colour" >"$work/check.log" 2>&1
}
wait_for "the toplevel to fill the output" 60 shows_snow
cat "$work/check.log"
if grep -v ': frames' "$log"; then fail "frostel-wayland had something to say on weston"; fi

kill -TERM "$saver_pid"
wait_end "$saver_pid" 30 "frostel-wayland to end on SIGTERM"
saver_pid=""
[ "$ended_status" = 143 ] || fail "SIGTERM: status $ended_status, expected 143"
echo "PASS"
