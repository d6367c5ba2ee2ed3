#!/usr/bin/env bash
# Processor time per second of a running saver: `frostel` on a private Xvfb
# display and `Frostel.scr /s` under Wine on the same display, at the default
# flake counts, with both counts at "None" and at "A bunch"; and `frostel`
# while its window is unmapped (paused, once the program pauses). The figures
# come from each process's own accounting: utime + stime in /proc/PID/stat,
# which sums all its threads, over a measured stretch after a warm-up.
#
#   tools/bench/cpu_per_second.sh [options] [-- extra frostel arguments]
#     --seconds N     measured seconds per run (20)
#     --warm-up N     seconds a run draws before it is measured (3)
#     --size WxH      the display (1920x1080)
#     --frostel PATH  (build/native/x11/frostel)
#     --swap-count PATH  the frame counter preloaded into frostel
#                     (build/native/tools/bench/libfrostel-swap-count.so);
#                     without it frostel's frame rate is not known
#     --scr PATH      (build/windows/shell/Frostel.scr)
#     --reg NAME=N    a DWORD stored in the saver's registry key before every
#                     Wine run (repeatable), for settings beyond the counts
#     --no-wine       only frostel
#     --no-frostel    only Frostel.scr
# Arguments after -- go to every frostel run (say, a frame-rate limit).
# Each line gives the cores the program took (1.00 = one core busy all the
# time), for frostel its frames per second and processor milliseconds per
# frame, and, for what it costs around it, the Xvfb server's cores and, under
# Wine, the wineserver's. Nothing here is asserted: these are measurements.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

seconds=20
warm_up=3
size=1920x1080
frostel=$root/build/native/x11/frostel
swap_count=$root/build/native/tools/bench/libfrostel-swap-count.so
scr=$root/build/windows/shell/Frostel.scr
run_wine=1
run_frostel=1
reg_values=()
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --warm-up) warm_up=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --frostel) frostel=$2; shift 2 ;;
    --swap-count) swap_count=$2; shift 2 ;;
    --scr) scr=$2; shift 2 ;;
    --reg) reg_values+=("$2"); shift 2 ;;
    --no-wine) run_wine=0; shift ;;
    --no-frostel) run_frostel=0; shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "cpu_per_second.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=
started=()

cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  if [ "$run_wine" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process (all its threads, the ones that ended
# included), in clock ticks; empty once it has gone. The name field may hold
# spaces and parentheses: the fields are counted after its closing one.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}
now() { date +%s.%N; }

# Frames counted so far in $count_file, if there is one.
frames() {
  if [ -n "${count_file:-}" ] && [ -s "$count_file" ]; then
    od -An -tu8 -N8 "$count_file" | tr -d ' '
  else
    echo -
  fi
}

# Cores of each pid over the next $seconds seconds, in the order given, then
# frames per second: one line "c1 c2 ... fps", "-" for a process that ended
# on the way or frames not counted.
measure() {
  local pids=("$@") before=() after=() start end i frames_before frames_after
  frames_before=$(frames)
  for i in "${!pids[@]}"; do before[i]=$(cpu_ticks "${pids[i]}" || echo -); done
  start=$(now)
  sleep "$seconds"
  for i in "${!pids[@]}"; do after[i]=$(cpu_ticks "${pids[i]}" || echo -); done
  end=$(now)
  frames_after=$(frames)
  local out=()
  for i in "${!pids[@]}"; do
    if [ "${before[i]}" = - ] || [ "${after[i]}" = - ]; then
      out+=(-)
    else
      out+=("$(awk -v a="${before[i]}" -v b="${after[i]}" -v s="$start" -v e="$end" -v t="$ticks" \
        'BEGIN { printf "%.3f", (b - a) / t / (e - s) }')")
    fi
  done
  if [ "$frames_before" = - ] || [ "$frames_after" = - ]; then
    out+=(-)
  else
    out+=("$(awk -v a="$frames_before" -v b="$frames_after" -v s="$start" -v e="$end" \
      'BEGIN { printf "%.1f", (b - a) / (e - s) }')")
  fi
  echo "${out[*]}"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# Processor milliseconds per frame from cores and frames per second.
per_frame() { awk -v c="$1" -v f="$2" 'BEGIN { if (f > 0) printf "%.2f", 1000 * c / f; else print "-" }'; }
report() { printf '%-32s %8s %7s %7s %7s %10s  %s\n' "$@"; }

# --- The display --------------------------------------------------------------
fdfile=$work/display
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  sleep 0.1
done
if ! [ -s "$fdfile" ]; then
  echo "cpu_per_second.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$fdfile")"
# Default settings: a settings file of its own that holds none.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

echo "display $DISPLAY ${size}, ${seconds} s per run after ${warm_up} s, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
report "run" "cores" "fps" "ms/fr" "Xvfb" "wineserver" "note"

# --- frostel ------------------------------------------------------------------
# Prints "cores xvfb" for one run of frostel with the given arguments.
# The frame counter goes in with LD_PRELOAD when there is one.
preload=
[ -f "$swap_count" ] && preload=$swap_count
count_file=$work/frames

# Prints "cores xvfb fps" for one run of frostel with the given arguments.
start_frostel() {
  rm -f "$count_file"
  FROSTEL_SWAP_COUNT_FILE=$count_file LD_PRELOAD=$preload "$frostel" "$@" "${extra[@]}" >"$work/frostel.log" 2>&1 &
}
frostel_run() {
  start_frostel "$@"
  local pid=$!
  started+=("$pid")
  sleep "$warm_up"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "- - - frostel ended: $(tail -n1 "$work/frostel.log")"
    return
  fi
  echo "$(measure "$pid" "$xvfb_pid")"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

if [ "$run_frostel" = 1 ]; then
  if ! [ -x "$frostel" ]; then
    echo "cpu_per_second.sh: no $frostel (build the native preset)" >&2
    exit 1
  fi
  read -r f_default f_default_x f_default_fps f_note <<<"$(frostel_run -root)"
  report "frostel -root, default" "$f_default" "$f_default_fps" "$(per_frame "$f_default" "$f_default_fps")" \
    "$f_default_x" "" "${f_note:-}"
  read -r f_none f_none_x f_none_fps f_note <<<"$(frostel_run -root -small-flakes none -big-flakes none)"
  report "frostel -root, no flakes" "$f_none" "$f_none_fps" "$(per_frame "$f_none" "$f_none_fps")" \
    "$f_none_x" "" "${f_note:-}"
  read -r f_bunch f_bunch_x f_bunch_fps f_note <<<"$(frostel_run -root -small-flakes a-bunch -big-flakes a-bunch)"
  report "frostel -root, \"A bunch\"" "$f_bunch" "$f_bunch_fps" "$(per_frame "$f_bunch" "$f_bunch_fps")" \
    "$f_bunch_x" "" "${f_note:-}"
  report "frostel default / no flakes" "$(ratio "$f_default" "$f_none")" "" \
    "$(ratio "$(per_frame "$f_default" "$f_default_fps")" "$(per_frame "$f_none" "$f_none_fps")")" "" "" \
    "cores; per frame"

  # Paused: its own window over the display, unmapped once it draws.
  start_frostel -geometry "${size}+0+0"
  pid=$!
  started+=("$pid")
  sleep "$warm_up"
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
  if [ -z "$window" ]; then
    report "frostel, window unmapped" "-" "" "" "-" "" "no window of frostel's found"
  else
    read -r drawing drawing_x drawing_fps <<<"$(seconds=2 measure "$pid" "$xvfb_pid")"
    xdotool windowunmap --sync "$window"
    sleep 1
    read -r paused paused_x paused_fps <<<"$(measure "$pid" "$xvfb_pid")"
    # A program that pauses takes a small fraction of what it took drawing.
    if awk -v p="$paused" -v d="$drawing" 'BEGIN { exit !(p != "-" && p < 0.05 && p < d / 4) }'; then
      report "frostel, window unmapped" "$paused" "$paused_fps" "" "$paused_x" "" \
        "paused (mapped: $drawing cores, $drawing_fps fps)"
    else
      report "frostel, window unmapped" "n/a" "$paused_fps" "" "$paused_x" "" \
        "not available: frostel does not pause ($paused cores unmapped, $drawing mapped)"
    fi
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi

# --- Frostel.scr under Wine ---------------------------------------------------
if [ "$run_wine" = 1 ]; then
  if ! [ -f "$scr" ]; then
    echo "cpu_per_second.sh: no $scr (build the windows preset)" >&2
    exit 1
  fi
  export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  key='HKLM\Software\Quarlen\Frostel'
  set_dword() { wine reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }
  # Processes of this run's prefix only: others may run Wine on the machine.
  ours() {
    local pid
    for pid in "$@"; do
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done | tail -n1
  }
  wineserver_pid() { ours $(pgrep -u "$(id -u)" -x wineserver); }

  # Prints "cores xvfb wineserver" for one run with the given flake levels.
  scr_run() {
    set_dword 000_104 "$1"
    set_dword 000_105 "$2"
    local value
    for value in "${reg_values[@]}"; do set_dword "${value%%=*}" "${value#*=}"; done
    wine "$scr" /s >"$work/scr.log" 2>&1 &
    local launcher=$! pid= i
    started+=("$launcher")
    # The saver's own process (the launcher may hand over to it).
    for i in $(seq 1 100); do
      pid=$(ours $(pgrep -u "$(id -u)" -x 'Frostel.scr'))
      [ -n "$pid" ] && break
      sleep 0.1
    done
    sleep "$warm_up"
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "- - - - Frostel.scr is not running"
      return
    fi
    started+=("$pid")
    local measured
    measured=$(count_file='' measure "$pid" "$xvfb_pid" "$(wineserver_pid)")
    echo "$measured"
    # A key press ends a screen saver.
    xdotool key space
    for i in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$launcher" 2>/dev/null
  }

  read -r w_default w_default_x w_default_s _ w_note <<<"$(scr_run 3 3)"
  report "Frostel.scr /s, default" "$w_default" "" "" "$w_default_x" "$w_default_s" "${w_note:-}"
  read -r w_none w_none_x w_none_s _ w_note <<<"$(scr_run 0 0)"
  report "Frostel.scr /s, no flakes" "$w_none" "" "" "$w_none_x" "$w_none_s" "${w_note:-}"
  read -r w_bunch w_bunch_x w_bunch_s _ w_note <<<"$(scr_run 5 5)"
  report "Frostel.scr /s, \"A bunch\"" "$w_bunch" "" "" "$w_bunch_x" "$w_bunch_s" "${w_note:-}"
  report "Frostel.scr default / no flakes" "$(ratio "$w_default" "$w_none")" "" "" "" "" "cores"
fi
