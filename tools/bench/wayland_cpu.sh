#!/usr/bin/env bash
# Processor time of frostel-wayland at the default settings on one
# 1920x1080 output of a private headless sway (pixman, llvmpipe), as a
# layer-shell overlay and as a fullscreen xdg-shell toplevel (-xdg-shell),
# interleaved: every round runs both, the table gives the median of the
# rounds. Each line: the saver's cores and sway's (utime + stime of
# /proc/PID/stat over the measured seconds, all threads), and the frames a
# second the saver drew (its SIGUSR1 counts).
#
#   tools/bench/wayland_cpu.sh [--rounds N] [--seconds N] [--warm-up N]
#                              [--program PATH] [-- frostel-wayland arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=3
seconds=10
warm=3
program=build/native/wayland/frostel-wayland
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warm-up) warm=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "wayland_cpu.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
program=$(realpath "$program")
work=$(mktemp -d)
source tests/wayland/wayland_common.sh
trap 'stop_sway; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
start_sway 1 'output HEADLESS-1 mode 1920x1080'

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# One line: cores of the saver, cores of sway, frames a second.
measure() {
  local log="$work/saver.log" pid
  "$program" "${extra[@]}" "$@" >"$log" 2>&1 &
  pid=$!
  wait_for "frames" 60 frames_above "$pid" "$log" HEADLESS-1 3
  sleep "$warm"
  local f0 c0 s0 t0 f1 c1 s1 t1
  f0=$(frames "$pid" "$log" HEADLESS-1); c0=$(ticks "$pid"); s0=$(ticks "$sway_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  f1=$(frames "$pid" "$log" HEADLESS-1); c1=$(ticks "$pid"); s1=$(ticks "$sway_pid"); t1=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v f="$((f1 - f0))" -v a="$t0" -v b="$t1" -v hz="$hz" \
    'BEGIN { t = b - a; printf "%.2f %.2f %.1f\n", c / hz / t, s / hz / t, f / t }'
}

: >"$work/layer"
: >"$work/xdg"
for _ in $(seq "$rounds"); do
  measure >>"$work/layer"
  measure -xdg-shell >>"$work/xdg"
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
column() { awk -v k="$2" '{print $k}' "$work/$1" | median; }
echo "frostel-wayland, defaults, 1920x1080 headless sway (pixman), $rounds interleaved rounds of ${seconds}s" \
  "after ${warm}s, medians; $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| surface | saver cores | sway cores | frames a second |"
echo "|---|---|---|---|"
echo "| layer-shell overlay | $(column layer 1) | $(column layer 2) | $(column layer 3) |"
echo "| fullscreen xdg-shell toplevel | $(column xdg 1) | $(column xdg 2) | $(column xdg 3) |"
