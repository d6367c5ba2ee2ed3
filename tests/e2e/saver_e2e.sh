#!/usr/bin/env bash
# Frostel.scr started as Windows starts a screen saver, under Wine on the
# test run's Xvfb display: the screen is captured with xwd and its pixels
# checked with ImageMagick, input comes from xdotool, and the registry is read
# back afterwards.
#   saver_e2e.sh <Frostel.scr> <e2e_helper.exe>
# Needs DISPLAY and WINEPREFIX (scripts/test.sh sets both).
set -uo pipefail

scr=$1
helper=$2
source "$(dirname "$0")/e2e_common.sh"

# The background colour stored before the saver starts: 20, 40, 60
# hundredths, drawn as about 51, 102, 153 (#336699).
red=20 green=40 blue=60
background="#336699"

# True when the background colour fills at least half of image $1.
background_fills() { at_least "$(colour_share "$1" "$background")" 0.5; }
# Waits up to $1 seconds for the background to fill half the screen; the
# last capture is left in $2.
wait_for_background() { capture_until "$2" "$1" background_fills; }

wine "$helper" prepare $red $green $blue >"$work/prepare.log" 2>&1 || fail "could not store the colour"

# --- Full screen --------------------------------------------------------------
xdotool mousemove 640 512
wine "$scr" /s >"$work/saver.log" 2>&1 &
saver=$!
pids+=("$saver")
if wait_for_background 30 "$work/full1.png"; then
  pass "the stored background colour fills the screen"
else
  fail "the saver never showed the background colour"
fi
# A second capture once the flakes have moved (up to 30 s on a busy machine);
# the check below says how far they moved.
capture_until_changed "$work/full1.png" "$work/full2.png" 500 30

# Every quarter of the screen shows the background: the window covers it all.
every_quarter "$work/full2.png" "$background" && pass "background in every quarter ($quarters)" ||
  fail "not full screen: $quarters"

whites=$(white_share "$work/full2.png")
at_least "$whites" 0.002 && pass "white flakes fall ($whites of the screen)" || fail "no flakes: $whites"

moved=$(changed_pixels "$work/full1.png" "$work/full2.png")
at_least "${moved:-0}" 500 && pass "the snowfall moves ($moved pixels changed)" || fail "a still picture: $moved"

# A second full-screen start while this one runs ends at once.
start=$(date +%s.%N)
wine "$scr" /s >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
if wait_exit "$second" 15; then
  wait "$second"
  code=$?
  [ "$code" = 0 ] && pass "a second saver ends at once ($(seconds_since "$start") s)" || fail "second saver: exit $code"
else
  fail "a second saver kept running"
fi
kill -0 "$saver" 2>/dev/null && pass "the first saver still runs" || fail "the first saver ended"

# Small mouse moves are filtered; a key press closes the saver.
for i in 1 2 3; do xdotool mousemove_relative -- 1 0; done
# A check that nothing happens: a fixed time for the saver to react.
sleep 0.2
kill -0 "$saver" 2>/dev/null && pass "small mouse moves do not close it" || fail "closed by a small move"
start=$(date +%s.%N)
xdotool key space
if wait_exit "$saver" 10; then
  wait "$saver"
  code=$?
  [ "$code" = 0 ] && pass "a key press closes it: exit after $(seconds_since "$start") s" || fail "exit code $code"
else
  fail "still running 10 s after the key press"
fi

wine "$helper" settings >"$work/settings.txt" 2>"$work/settings.log" || fail "no settings key after the run"
tr -d '\r' <"$work/settings.txt" >"$work/settings.clean"
# The run changed nothing, so it stored nothing: the key holds the colour
# stored before it and no more (settings_e2e.sh checks every starting state).
printf '000_100 dword %s\n000_101 dword %s\n000_102 dword %s\n' $red $green $blue >"$work/settings.expected"
if diff <(sort "$work/settings.clean") "$work/settings.expected" >/dev/null; then
  pass "the run left the settings as they were"
else
  fail "the run changed the settings: $(cat "$work/settings.clean")"
fi

# A real mouse movement, more than the filter swallows, closes it too.
wine "$scr" /s >"$work/mouse.log" 2>&1 &
saver=$!
pids+=("$saver")
wait_for_background 30 "$work/mouse.png" || fail "the second run never drew"
moves=0
while kill -0 "$saver" 2>/dev/null && [ "$moves" -lt 200 ]; do
  xdotool mousemove $((300 + (moves % 2) * 300)) 400
  moves=$((moves + 1))
done
if wait_exit "$saver" 10; then
  pass "mouse movement closes it (after $moves moves)"
else
  fail "still running after $moves mouse moves"
fi
at_least "$moves" 21 && pass "the first 20 moves were filtered" || fail "closed after only $moves moves"

# --- A standard user: the machine-wide key read-only --------------------------
# A DACL granting everyone read access only, as HKEY_LOCAL_MACHINE is for a
# user without administrator rights. A run that changes nothing must copy
# nothing to the user's key, or later machine-wide changes would never reach
# the user again.
user_values() {
  wine "$helper" settings hkcu 2>>"$work/settings.log" | tr -d '\r' | grep -c '^000_'
}
# Runs the saver until it shows the background colour $1, then ends it with a
# key press; $2 names the run in the messages.
run_until_key() {
  local colour=$1 what=$2 saved_background=$background
  background=$colour
  wine "$scr" /s >"$work/${what// /-}.log" 2>&1 &
  saver=$!
  pids+=("$saver")
  if wait_for_background 30 "$work/${what// /-}.png"; then
    pass "$what: the saver shows $colour"
  else
    fail "$what: the saver never showed $colour"
  fi
  xdotool key space
  wait_exit "$saver" 10 || fail "$what: still running 10 s after the key press"
  background=$saved_background
}
wine "$helper" prepare $red $green $blue >>"$work/prepare.log" 2>&1 || fail "could not store the colour again"
if wine "$helper" lock hklm >>"$work/prepare.log" 2>&1; then
  run_until_key "$background" "read-only machine key"
  n=$(user_values)
  [ "$n" = 0 ] && pass "a run that changed nothing copied nothing to the user's key" ||
    fail "$n values copied to the user's key: $(wine "$helper" settings hkcu 2>/dev/null | tr -d '\r')"
  # The administrator changes the colour to 60, 40, 20 hundredths (#996633):
  # the standard user's next run shows it.
  wine "$helper" unlock hklm >>"$work/prepare.log" 2>&1 &&
    wine "$helper" set hklm 000_100 60 >>"$work/prepare.log" 2>&1 &&
    wine "$helper" set hklm 000_102 20 >>"$work/prepare.log" 2>&1 &&
    wine "$helper" lock hklm >>"$work/prepare.log" 2>&1 || fail "could not change the machine-wide colour"
  run_until_key "#996633" "machine-wide change"
  n=$(user_values)
  [ "$n" = 0 ] && pass "the user's key is still empty" || fail "$n values in the user's key after the second run"
  wine "$helper" unlock hklm >>"$work/prepare.log" 2>&1
else
  fail "could not make the machine-wide key read-only"
fi

# --- Preview ------------------------------------------------------------------
# Wine 8 keeps the pixels of OpenGL child windows in an X window of its own
# that never reaches the screen, so the preview is checked from the parent's
# side (its child window) and by what it leaves in the registry.
wine "$helper" prepare $red $green $blue >>"$work/prepare.log" 2>&1 || fail "could not store the colour again"
stop_file="$work/stop"
if ! open_parent "$work/parent.txt" 40; then
  fail "the preview parent did not open"
else
  px=$parent_x py=$parent_y pw=$parent_width ph=$parent_height
  wine "$scr" /p "$parent_hwnd" >"$work/preview.log" 2>&1 &
  preview=$!
  pids+=("$preview")
  wait_for_line "$work/parent.txt" '^child' 30
  child=$(grep '^child' "$work/parent.txt" | tr -d '\r')
  [ "$child" = "child FrostelSaverWindow WS_CHILD 0 0 $pw $ph" ] &&
    pass "the preview is a child filling its parent ($child)" || fail "preview window: '${child}'"

  # Mouse moves over the preview, far and many, do not close it.
  for i in $(seq 1 30); do
    xdotool mousemove $((px + 10 + (i * 37) % (pw - 20))) $((py + 10 + (i * 23) % (ph - 20)))
  done
  xdotool key space
  # A check that nothing happens: a fixed time for the preview to react.
  sleep 0.3
  kill -0 "$preview" 2>/dev/null && pass "mouse moves and keys leave the preview running" || fail "the preview closed"

  # The preview ends with its parent window, and stores nothing it did not
  # change.
  : >"$stop_file"
  start=$(date +%s.%N)
  if wait_exit "$preview" 10; then
    pass "the preview ends with its parent ($(seconds_since "$start") s)"
  else
    fail "the preview outlived its parent"
  fi
  wine "$helper" settings 2>>"$work/settings.log" | tr -d '\r' >"$work/preview-settings.txt"
  if diff <(sort "$work/preview-settings.txt") "$work/settings.expected" >/dev/null; then
    pass "the preview left the settings as they were"
  else
    fail "preview settings: $(cat "$work/preview-settings.txt")"
  fi
fi

# --- A display mode the display cannot set ---------------------------------------
# The test display lists no 800x600 mode at 32 bits and 60 Hz. The error box,
# then the warning, each stays until a key confirms it; then the saver runs
# in the current mode over the whole screen and closes on input as usual.
title="Frostel Screen Saver v1.0"
refused="800x600x32 60Hz"
{ wine "$helper" prepare $red $green $blue && wine "$helper" mode "$refused"; } >>"$work/prepare.log" 2>&1 ||
  fail "could not store the mode"
xdotool mousemove 640 512
wine "$scr" /s >"$work/refused.log" 2>&1 &
saver=$!
pids+=("$saver")
if box=$(wait_for_window "Resolution Switching Error" 30); then
  pass "the refused mode is reported"
  focus_window "$box" "Resolution Switching Error" || fail "the error box never took the keyboard focus"
  xdotool key Return
  if warning=$(wait_for_window "$title" 30); then
    # Before, the warning took itself away at once and the saver ended
    # (exit 1) without a key. A check that nothing happens: a fixed time.
    sleep 2
    if [ -n "$(visible_window "$title")" ] && kill -0 "$saver" 2>/dev/null; then
      pass "the warning stays until it is confirmed"
    else
      fail "the warning went away by itself"
    fi
    focus_window "$warning" "$title" || fail "the warning never took the keyboard focus"
    xdotool key Return
    if wait_for_background 30 "$work/refused.png"; then
      pass "after the warning the saver draws"
      every_quarter "$work/refused.png" "$background" && pass "in the current mode, full screen ($quarters)" ||
        fail "not full screen after the warning: $quarters"
    else
      fail "the saver never drew after the warning"
    fi
    # A check that nothing happens: a fixed time.
    sleep 0.5
    kill -0 "$saver" 2>/dev/null && pass "it keeps running" || fail "it ended by itself"
    xdotool key space
    if wait_exit "$saver" 10; then
      wait "$saver"
      code=$?
      [ "$code" = 0 ] && pass "a key closes it (exit 0)" || fail "exit code $code after the key"
    else
      fail "still running 10 s after the key press"
    fi
  else
    fail "no warning after the error box"
  fi
  wine "$helper" settings 2>>"$work/settings.log" | tr -d '\r' >"$work/refused-settings.txt"
  grep -qxF "000_004 sz $refused|$((${#refused} + 1))" "$work/refused-settings.txt" &&
    pass "the chosen mode is kept" || fail "mode after the run: $(grep 000_004 "$work/refused-settings.txt")"
else
  fail "no error box for the refused mode"
fi
kill "$saver" 2>/dev/null

finish "all end-to-end checks passed"
