#!/usr/bin/env bash
# Processor time of a running saver, as docs/PERFORMANCE.md's power table
# gives it, in one unattended command that prints the table: `frostel -root`
# and `Frostel.scr /s` under Wine at the default settings, with no flakes
# (also on the rasteriser threads the defaults run on) and with "A bunch" of
# both, and XScreenSaver's GL hacks glmatrix, atlantis and flurry (Debian's
# xscreensaver-gl packages, each at its own default delay), all on one
# private Xvfb display, interleaved: every round runs each line once, and
# the table gives the median of the rounds. Last, `frostel` in a window of
# its own that is then unmapped (paused).
#
#   tools/bench/cpu_per_second.sh [options] [-- extra frostel arguments]
#     --rounds N      rounds (3)
#     --seconds N     measured seconds per line and round (20)
#     --warm-up N     seconds a program draws before it is measured (3)
#     --size WxH      the display (1920x1080)
#     --frostel PATH  (build/native/x11/frostel)
#     --scr PATH      (build/windows/shell/Frostel.scr)
#     --reg NAME=N    a DWORD stored in the saver's registry key before every
#                     Wine run (repeatable), for settings beyond the counts
#     --no-wine       without Frostel.scr
#     --no-peers      without the XScreenSaver hacks
#     --no-build      use the programs as built (default: install the
#                     packages of `scripts/setup.sh bench` and build frostel,
#                     Frostel.scr and the frame counter first)
# Arguments after -- go to every frostel run.
#
# Each program's processor time is its own accounting: utime + stime of
# /proc/PID/stat, all its threads (llvmpipe's rasteriser threads included),
# summed over its processes (Frostel.scr's launcher and saver). Frames are
# counted on the display (frostel-frame-watch: X Damage reports on the root
# window), the same way for every program; native frostel runs also count
# their glXSwapBuffers calls (libfrostel-swap-count.so), shown beside them
# as a check where that counter saw frames ("-" where it cannot: EGL hacks,
# Wine). "threads" is the llvmpipe rasteriser threads the program ran with.
# "program + X" adds the Xvfb server's time (and the wineserver's under
# Wine): what the machine spends on the picture. Prints the table in the
# doc's form, then the targets; exits non-zero when a run fails: a program
# that ends, a measurement that is empty (no processor time read, no frame
# shown) or short (measured over less than 90 % of --seconds), a program or
# package missing. A failed run is never part of a median: its line shows
# "-" and the command fails. Nothing here is asserted beyond that: these are
# measurements.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

rounds=3
seconds=20
warm_up=3
size=1920x1080
frostel=$root/build/native/x11/frostel
scr=$root/build/windows/shell/Frostel.scr
watch=$root/build/native/tools/bench/frostel-frame-watch
swap_counter=$root/build/native/tools/bench/libfrostel-swap-count.so
run_wine=1
run_peers=1
build=1
reg_values=()
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warm-up) warm_up=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --frostel) frostel=$2; shift 2 ;;
    --scr) scr=$2; shift 2 ;;
    --reg) reg_values+=("$2"); shift 2 ;;
    --no-wine) run_wine=0; shift ;;
    --no-peers) run_peers=0; shift ;;
    --no-build) build=0; shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,43p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "cpu_per_second.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

die() {
  echo "cpu_per_second.sh: $*" >&2
  exit 1
}

if [ "$build" = 1 ]; then
  bash scripts/setup.sh bench || die "the packages of the bench set are missing"
  { cmake --preset native >/dev/null && cmake --build build/native --target frostel frostel-frame-watch frostel-swap-count >/dev/null; } ||
    die "the native build failed"
  if [ "$run_wine" = 1 ]; then
    { cmake --preset windows >/dev/null && cmake --build build/windows --target Frostel >/dev/null; } ||
      die "the Windows build failed"
  fi
fi
[ -x "$frostel" ] || die "no $frostel (build the native preset)"
[ -x "$watch" ] || die "no $watch (it needs libxdamage-dev: scripts/setup.sh bench)"
[ -f "$swap_counter" ] || die "no $swap_counter (build the native preset)"
[ "$run_wine" = 0 ] || [ -f "$scr" ] || die "no $scr (build the windows preset)"
case $rounds$seconds in *[!0-9]*) die "--rounds and --seconds take whole numbers" ;; esac
[ "$rounds" -ge 1 ] && [ "$seconds" -ge 2 ] || die "--rounds must be 1 or more and --seconds 2 or more"
hacks=/usr/libexec/xscreensaver
peers=(glmatrix atlantis flurry)
if [ "$run_peers" = 1 ]; then
  for peer in "${peers[@]}"; do
    [ -x "$hacks/$peer" ] || die "no $hacks/$peer (Debian's xscreensaver-gl and xscreensaver-gl-extra)"
  done
fi

ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=
watch_pid=
started=()
failed=0

cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  if [ "$run_wine" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of processes (all their threads), in clock ticks; "-" when
# one of them has gone. The name field may hold spaces and parentheses: the
# fields are counted after its closing one.
cpu_ticks() {
  local total=0 pid stat
  for pid in "$@"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || { echo -; return; }
    stat=${stat##*) }
    total=$((total + $(awk '{ print $12 + $13 }' <<<"$stat")))
  done
  echo "$total"
}
now() { date +%s.%N; }
frames_shown() { od -An -tu8 -N8 "$work/frames" 2>/dev/null | tr -d ' '; }
swaps_counted() { od -An -tu8 -N8 "$work/swaps" 2>/dev/null | tr -d ' '; }
# llvmpipe's rasteriser threads (named llvmpipe-N) of the newest of the
# processes: the one drawing (Frostel.scr's launcher, started first, keeps
# the idle threads of the context it probed the renderer with); "-" when
# none run (a renderer that is not llvmpipe, or LP_NUM_THREADS=0).
rasteriser_threads() {
  local n newest
  newest=$(printf '%s\n' "$@" | sort -n | tail -n1)
  n=$(cat /proc/"$newest"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-')
  [ "${n:-0}" -gt 0 ] && echo "$n" || echo -
}
load() { cut -d' ' -f1 /proc/loadavg; }

# Measures over $seconds: the program's processes ($1, a space-separated
# list), Xvfb and the processes of $2 (the wineserver; may be empty).
# Prints "cores fps xvfb server swaps threads", "-" for a swap rate the
# counter did not see; or "fail: why" for an empty or short measurement
# (idle=1: no frame is expected, as of a paused program).
measure() {
  local program=($1) server=(${2:-}) p0 p1 x0 x1 s0 s1 f0 f1 w0 w1 start end
  f0=$(frames_shown)
  w0=$(swaps_counted)
  p0=$(cpu_ticks "${program[@]}")
  x0=$(cpu_ticks "$xvfb_pid")
  s0=$([ ${#server[@]} -gt 0 ] && cpu_ticks "${server[@]}" || echo 0)
  start=$(now)
  sleep "$seconds"
  p1=$(cpu_ticks "${program[@]}")
  x1=$(cpu_ticks "$xvfb_pid")
  s1=$([ ${#server[@]} -gt 0 ] && cpu_ticks "${server[@]}" || echo 0)
  end=$(now)
  f1=$(frames_shown)
  w1=$(swaps_counted)
  local threads
  threads=$(rasteriser_threads "${program[@]}")
  awk -v p0="$p0" -v p1="$p1" -v x0="$x0" -v x1="$x1" -v s0="$s0" -v s1="$s1" -v f0="$f0" -v f1="$f1" \
    -v w0="$w0" -v w1="$w1" -v s="$start" -v e="$end" -v t="$ticks" -v want="$seconds" -v threads="$threads" \
    -v idle="${idle:-0}" 'BEGIN {
      d = e - s
      if (d < 0.9 * want) { printf "fail: measured over %.1f s of %d\n", d, want; exit }
      if (p0 == "-" || p1 == "-" || p0 == "" || p1 == "") { print "fail: no processor time read"; exit }
      if (f0 == "" || f1 == "" || (f1 - f0 <= 0 && !idle)) { print "fail: no frame shown"; exit }
      cores = sprintf("%.3f", (p1 - p0) / t / d)
      server = (s0 == "-" || s1 == "-") ? "-" : sprintf("%.3f", (s1 - s0) / t / d)
      swaps = (w0 == "" || w1 == "" || w1 - w0 <= 0) ? "-" : sprintf("%.1f", (w1 - w0) / d)
      printf "%s %.1f %.3f %s %s %s\n", cores, (f1 - f0) / d, (x1 - x0) / t / d, server, swaps, threads }'
}

# --- The display ----------------------------------------------------------------
source scripts/xvfb.sh
xvfb_start "$work/display" /dev/null "${size}x24" || die "Xvfb did not start"
# Default settings: a settings file of its own that holds none.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
# The hacks read ~/.xscreensaver for nothing they are given on the command line.
export HOME=$work/home
mkdir -p "$HOME"
"$watch" "$work/frames" &
watch_pid=$!
sleep 0.3
kill -0 "$watch_pid" 2>/dev/null || die "frostel-frame-watch did not start"

# --- Frostel.scr's Wine prefix --------------------------------------------------
if [ "$run_wine" = 1 ]; then
  export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  key='HKLM\Software\Quarlen\Frostel'
  set_dword() { wine reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }
  # Processes of this run's prefix only: others may run Wine on the machine.
  ours() {
    local pid
    for pid in "$@"; do
      tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
  }
  scr_pids() { ours $(pgrep -u "$(id -u)" -x 'Frostel.scr') | tr '\n' ' '; }
  wineserver_pid() { ours $(pgrep -u "$(id -u)" -x wineserver64; pgrep -u "$(id -u)" -x wineserver) | tail -n1; }
fi

# --- One line of one round --------------------------------------------------------
# Each prints "cores fps xvfb server" or "fail: why".

# A native program (frostel or a hack) with arguments.
native_run() {
  # The swap counter sees the native programs' glXSwapBuffers (a count of
  # 0 for those that present otherwise).
  head -c 8 /dev/zero >"$work/swaps"
  LD_PRELOAD=$swap_counter FROSTEL_SWAP_COUNT_FILE=$work/swaps "$@" >"$work/native.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  sleep "$warm_up"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "fail: $(basename "$1") ended: $(tail -n1 "$work/native.log")"
    return
  fi
  local measured
  measured=$(measure "$pid" "")
  kill -0 "$pid" 2>/dev/null || measured="fail: $(basename "$1") ended while measured"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$measured"
}

# Frostel.scr /s with the two flake levels (big, small).
scr_run() {
  head -c 8 /dev/zero >"$work/swaps"
  set_dword 000_104 "$1"
  set_dword 000_105 "$2"
  local value
  for value in "${reg_values[@]}"; do set_dword "${value%%=*}" "${value#*=}"; done
  wine "$scr" /s >"$work/scr.log" 2>&1 &
  local launcher=$! pids= i
  started+=("$launcher")
  sleep "$warm_up"
  # The launcher and, where it starts the saver again, the saver.
  for i in $(seq 1 50); do
    pids=$(scr_pids)
    [ -n "$pids" ] && break
    sleep 0.1
  done
  if [ -z "$pids" ]; then
    echo "fail: Frostel.scr is not running: $(tail -n1 "$work/scr.log")"
    return
  fi
  local measured
  measured=$(measure "$pids" "$(wineserver_pid)")
  for i in $pids; do kill -0 "$i" 2>/dev/null || measured="fail: Frostel.scr ended while measured"; done
  # A key press ends a screen saver.
  xdotool key space
  for i in $(seq 1 100); do
    [ -z "$(scr_pids)" ] && break
    sleep 0.1
  done
  for i in $(scr_pids); do kill "$i" 2>/dev/null; done
  wait "$launcher" 2>/dev/null
  echo "$measured"
}

# A native run with LP_NUM_THREADS at the rasteriser threads of this
# round's defaults line (0 when it ran none).
floor_run() {
  local threads
  threads=$(cat "$work/default_threads" 2>/dev/null) || { echo "fail: the defaults' line failed this round"; return; }
  [ "$threads" = - ] && threads=0
  LP_NUM_THREADS=$threads native_run "$@"
}

# The lines: a label for the table and the command of one run.
labels=() commands=()
add_line() {
  labels+=("$1")
  commands+=("$2")
}
quoted_extra=$(printf ' %q' "${extra[@]}")
[ ${#extra[@]} -eq 0 ] && quoted_extra=
add_line '`frostel -root`, defaults' "native_run $(printf %q "$frostel") -root$quoted_extra"
add_line '`frostel -root`, no flakes' \
  "native_run $(printf %q "$frostel") -root -small-flakes none -big-flakes none$quoted_extra"
# The empty frame on the threads the defaults ran with this round (the
# thread rule gives an empty frame fewer): the floor the defaults stand on.
add_line '`frostel -root`, no flakes, on the defaults'"'"' threads' \
  "floor_run $(printf %q "$frostel") -root -small-flakes none -big-flakes none$quoted_extra"
add_line '`frostel -root`, "A bunch"' \
  "native_run $(printf %q "$frostel") -root -small-flakes a-bunch -big-flakes a-bunch$quoted_extra"
if [ "$run_wine" = 1 ]; then
  add_line '`Frostel.scr /s` under Wine, defaults' "scr_run 3 3"
  add_line '`Frostel.scr /s`, no flakes' "scr_run 0 0"
  add_line '`Frostel.scr /s`, "A bunch"' "scr_run 5 5"
fi
if [ "$run_peers" = 1 ]; then
  for peer in "${peers[@]}"; do
    add_line "XScreenSaver \`$peer -root\` (its default delay)" "native_run $hacks/$peer -root"
  done
fi

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] && commit="$commit with uncommitted changes"
load_before=$(load)
echo "tools/bench/cpu_per_second.sh on $commit, $(date -u +%Y-%m-%d): display $DISPLAY $size," \
  "$rounds rounds of $seconds s per line after $warm_up s, $(nproc) processors," \
  "LP_NUM_THREADS ${LP_NUM_THREADS:-unset}, load $load_before" >&2

declare -A results
for round in $(seq 1 "$rounds"); do
  rm -f "$work/default_threads"
  for i in "${!labels[@]}"; do
    line=$(eval "${commands[i]}")
    results[$i,$round]=$line
    if [ "$i" = 0 ] && [[ $line != fail:* ]]; then awk '{ print $6 }' <<<"$line" >"$work/default_threads"; fi
    echo "round $round: ${labels[i]}: $line (load $(load))" >&2
    if [[ $line == fail:* ]]; then failed=1; fi
  done
done

# Paused: frostel's own window over the display, unmapped once it draws.
"$frostel" -geometry "${size}+0+0" "${extra[@]}" >"$work/own.log" 2>&1 &
pid=$!
started+=("$pid")
sleep "$warm_up"
window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
paused_line="fail: no window of frostel's found"
if [ -n "$window" ]; then
  read -r drawing _ _ _ <<<"$(seconds=2 measure "$pid" "")"
  xdotool windowunmap --sync "$window"
  sleep 1
  read -r paused paused_fps paused_x _ <<<"$(idle=1 measure "$pid" "")"
  if awk -v p="$paused" -v d="$drawing" 'BEGIN { exit !(p != "-" && p < 0.05 && p < d / 4) }'; then
    paused_line="$paused $paused_fps $paused_x $drawing"
  else
    paused_line="fail: frostel does not pause ($paused cores unmapped, $drawing mapped)"
  fi
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[[ $paused_line == fail:* ]] && failed=1

# --- The table ----------------------------------------------------------------------
# The median of the rounds of line $1, field $2 (1 cores, 2 fps, 3 Xvfb,
# 4 wineserver, 5 swaps a second, 6 rasteriser threads); "-" when a round
# failed or has no value there: a median is only ever of every round.
median() {
  local i=$1 field=$2 round value values=()
  for round in $(seq 1 "$rounds"); do
    local line=${results[$i,$round]}
    [[ $line == fail:* ]] && { echo -; return; }
    value=$(awk -v f="$field" '{ print $f }' <<<"$line")
    [[ $value == - || -z $value ]] && { echo -; return; }
    values+=("$value")
  done
  printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
fmt() { awk -v v="$1" -v d="$2" 'BEGIN { if (v == "-" || v == "") print "-"; else printf "%.*f", d, v }'; }
per_frame() { awk -v c="$1" -v f="$2" 'BEGIN { if (c != "-" && f > 0) printf "%.1f", 1000 * c / f; else print "-" }'; }

declare -A cores fps per
echo
echo "Measured with \`tools/bench/cpu_per_second.sh\` on $commit ($(date -u +%Y-%m-%d)): $size Xvfb, llvmpipe" \
  "(LP_NUM_THREADS ${LP_NUM_THREADS:-as the programs set it}), $rounds interleaved rounds of $seconds s per line" \
  "after $warm_up s of warm-up, medians; $(nproc) processors, load average $load_before before and $(load) after."
echo
echo "| run | threads | cores | frames a second (swaps) | processor ms a frame | Xvfb | wineserver | program + X |"
echo "|---|---|---|---|---|---|---|---|"
for i in "${!labels[@]}"; do
  c=$(median "$i" 1) f=$(median "$i" 2) x=$(median "$i" 3) s=$(median "$i" 4) w=$(median "$i" 5) n=$(median "$i" 6)
  cores[$i]=$c fps[$i]=$f per[$i]=$(per_frame "$c" "$f")
  total=$(awk -v c="$c" -v x="$x" -v s="$s" 'BEGIN { if (c == "-" || x == "-") print "-"; else printf "%.2f", c + x + (s == "-" ? 0 : s) }')
  server=$([[ ${commands[i]} == scr_run* ]] && fmt "$s" 2 || echo)
  swaps=$([ "$w" = - ] && echo || echo " ($(fmt "$w" 1))")
  echo "| ${labels[i]} | $(fmt "$n" 0) | $(fmt "$c" 2) | $(fmt "$f" 1)$swaps | ${per[$i]} | $(fmt "$x" 2) | $server | $total |"
done
if [[ $paused_line == fail:* ]]; then
  echo "| \`frostel\`, own window unmapped (paused) | | - | | | | | - |"
else
  read -r p pf px pd <<<"$paused_line"
  echo "| \`frostel\`, own window unmapped (paused; mapped: $(fmt "$pd" 2)) | | $(fmt "$p" 3) | $(fmt "$pf" 1) | | $(fmt "$px" 2) | | $(awk -v a="$p" -v b="$px" 'BEGIN { printf "%.2f", a + b }') |"
fi

# --- Against the targets --------------------------------------------------------------
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else print (a <= b ? "yes" : "no") }'; }
# A core target counts only with the frame rate held: 59 frames a second or more.
held() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (a == "-" || b == "-" || f == "-") print "-"; else print (a <= b && f >= 59 ? "yes" : "no") }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b }'; }
# A line's index by its label's start.
line_of() {
  local i
  for i in "${!labels[@]}"; do [[ ${labels[i]} == "$1"* ]] && { echo "$i"; return; }; done
  echo -
}
at() { [ "$2" = - ] && echo - || eval "echo \${$1[$2]}"; }
defaults=$(line_of '`frostel -root`, defaults')
floor=$(line_of '`frostel -root`, no flakes, on')
scr=$(line_of '`Frostel.scr /s` under Wine, defaults')
glmatrix=$(line_of 'XScreenSaver `glmatrix')
echo
echo "| target | measured | met |"
echo "|---|---|---|"
echo "| \`frostel -root\` at most 0.9 core, 60 frames a second held (59 or more) | $(fmt "${cores[$defaults]}" 2) cores at $(fmt "${fps[$defaults]}" 1) | $(held "${cores[$defaults]}" 0.9 "${fps[$defaults]}") |"
if [ "$scr" != - ]; then
  echo "| \`Frostel.scr /s\` at most 0.9 core, 60 frames a second held | $(fmt "$(at cores "$scr")" 2) cores at $(fmt "$(at fps "$scr")" 1) | $(held "$(at cores "$scr")" 0.9 "$(at fps "$scr")") |"
fi
if [ "$glmatrix" != - ]; then
  peer=$(at per "$glmatrix")
  limit=$(awk -v c="$peer" 'BEGIN { if (c == "-") print "-"; else printf "%.1f", 0.7 * c }')
  echo "| processor time a frame at most 0.7 × glmatrix's ($peer ms): $limit ms | ${per[$defaults]} ms ($(ratio "${per[$defaults]}" "$peer") ×) | $(verdict "${per[$defaults]}" "$limit") |"
fi
echo "| defaults against the empty frame on the same threads | $(ratio "${cores[$defaults]}" "$(at cores "$floor")") × | |"

if [ "$failed" != 0 ]; then
  echo "cpu_per_second.sh: a run failed (see above)" >&2
  exit 1
fi
