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

# The X window of the dialog once it shows (empty after 60 s: the first Wine
# start after another test ended the Wine server can be that slow on a
# loaded machine).
find_dialog() { wait_for_window "$title" 60; }
# A dialog's window can outlive its ended program for a moment: each later
# start waits until it has gone, so that find_dialog cannot take the old one.
no_old_dialog() { wait_no_window "$title" 30 || fail "a dialog stays after its program ended"; }

# Ends a start that showed no dialog in time, so that a dialog it shows
# late is not taken for the window a later check waits for.
no_dialog() {
  fail "$1"
  kill "$2" 2>/dev/null
  wait_no_window "$title" 30 || fail "a late dialog stays after its start was ended"
}

# The dialog takes the activation (when it opens, or back from a warning or
# the colour chooser just closed) only a moment later: e2e_common.sh.
focus_dialog() { focus_window "$dialog" "$title"; }

# "width height x y" of the swatch's colour on the screen: the fill inside
# the control's frame.
swatch_box() {
  convert "$1" -fuzz 1% -fill black +opaque "$swatch" -trim -format "%w %h %[fx:page.x] %[fx:page.y]" info:
}
# True when image $1 shows the swatch whole (the dialog is drawn): 75 x 28
# dialog units, its frame covering 2 pixels of the fill on each side.
swatch_shown() {
  local w h rest
  read -r w h rest < <(swatch_box "$1" 2>/dev/null)
  [ -n "${w:-}" ] && at_least "$w" 60 && at_least "$h" 20
}

# Waits until the dialog's focused control reads $1 ("Class: text", a list's
# text its chosen entry, " (open)" while it is dropped down): the key or
# click before it has been taken.
focused() {
  wine "$helper" focus "$title" "$1" 30 2>/dev/null | tr -d '\r' >"$work/focus.txt" ||
    fail "the focus never came to '$1' (it is on '$(cat "$work/focus.txt")')"
}

# Opens the speed list with the mouse and picks its last entry ("Insane")
# with the keyboard, from the screen $1 that shows the dialog: a click at
# the list, 51 dialog units below the swatch's top, then End and Enter, each
# once the one before has been taken. Leaves the screen with the list open
# in $2 and after the choice in $3, each once it has finished drawing. $4:
# the speed the list shows before.
choose_last_speed() {
  local screen=$1 open=$2 chosen=$3 speed=$4 sw sh sx sy unit_y list_y
  read -r sw sh sx sy < <(swatch_box "$screen")
  unit_y=$(awk -v h="$sh" 'BEGIN { printf "%.4f", (h + 4) / 28 }')
  list_y=$(awk -v t="$((sy - 2))" -v u="$unit_y" 'BEGIN { printf "%d", t + 56 * u }')
  xdotool mousemove $((sx - 2 + sw / 2)) "$list_y" click 1
  focused "ComboBox: $speed (open)"
  capture_until_still "$open" 30
  xdotool key End
  focused "ComboBox: Insane (open)"
  xdotool key Return
  focused "ComboBox: Insane"
  capture_until_still "$chosen" 30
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
  no_dialog "no dialog with no switch" "$noswitch"
fi

# --- /c: the dialog opens with the settings; a list is changed; OK keeps it ----
no_old_dialog
wine "$scr" /c >"$work/configure.log" 2>&1 &
configure=$!
pids+=("$configure")
if dialog=$(find_dialog); then
  pass "/c opens the configuration dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  capture_until "$work/screen.png" 30 swatch_shown && capture_until_still "$work/screen.png" 30
  convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
  read -r sw sh sx sy < <(swatch_box "$work/screen.png")
  if swatch_shown "$work/screen.png"; then
    pass "the swatch shows the default colour (${sw}x${sh} at $sx,$sy)"
    # The last speed, then Enter accepts the dialog (OK).
    choose_last_speed "$work/screen.png" "$work/list.png" "$work/chosen.png" Normal
    convert "$work/list.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${screenshot%.png}-list.png"
    convert "$work/chosen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${screenshot%.png}-chosen.png"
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
  no_dialog "no dialog with /c" "$configure"
fi

# --- OK that would not stick: the warning, and the dialog stays open ------------
# The user's key holds speed 0 and is read-only (a DACL granting everyone read
# access only): whatever OK writes machine-wide, the next start would read the
# user's 0. OK must say so, first with the machine-wide key writable, then
# with it read-only too.
windows_titled() { xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | wc -l; }
two_titled() { [ "$(windows_titled)" -ge 2 ]; }
one_titled() { [ "$(windows_titled)" -le 1 ]; }
wine "$helper" prepare 80 90 100 >>"$work/prepare.log" 2>&1 &&
  wine "$helper" set hkcu 000_103 0 >>"$work/prepare.log" 2>&1 &&
  wine "$helper" lock hkcu >>"$work/prepare.log" 2>&1 || fail "could not prepare a read-only user key"
no_old_dialog
wine "$scr" /c >"$work/locked.log" 2>&1 &
locked=$!
pids+=("$locked")
if dialog=$(find_dialog); then
  # The speed list "Insane" as above: a choice that differs from the user's 0.
  if capture_until "$work/locked.png" 30 swatch_shown; then
    choose_last_speed "$work/locked.png" "$work/locked-list.png" "$work/locked-chosen.png" "Very Slow"
  else
    fail "no swatch in the dialog over a read-only user key"
  fi
  for machine in writable read-only; do
    if [ "$machine" = read-only ]; then
      wine "$helper" lock hklm >>"$work/prepare.log" 2>&1 || fail "could not make the machine-wide key read-only"
      focus_dialog || fail "the dialog never took the focus back from the warning"
    fi
    xdotool key Return
    wait_until 30 two_titled && pass "machine-wide key $machine: OK shows the warning" ||
      fail "machine-wide key $machine: no warning after OK"
    kill -0 "$locked" 2>/dev/null && pass "machine-wide key $machine: the dialog stays open" ||
      fail "machine-wide key $machine: the dialog closed"
    # Enter confirms the warning; the dialog is there again.
    xdotool key Return
    wait_until 30 one_titled || fail "machine-wide key $machine: the warning stayed after Enter"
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
  no_dialog "no dialog with /c over a read-only user key" "$locked"
fi
wine "$helper" unlock hklm >>"$work/prepare.log" 2>&1
wine "$helper" unlock hkcu >>"$work/prepare.log" 2>&1

# --- The keyboard alone: mnemonics, Tab to the swatch, Space and Enter open the chooser ---
# The colour chooser of the system, found by its caption.
wait_chooser() { wait_for_window 'Colou?r' 30 >/dev/null; }
wait_no_chooser() { wait_no_window 'Colou?r' 30; }
# After the chooser closes, the dialog takes the activation back a moment
# later, and keys sent before that are lost: a click on its caption makes it
# the active window again (the focus goes back to the control that had it),
# and the keys wait until it has the focus.
activate_dialog() { focus_dialog || fail "the dialog never took the keyboard focus"; }
wine "$helper" prepare 80 90 100 >>"$work/prepare.log" 2>&1 || fail "could not prepare the settings key"
no_old_dialog
wine "$scr" /c >"$work/keyboard.log" 2>&1 &
keyboard=$!
pids+=("$keyboard")
if dialog=$(find_dialog); then
  activate_dialog
  # Alt+B: the big blue flakes list; Home picks its first entry ("None").
  xdotool key alt+b
  focused "ComboBox: Normal"
  xdotool key Home
  focused "ComboBox: None"
  # Tab: the swatch (a static control) comes next; Space opens the chooser.
  xdotool key Tab
  focused "Static: "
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
  focused "ComboBox: Normal"
  xdotool key alt+g
  focused "Static: "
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
  focused "ComboBox: Normal"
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
  no_dialog "no dialog with /c for the keyboard" "$keyboard"
fi

finish "all configuration dialog checks passed"
