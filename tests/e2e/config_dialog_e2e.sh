#!/usr/bin/env bash
# The configuration dialog of Frostel.scr, started as the system starts it
# (/c, and with no switch at all), under Wine on the test run's Xvfb display:
# the dialog is found on the screen, used with the mouse and the keyboard
# (xdotool), and the registry is read back afterwards.
#   config_dialog_e2e.sh <Frostel.scr> <e2e_helper.exe> <screenshot.png>
# Needs DISPLAY and WINEPREFIX (scripts/test.sh sets both). Screenshots of the
# dialog are left behind: as it opened at the third argument, with the speed
# list open and after the choice beside it (-list.png, -chosen.png).
set -uo pipefail

scr=$1
helper=$2
screenshot=$3
source "$(dirname "$0")/e2e_common.sh"

title="Frostel Screen Saver v1.0"
swatch="#CCE5FF"  # the default background colour, RGB 204, 229, 255

capture() { xwd -root -silent | convert xwd:- "$1"; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# The X window of the dialog once it shows (empty after 30 s).
find_dialog() {
  local i id
  for i in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits until $1 has exited (true) or about $2 seconds have passed (false).
wait_exit() {
  local pid=$1 i
  for i in $(seq 1 $(($2 * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# "width height x y" of the swatch's colour on the screen: the fill inside
# the control's frame.
swatch_box() {
  convert "$1" -fuzz 1% -fill black +opaque "$swatch" -trim -format "%w %h %[fx:page.x] %[fx:page.y]" info:
}

settings() {
  wine "$helper" settings 2>"$work/settings.log" | tr -d '\r'
}

# A key holding only the default colour: every other setting is the default.
wine "$helper" prepare 80 90 100 >"$work/prepare.log" 2>&1 || fail "could not prepare the settings key"
before=$(settings)

# --- No switch: the dialog opens; Escape closes it and saves nothing -------------
wine "$scr" >"$work/noswitch.log" 2>&1 &
noswitch=$!
pids+=("$noswitch")
if dialog=$(find_dialog); then
  pass "with no switch the configuration dialog opens"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  # A click on the caption makes it the active window, then Escape.
  xdotool mousemove $((X + 60)) $((Y + 8)) click 1
  sleep 0.3
  xdotool key Escape
  if wait_exit "$noswitch" 10; then
    wait "$noswitch"
    code=$?
    [ "$code" = 0 ] && pass "Escape closes it (exit 0)" || fail "exit code $code after Escape"
  else
    fail "still open 10 s after Escape"
  fi
  [ "$(settings)" = "$before" ] && pass "closing without OK leaves the registry as it was" ||
    fail "the registry changed: $(settings)"
else
  fail "no dialog with no switch"
fi

# --- /c: the dialog opens with the settings; a list is changed; OK keeps it ----
wine "$scr" /c >"$work/configure.log" 2>&1 &
configure=$!
pids+=("$configure")
if dialog=$(find_dialog); then
  pass "/c opens the configuration dialog"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  capture "$work/screen.png"
  convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
  read -r sw sh sx sy < <(swatch_box "$work/screen.png")
  # The swatch is 75 x 28 dialog units; its frame covers 2 pixels of the
  # fill on each side.
  if [ -n "${sw:-}" ] && at_least "$sw" 60 && at_least "$sh" 20; then
    pass "the swatch shows the default colour (${sw}x${sh} at $sx,$sy)"
    # The speed list sits 51 dialog units below the swatch's top, as wide.
    left=$((sx - 2))
    top=$((sy - 2))
    unit_y=$(awk -v h="$sh" 'BEGIN { printf "%.4f", (h + 4) / 28 }')
    list_y=$(awk -v t="$top" -v u="$unit_y" 'BEGIN { printf "%d", t + 51 * u + 5 * u }')
    list_x=$((left + sw / 2))
    # Open the list with the mouse, pick its last entry ("Insane") with the
    # keyboard, then Enter accepts the dialog (OK).
    xdotool mousemove "$list_x" "$list_y" click 1
    sleep 0.4
    capture "$work/screen.png"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${screenshot%.png}-list.png"
    xdotool key End
    sleep 0.2
    xdotool key Return
    sleep 0.4
    capture "$work/screen.png"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${screenshot%.png}-chosen.png"
    xdotool key Return
    if wait_exit "$configure" 10; then
      wait "$configure"
      code=$?
      [ "$code" = 0 ] && pass "OK closes the dialog (exit 0)" || fail "exit code $code after OK"
    else
      fail "still open 10 s after OK"
    fi
  else
    fail "no swatch of the default colour on the screen (${sw:-?}x${sh:-?})"
  fi
  after=$(settings)
  # The eleven classic values (the new ones of the settings table besides).
  values=$(grep -cE '^000_(00[0-4]|10[0-5]) ' <<<"$after")
  [ "$values" = 11 ] && pass "OK stored the eleven values" || fail "$values values stored: $after"
  for expect in "000_103 dword 4" "000_104 dword 3" "000_105 dword 3" "000_000 dword 1" "000_001 dword 0" \
    "000_002 dword 1" "000_003 dword 100" "000_100 dword 80" "000_101 dword 90" "000_102 dword 100" \
    "000_004 sz Current Resolution|19"; do
    grep -qxF "$expect" <<<"$after" && pass "stored: $expect" || fail "not stored: $expect"
  done
else
  fail "no dialog with /c"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs:" >&2
  for f in "$work"/*.log; do echo "== $f" >&2; tail -5 "$f" >&2; done
  exit 1
fi
echo "all configuration dialog checks passed"
