#!/usr/bin/env bash
# Frostel.scr /s on two monitors under Wine: a nested Xephyr on the test
# run's Xvfb joins two X screens, 640x480 and 480x360, side by side with
# Xinerama, and Wine is told to take its monitors from Xinerama
# (HKCU\Software\Wine\X11 Driver, UseXRandR = N: XRandR there sees only the
# first screen). The nested root is captured and each monitor's area judged:
# by default each shows a snowfall of its own; with "Primary only" stored
# (000_006 = 2) the second is black.
#   monitors_e2e.sh <Frostel.scr> <e2e_helper.exe>
set -uo pipefail

scr=$1
helper=$2
source "$(dirname "$0")/e2e_common.sh"
command -v Xephyr >/dev/null || { echo "no Xephyr (scripts/setup.sh installs it)" >&2; exit 77; }

red=20 green=40 blue=60
background="#336699"

exec 5>"$work/displayfd"
Xephyr -displayfd 5 +xinerama -screen 640x480 -screen 480x360 -nolisten tcp -noreset >"$work/xephyr.log" 2>&1 &
pids+=($!)
exec 5>&-
wait_for "Xephyr's display number" 30 wait_file_filled "$work/displayfd" || exit 77
nested=":$(head -n1 "$work/displayfd")"
export DISPLAY=$nested

# A Wine of its own on the nested display: the one running on the test
# run's display keeps the monitors it found there.
restore_wine() {
  wineserver -k >/dev/null 2>&1
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
}
wineserver -k >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >"$work/reg.log" 2>&1 ||
  fail "could not set UseXRandR"
wineserver -k >/dev/null 2>&1
trap 'restore_wine; cleanup' EXIT

# Share of pixels near the background, and of pixels far from it, in a crop.
near_share() {
  convert "$1" -crop "$2" +repage -fuzz 2% -fill white -opaque "$background" -fill black +opaque white \
    -format "%[fx:mean]\n" info:
}
black_share() {
  convert "$1" -crop "$2" +repage -fuzz 1% -fill white -opaque black -fill black +opaque white \
    -format "%[fx:mean]\n" info:
}
first_monitor=640x480+0+0
second_monitor=480x360+640+0

# True when capture $2 shows a snowfall on the first monitor and, on the
# second, a snowfall or black as $1 says; the shares are left in a and b.
monitors_show() {
  local want=$1 shot=$2
  a=$(near_share "$shot" $first_monitor)
  if [ "$want" = black ]; then b=$(black_share "$shot" $second_monitor); else b=$(near_share "$shot" $second_monitor); fi
  at_least "$a" 0.5 && at_least "$b" 0.5 && ! at_least "$a" 0.999 || return 1
  [ "$want" = black ] && ! at_least "$b" 0.999 && return 1
  [ "$want" = snow ] && at_least "$b" 0.999 && return 1
  return 0
}

# Runs the saver until both monitors look as wanted (snowfall, or black for
# the second), then closes it with a key. $1: what the second should show.
run_saver() {
  local want=$1 name=$2 shot="$work/$2.png" saver ok=0 a="" b=""
  wine "$scr" /s >"$work/$name.log" 2>&1 &
  saver=$!
  pids+=("$saver")
  # Up to 90 s: Wine starts the saver slowly on a loaded machine.
  capture_until "$shot" 90 monitors_show "$want" && ok=1
  echo "$name: first monitor background $a, second monitor ${want} $b" >>"$work/shares.log"
  xdotool key space
  wait_exit "$saver" 10
  kill "$saver" 2>/dev/null
  [ "$ok" = 1 ]
}

wine "$helper" prepare $red $green $blue >"$work/prepare.log" 2>&1 || fail "could not store the colour"
if run_saver snow each; then
  pass "each monitor shows a snowfall ($(tail -n1 "$work/shares.log"))"
else
  fail "not a snowfall on each monitor: $(tail -n1 "$work/shares.log")"
fi
# The 640x480 monitor's flakes are not the 480x360 one's: no copy of one
# picture on the other (their common 480x360 corners differ).
# (ImageMagick's policy refuses to read /dev/fd: the crops are read with the
# file's [geometry] suffix.)
diffs=$(compare -metric AE -fuzz 3% "$work/each.png[480x360+0+0]" "$work/each.png[$second_monitor]" null: 2>&1 |
  cut -d' ' -f1)
at_least "${diffs:-0}" 2000 && pass "the monitors show different scenes ($diffs pixels differ)" ||
  fail "the same picture on both monitors: $diffs"

wine reg add 'HKLM\Software\Quarlen\Frostel' /v 000_006 /t REG_DWORD /d 2 /f >>"$work/reg.log" 2>&1 ||
  fail "could not store Primary only"
if run_saver black primary; then
  pass "primary only: the second monitor is black ($(tail -n1 "$work/shares.log"))"
else
  fail "primary only: $(tail -n1 "$work/shares.log")"
fi

# Monitors that overlap, as XRandR monitors on a private Xvfb (Wine, taking
# them from the Xinerama that the server answers from XRandR, merges only
# monitors with the same rectangle): the 640x480 screen (the primary), one
# 320x240 monitor inside it and one 400x300 monitor reaching into its
# bottom-right corner from beyond. With "Primary only" and the counter on,
# the monitor inside is no monitor of its own, the primary's picture stays
# on top where the other one overlaps it, and the counter shows.
if command -v xrandr >/dev/null; then
  wineserver -k >/dev/null 2>&1
  xvfb_start "$work/displayfd2" "$work/xvfb2.log" 640x480x24 -noreset || fail "the second Xvfb did not start"
  pids+=("$xvfb_pid")
  xrandr --setmonitor frostel-inside 320/80x240/60+100+80 none >>"$work/xrandr.log" 2>&1 &&
    xrandr --setmonitor frostel-across 400/100x300/75+400+200 none >>"$work/xrandr.log" 2>&1 ||
    fail "could not add the monitors"
  wine reg add 'HKLM\Software\Quarlen\Frostel' /v 000_001 /t REG_DWORD /d 1 /f >>"$work/reg.log" 2>&1 ||
    fail "could not store the counter"
  shot="$work/overlapping.png"
  wine "$scr" /s >"$work/overlapping.log" 2>&1 &
  saver=$!
  pids+=("$saver")
  ok=0
  # True when capture $1 shows the primary's snowfall inside and across, and
  # the counter; the shares are left in inside, across and red.
  primary_on_top() {
    inside=$(near_share "$1" 280x120+100+80)
    across=$(near_share "$1" 240x280+400+200)
    red=$(convert "$1" -crop 120x40+0+440 +repage -fx '(r-g>0.25 && r-b>0.25) ? 1 : 0' -format "%[fx:mean*w*h]\n" info:)
    at_least "$inside" 0.5 && at_least "$across" 0.5 && ! at_least "$inside" 0.999 && at_least "$red" 20
  }
  # Up to 90 s: Wine starts the saver slowly on a loaded machine.
  capture_until "$shot" 90 primary_on_top && ok=1
  xdotool key space
  wait_exit "$saver" 10 || kill "$saver" 2>/dev/null
  summary="monitor inside: background $inside, overlap: background $across, counter pixels $red"
  [ "$ok" = 1 ] && pass "overlapping monitors, primary only: the primary's snowfall on top ($summary)" ||
    fail "overlapping monitors, primary only: $summary"
fi
cp "$work"/each.png "$work"/primary.png "$work"/overlapping.png "${FROSTEL_E2E_OUTPUT:-$work}/" 2>/dev/null

shots=${FROSTEL_E2E_OUTPUT:-$work}
finish "screenshots: $shots/each.png $shots/primary.png $shots/overlapping.png" "all monitor checks passed"
