# Shared by the Wayland test scripts (sourced): a private headless sway,
# waits with upper bounds, and frostel-wayland's frame counts.
#
#   work=DIR; start_sway OUTPUTS CONFIG_LINES   sway with OUTPUTS headless
#                                               outputs; sets WAYLAND_DISPLAY,
#                                               XDG_RUNTIME_DIR, SWAYSOCK
#   stop_sway
#   wait_for WHAT SECONDS COMMAND...            until COMMAND succeeds; a
#                                               timeout ends the script
#   frames PID LOG OUTPUT                       frames drawn on OUTPUT so far
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2
  done
  exit 1
}

# tests/support/wait.sh's wait, where a timeout fails the whole script (with
# the logs).
wait_for() {
  local what=$1 seconds=$2
  shift 2
  wait_until "$seconds" "$@" || fail "timed out after ${seconds}s waiting for $what"
}

# A uid that no account and no process has: sway refuses to run as root.
unused_uid() {
  local uid
  for _ in $(seq 200); do
    uid=$((40000 + RANDOM % 20000))
    getent passwd "$uid" >/dev/null && continue
    pgrep -u "$uid" >/dev/null 2>&1 && continue
    echo "$uid"
    return 0
  done
  return 1
}

sway_pid=""
sway_run=""
start_sway() {
  local outputs=$1 config=$2
  # Short, so the socket's path stays within its 108 bytes wherever the
  # build folder is.
  sway_run=$(mktemp -d /tmp/frostel-sway.XXXXXX)
  local run=$sway_run
  mkdir -p "$work/home"
  printf 'xwayland disable\n%s\n' "$config" >"$work/sway.conf"
  chmod 755 "$work"
  chmod 644 "$work/sway.conf"
  local as_user=()
  if [ "$(id -u)" = 0 ]; then
    local uid
    uid=$(unused_uid) || fail "no unused uid for sway"
    chown "$uid:$uid" "$run" "$work/home"
    as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  fi
  chmod 700 "$run"
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS="$outputs" \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  export XDG_RUNTIME_DIR="$run"
  wait_for "sway's Wayland socket" 60 sway_socket_ready
  WAYLAND_DISPLAY=$(cd "$run" && ls wayland-* | grep -v lock | head -n 1)
  SWAYSOCK=$(ls "$run"/sway-ipc.*.sock | head -n 1)
  export WAYLAND_DISPLAY SWAYSOCK
  wait_for "sway's outputs" 60 sway_outputs "$outputs"
}

sway_socket_ready() {
  kill -0 "$sway_pid" 2>/dev/null || fail "sway ended at start"
  ls "$sway_run"/wayland-*.lock >/dev/null 2>&1 && ls "$sway_run"/sway-ipc.*.sock >/dev/null 2>&1
}

sway_outputs() {
  [ "$(swaymsg -t get_outputs 2>/dev/null | grep -c '"name": "HEADLESS-')" -ge "$1" ]
}

stop_sway() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=""
  fi
  [ -n "${sway_run:-}" ] && rm -rf "$sway_run"
  sway_run=""
}

# frostel-wayland prints its frame counts on SIGUSR1:
#   frostel-wayland: frames HEADLESS-1=12 HEADLESS-2=11
frame_lines_above() { [ "$(grep -c ': frames' "$1" || true)" -gt "$2" ]; }
frames() {
  local pid=$1 log=$2 output=$3 before
  before=$(grep -c ': frames' "$log" || true)
  usr1_blocked "$pid" || { echo -1; return; }
  kill -USR1 "$pid" 2>/dev/null || { echo -1; return; }
  wait_poll=0.05 wait_until 20 frame_lines_above "$log" "$before" || { echo -1; return; }
  grep ': frames' "$log" | tail -n 1 | tr ' ' '\n' | sed -n "s/^$output=//p" | grep . || echo 0
}

# SIGUSR1 blocked (frostel-wayland's first step): from then on it counts.
usr1_blocked() {
  local mask
  mask=$(sed -n 's/^SigBlk:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> 9) & 1))
}

frames_above() {
  local n
  n=$(frames "$1" "$2" "$3")
  [ "$n" -gt "$4" ]
}

# Waits for a child to end; its status in $ended_status, the seconds it
# took in $ended_after.
wait_end() {
  local pid=$1 seconds=$2 what=$3 start
  start=$(date +%s.%N)
  wait_for "$what" "$seconds" process_gone "$pid"
  ended_after=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  ended_status=0
  wait "$pid" 2>/dev/null || ended_status=$?
}

# Gone or a zombie (a child not yet waited for).
process_gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
