#!/usr/bin/env bash
# The GL context Frostel.scr gets under Wine on the test run's Xvfb, whose
# renderer is Mesa's llvmpipe, as the context itself tells it: the test-only
# FrostelReadback.scr (the same sources, tests/readback) writes what its
# context has into saver-context.txt and dialog-context.txt.
#   - Smooth edges "Automatic" (the default): single-sampled (GL_SAMPLES 0);
#     "On" stored (000_007 = 4) still gets samples.
#   - LP_NUM_THREADS unset: the saver runs with the rasteriser threads the
#     host chose for the frame (and has that many llvmpipe threads), ends on
#     a key press with its launcher, and ends when its launcher is killed;
#     a set LP_NUM_THREADS is kept as it is and nothing is started again.
#   context_e2e.sh <FrostelReadback.scr> <e2e_helper.exe>
# Needs DISPLAY and WINEPREFIX (scripts/test.sh sets both).
set -uo pipefail

readback=$1
helper=$2
# The processors this run may use (taskset), as the saver counts them.
processors=$(nproc)
source "$(dirname "$0")/e2e_common.sh"
frames="$work/frames"
mkdir -p "$frames"

# The rule of render/renderer_rule.cpp for the test run's display (1280 x
# 1024) and for a preview of 152 x 112.
screen=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2; exit }')
[ "$screen" = 1280x1024 ] || { echo "FAIL: the display is $screen, not the test run's 1280x1024" >&2; exit 1; }
full_threads=1
[ "$processors" -le 1 ] && full_threads=0
preview_threads=0

# FrostelReadback.scr processes of this run's prefix (others may run Wine).
ours() {
  local p
  # The name Wine gives the process, cut to 15 characters.
  for p in $(pgrep -x FrostelReadback); do
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
}
# The one that draws: the process with FROSTEL_READBACK_DIR's context open,
# that is, with llvmpipe threads or LP_NUM_THREADS in its Unix environment.
saver_pid() {
  local p
  for p in $(ours); do
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -q '^LP_NUM_THREADS=' && echo "$p"
  done | tail -n1
}
llvmpipe_threads() { cat /proc/"$1"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-'; }
value() { tr -d '\r' <"$1" | awk -v k="$2" '$1 == k { $1 = ""; sub(/^ /, ""); print }'; }
none_of_ours() { [ -z "$(ours)" ]; }
# The context report, up to 30 s.
wait_for_report() { wait_for_file "$1" 30; }
# Ends the full-screen saver with a key press; true when every process of
# ours has gone within 15 s.
end_saver() {
  xdotool key space
  wait_until 15 none_of_ours
}
# True when the saver (the process that draws) runs $1 llvmpipe threads; its
# process id is left in $saver, the count in $got.
runs_threads() {
  saver=$(saver_pid)
  [ -n "$saver" ] || return 1
  got=$(llvmpipe_threads "$saver")
  [ "$got" = "$1" ]
}

wine "$helper" prepare 20 40 60 >/dev/null 2>&1 || fail "could not prepare the settings key"

# --- The default run ------------------------------------------------------------
rm -f "$frames"/*
env -u LP_NUM_THREADS FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$readback" /s >"$work/default.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if wait_for_report "$frames/saver-context.txt"; then
  report="$frames/saver-context.txt"
  [[ "$(value "$report" renderer)" == llvmpipe* ]] && pass "the renderer is llvmpipe" ||
    fail "renderer: $(value "$report" renderer)"
  [ "$(value "$report" samples)" = 0 ] && pass "Automatic smooth edges: single-sampled" ||
    fail "Automatic: GL_SAMPLES $(value "$report" samples)"
  [ "$(value "$report" LP_NUM_THREADS)" = "$full_threads" ] && pass "LP_NUM_THREADS $full_threads chosen" ||
    fail "LP_NUM_THREADS: $(value "$report" LP_NUM_THREADS), expected $full_threads"
  # The threads start with the context, a moment after the report.
  if wait_until 30 runs_threads "$full_threads"; then
    pass "llvmpipe runs $got rasteriser threads"
  elif [ -n "$saver" ]; then
    fail "llvmpipe runs $got rasteriser threads, not $full_threads"
  else
    fail "no saver process with LP_NUM_THREADS in its environment"
  fi
else
  fail "no context report: $(cat "$work/default.log")"
fi
if end_saver; then
  wait "$launcher"
  code=$?
  [ "$code" = 0 ] && pass "a key press ends the saver and its launcher (exit 0)" || fail "launcher exit $code"
else
  fail "the saver outlived a key press"
fi

# --- Smooth edges On --------------------------------------------------------------
wine "$helper" set hklm 000_007 4 >/dev/null 2>&1 || fail "could not store smooth edges On"
rm -f "$frames"/*
env -u LP_NUM_THREADS FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$readback" /s >"$work/on.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if wait_for_report "$frames/saver-context.txt"; then
  samples=$(value "$frames/saver-context.txt" samples)
  [ "${samples:-0}" -ge 2 ] && pass "smooth edges On: $samples samples" || fail "smooth edges On: GL_SAMPLES $samples"
else
  fail "no context report with smooth edges On"
fi
# Killed from outside, the launcher takes the saver with it.
kill "$launcher" 2>/dev/null
wait_until 15 none_of_ours && pass "the saver ends with its killed launcher" || fail "the saver outlived its killed launcher"
wine "$helper" prepare 20 40 60 >/dev/null 2>&1

# --- LP_NUM_THREADS set -----------------------------------------------------------
rm -f "$frames"/*
LP_NUM_THREADS=5 FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$readback" /s >"$work/set.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if wait_for_report "$frames/saver-context.txt"; then
  [ "$(value "$frames/saver-context.txt" LP_NUM_THREADS)" = 5 ] && pass "a set LP_NUM_THREADS is kept" ||
    fail "LP_NUM_THREADS 5 became $(value "$frames/saver-context.txt" LP_NUM_THREADS)"
  # A check that nothing happens (no second start): a fixed time.
  sleep 1
  count=$(ours | wc -l)
  [ "$count" = 1 ] && pass "no second process" || fail "$count processes"
  got=$(llvmpipe_threads "$(ours | head -n1)")
  [ "$got" = 5 ] && pass "llvmpipe runs the 5 threads asked for" || fail "llvmpipe runs $got threads, not 5"
else
  fail "no context report with LP_NUM_THREADS set"
fi
end_saver || fail "the saver with LP_NUM_THREADS set outlived a key press"

# --- The preview in a 152 x 112 parent, and the configuration dialog ----------------
rm -f "$frames"/*
stop_file="$work/stop-parent"
open_parent "$work/parent.txt" 60 152 112 || fail "the preview parent did not open"
env -u LP_NUM_THREADS FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$readback" /p "$parent_hwnd" >"$work/preview.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if wait_for_report "$frames/saver-context.txt"; then
  [ "$(value "$frames/saver-context.txt" LP_NUM_THREADS)" = "$preview_threads" ] &&
    pass "the preview's renderer runs $preview_threads rasteriser threads" ||
    fail "preview: LP_NUM_THREADS $(value "$frames/saver-context.txt" LP_NUM_THREADS)"
  [ "$(value "$frames/saver-context.txt" samples)" = 0 ] && pass "the preview is single-sampled" ||
    fail "preview: GL_SAMPLES $(value "$frames/saver-context.txt" samples)"
else
  fail "no context report from the preview"
fi
touch "$stop_file"
wait_exit "$launcher" 10 || fail "the preview outlived its parent"
# The dialog is not started again (its live preview is small): the variable
# stays unset there, and its preview single-sampled.
rm -f "$frames"/*
env -u LP_NUM_THREADS FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$readback" /c >"$work/dialog.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if wait_for_report "$frames/dialog-context.txt"; then
  [ "$(value "$frames/dialog-context.txt" LP_NUM_THREADS)" = unset ] && pass "the dialog runs as it was started" ||
    fail "dialog: LP_NUM_THREADS $(value "$frames/dialog-context.txt" LP_NUM_THREADS)"
  [ "$(value "$frames/dialog-context.txt" samples)" = 0 ] && pass "the live preview is single-sampled" ||
    fail "live preview: GL_SAMPLES $(value "$frames/dialog-context.txt" samples)"
else
  fail "no context report from the live preview"
fi
kill "$launcher" 2>/dev/null
wait_until 15 none_of_ours

[ "$failures" -eq 0 ] || exit 1
echo "context e2e: all checks passed"
