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

# Without a window manager keys go to the window under the pointer, and the
# dialog takes the activation (when it opens, or back from a warning or the
# colour chooser just closed) only a moment later, longer on a busy machine;
# keys sent before that are lost. So a click on its caption, then a wait
# until Windows has made it the foreground window with a focused control.
focus_dialog() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + 60)) $((Y + 8)) click 1
  wine "$helper" foreground "$title" 15 >/dev/null 2>&1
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
  # A click on the caption makes it the active window, then Escape.
  focus_dialog || fail "the dialog never took the keyboard focus"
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

# --- OK that would not stick: the warning, and the dialog stays open ------------
# The user's key holds speed 0 and is read-only (a DACL granting everyone read
# access only): whatever OK writes machine-wide, the next start would read the
# user's 0. OK must say so, first with the machine-wide key writable, then
# with it read-only too.
windows_titled() { xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | wc -l; }
wine "$helper" prepare 80 90 100 >>"$work/prepare.log" 2>&1 &&
  wine "$helper" set hkcu 000_103 0 >>"$work/prepare.log" 2>&1 &&
  wine "$helper" lock hkcu >>"$work/prepare.log" 2>&1 || fail "could not prepare a read-only user key"
wine "$scr" /c >"$work/locked.log" 2>&1 &
locked=$!
pids+=("$locked")
if dialog=$(find_dialog); then
  sleep 0.5
  # The speed list "Insane" as above: a choice that differs from the user's 0.
  capture "$work/locked.png"
  read -r sw sh sx sy < <(swatch_box "$work/locked.png")
  if [ -n "${sy:-}" ]; then
    unit_y=$(awk -v h="$sh" 'BEGIN { printf "%.4f", (h + 4) / 28 }')
    xdotool mousemove $((sx - 2 + sw / 2)) "$(awk -v t="$((sy - 2))" -v u="$unit_y" 'BEGIN { printf "%d", t + 56 * u }')" click 1
    sleep 0.4
    xdotool key End
    sleep 0.2
    xdotool key Return
    sleep 0.3
  else
    fail "no swatch in the dialog over a read-only user key"
  fi
  for machine in writable read-only; do
    if [ "$machine" = read-only ]; then
      wine "$helper" lock hklm >>"$work/prepare.log" 2>&1 || fail "could not make the machine-wide key read-only"
      focus_dialog || fail "the dialog never took the focus back from the warning"
    fi
    xdotool key Return
    shown=0
    for i in $(seq 1 50); do
      [ "$(windows_titled)" -ge 2 ] && shown=1 && break
      sleep 0.1
    done
    [ "$shown" = 1 ] && pass "machine-wide key $machine: OK shows the warning" ||
      fail "machine-wide key $machine: no warning after OK"
    kill -0 "$locked" 2>/dev/null && pass "machine-wide key $machine: the dialog stays open" ||
      fail "machine-wide key $machine: the dialog closed"
    # Enter confirms the warning; the dialog is there again.
    xdotool key Return
    for i in $(seq 1 50); do
      [ "$(windows_titled)" -le 1 ] && break
      sleep 0.1
    done
  done
  # The focus back from the last warning, so that Escape reaches the dialog.
  focus_dialog || fail "the dialog never took the focus back from the warning"
  xdotool key Escape
  if wait_exit "$locked" 10; then
    pass "Escape closes the dialog after the warnings"
  else
    fail "still open 10 s after Escape"
  fi
  grep -qxF "000_103 dword 0" <<<"$(wine "$helper" settings hkcu 2>/dev/null | tr -d '\r')" &&
    pass "the user's key still holds its own speed" || fail "the user's key changed"
else
  fail "no dialog with /c over a read-only user key"
fi
wine "$helper" unlock hklm >>"$work/prepare.log" 2>&1
wine "$helper" unlock hkcu >>"$work/prepare.log" 2>&1

# --- The keyboard alone: mnemonics, Tab to the swatch, Space and Enter open the chooser ---
# The colour chooser of the system, found by its caption.
chooser_window() { xdotool search --onlyvisible --name '^Colou?r$' 2>/dev/null | head -n1; }
wait_chooser() {
  local i
  for i in $(seq 1 100); do
    [ -n "$(chooser_window)" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_no_chooser() {
  local i
  for i in $(seq 1 100); do
    [ -z "$(chooser_window)" ] && return 0
    sleep 0.1
  done
  return 1
}
# After the chooser closes, the dialog takes the activation back a moment
# later, and keys sent before that are lost: a click on its caption makes it
# the active window again (the focus goes back to the control that had it),
# and the keys wait until it has the focus.
activate_dialog() { focus_dialog || fail "the dialog never took the keyboard focus"; }
wine "$helper" prepare 80 90 100 >>"$work/prepare.log" 2>&1 || fail "could not prepare the settings key"
wine "$scr" /c >"$work/keyboard.log" 2>&1 &
keyboard=$!
pids+=("$keyboard")
if dialog=$(find_dialog); then
  activate_dialog
  # Alt+B: the big blue flakes list; Home picks its first entry ("None").
  xdotool key alt+b
  sleep 0.3
  xdotool key Home
  sleep 0.3
  # Tab: the swatch comes next; Space opens the chooser.
  xdotool key Tab
  sleep 0.3
  xdotool key space
  if wait_chooser; then
    pass "Tab from the last list reaches the swatch, and Space opens the colour chooser"
    xdotool key Escape
    wait_no_chooser || fail "the chooser did not close on Escape"
  else
    fail "Space after Tab to the swatch opened no colour chooser"
  fi
  # Alt+S to the speed list, then Alt+G: the swatch's label. Enter then opens
  # the chooser (on the list, or as the dialog's key, it would be OK).
  activate_dialog
  xdotool key alt+s
  sleep 0.3
  xdotool key alt+g
  sleep 0.3
  xdotool key Return
  if wait_chooser; then
    pass "Alt+S, then Alt+G moves to the swatch, and Enter opens the colour chooser"
    xdotool key Escape
    wait_no_chooser || fail "the chooser did not close on Escape"
  else
    fail "Enter on the swatch opened no colour chooser"
  fi
  kill -0 "$keyboard" 2>/dev/null && pass "Enter on the swatch leaves the dialog open" ||
    fail "Enter on the swatch closed the dialog"
  # Alt+S: the speed list; Enter there is OK.
  activate_dialog
  xdotool key alt+s
  sleep 0.3
  xdotool key Return
  if wait_exit "$keyboard" 10; then
    wait "$keyboard"
    code=$?
    [ "$code" = 0 ] && pass "Enter on a list is OK (exit 0)" || fail "exit code $code after OK"
  else
    fail "still open 10 s after Enter on the speed list"
    kill "$keyboard" 2>/dev/null
  fi
  after=$(settings)
  for expect in "000_104 dword 0" "000_105 dword 3" "000_103 dword 2" "000_100 dword 80"; do
    grep -qxF "$expect" <<<"$after" && pass "stored from the keyboard: $expect" || fail "not stored: $expect"
  done
else
  fail "no dialog with /c for the keyboard"
fi

finish "all configuration dialog checks passed"
