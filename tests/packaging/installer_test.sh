#!/usr/bin/env bash
# FrostelSetup.exe and its uninstaller as an administrator and a user run
# them, under Wine on the test run's display, each case in a fresh prefix of
# its own (a copy of one made for the run):
#   all users: Frostel.scr in System32, the entry under HKLM, /MAKECURRENT,
#     the version resources, the installed saver full screen; the uninstaller
#     removes the file and the entry, makes the previous saver current again
#     and keeps the settings unless /REMOVESETTINGS;
#   the current user, with the machine-wide keys refused: an all-users
#     install fails and leaves nothing; /CURRENTUSER installs into the
#     user's programs folder; the uninstaller removes the folder it made and
#     puts ScreenSaveActive back (absent stays absent);
#   Frostel in use (/s, /c, a preview): a silent install waits and exits 2,
#     the pages name Frostel and offer Retry; the existing install stays as
#     it was; a silent uninstall keeps it too;
#   unwritable Program Files or System32 (read-only mounts): the install
#     fails and leaves nothing, or the existing install as it was;
#   both kinds side by side, in either order of uninstalling: the original
#     saver is current again; a per-user uninstaller run again or without its
#     entry leaves the all-users install alone;
#   bad options: refused (exit 2, a message on the pages), nothing installed;
#     /D= for a per-user install;
#   the pages: Only for me, the "make current" box following the user's
#     choice, the progress page kept, our own Finish pages;
#   versions: an upgrade named on the first page, a downgrade refused (exit
#     3) unless /DOWNGRADE; an immutable Frostel.scr or uninstall.exe
#     (chattr +i) fails the upgrade and keeps the older install; what a
#     per-user /REMOVESETTINGS removes;
#   a full volume (a small tmpfs as C:\Tools, root only): fresh, a write
#     that fails after the space check, an upgrade; nothing is left;
#   installers killed (kill -9) as each file appears, fresh and upgrading,
#     then installed or uninstalled again: nothing left, the entry complete
#     or absent.
#   installer_test.sh SETUP_EXE FROSTEL_SCR RESOURCE_PROBE REGISTRY_LOCK WINDOW_TEXT E2E_HELPER VERSION SCRATCH_DIR
set -uo pipefail
setup=$1
scr=$2
probe=$3
locker=$4
window_text=$5
helper=$6
version=$7
scratch=$8
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wait.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "no display: run through scripts/test.sh" >&2
  exit 77
fi
if [ ! -f "$setup" ]; then
  echo "FAIL: no installer at $setup (are makensis and python3 installed? scripts/setup.sh release)"
  exit 1
fi

rm -rf "$scratch"
mkdir -p "$scratch"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
background_pids=()
background_mounts=()
cleanup() {
  local pid mount
  for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  for mount in "${background_mounts[@]}"; do umount "$mount" 2>/dev/null; done
  [ -n "${WINEPREFIX:-}" ] && chattr -R -i "$WINEPREFIX/drive_c/windows/system32/Frostel.scr" \
    "$WINEPREFIX/drive_c/Program Files/Frostel" 2>/dev/null
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
expect() { # what expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}

# Registry values through Wine's own reg.exe. Wine now and then fails to
# start reg.exe itself ("ShellExecuteEx failed") while another program of
# the prefix ends; that start is tried again, the query's answer never.
reg_query() {
  local out status try
  for try in 1 2 3; do
    out=$(wine reg query "$@" 2>/dev/null)
    status=$?
    out=${out//$'\r'/}
    grep -q 'ShellExecuteEx failed' <<<"$out" || break
    sleep 0.5
  done
  printf '%s\n' "$out"
  return "$status"
}
reg_value() { # key name
  reg_query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | head -n1
}
# Expects registry value $4 of key $3 to read $2, reading it again for up to
# 30 s while it does not: on a busy machine a read right after a program of
# the prefix ends has come back empty.
reg_reads() { # expected key name; what it read in $got
  got=$(reg_value "$2" "$3")
  [ "$got" = "$1" ]
}
expect_reg() { # what expected key name
  local got
  wait_poll=0.5 wait_until 30 reg_reads "$2" "$3" "$4"
  expect "$1" "$2" "$got"
}
reg_has_key() { reg_query "$1" >/dev/null; }
reg_has_value() { reg_query "$1" /v "$2" >/dev/null; }
desktop='HKCU\Control Panel\Desktop'
machine_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel'
user_entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel'
settings_key='HKLM\Software\Quarlen\Frostel'
user_settings_key='HKCU\Software\Quarlen\Frostel'
previous='C:\Savers\Previous.scr'
all_scr='C:\windows\system32\Frostel.scr'
all_uninstaller='C:\Program Files\Frostel\uninstall.exe'

start=$(date +%s)
template=$scratch/template
export WINEPREFIX=$template
wineboot -i >/dev/null 2>&1
wineserver -w
# Frostel.scr's full-screen window left to Wine (no window manager on Xvfb).
wine reg import "$(winepath -w "$here/../shell/wine_windows.reg")" >/dev/null 2>&1
localappdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
wineserver -w
echo "fresh prefix in $(($(date +%s) - start)) s"
user_dir="$localappdata\\Programs\\Frostel"
user_scr="$user_dir\\Frostel.scr"
user_uninstaller="$user_dir\\uninstall.exe"

# A copy of the fresh prefix for the case $1; the previous saver is current
# ($2 "noactive": without a ScreenSaveActive value).
# A case's prefix (about 700 MB) is removed when the next case begins if
# the case failed nothing; a failed case's stays for a look.
case_failures=0
drop_passed_prefix() {
  [ -n "${WINEPREFIX:-}" ] && [ "$WINEPREFIX" != "$template" ] && [ "$failures" -eq "$case_failures" ] &&
    rm -rf "$WINEPREFIX"
  case_failures=$failures
}
fresh_prefix() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  drop_passed_prefix
  echo "--- $1"
  export WINEPREFIX=$scratch/$1
  rm -rf "$WINEPREFIX"
  cp -a "$template" "$WINEPREFIX"
  drive_c=$WINEPREFIX/drive_c
  system32=$drive_c/windows/system32
  wine reg add "$desktop" /v SCRNSAVE.EXE /d "$previous" /f >/dev/null
  if [ "${2:-}" = noactive ]; then
    wine reg delete "$desktop" /v ScreenSaveActive /f >/dev/null 2>&1
  else
    wine reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null
  fi
}
unix() { winepath -u "$1" 2>/dev/null; }

# The user's local application data folder, relative to drive_c.
local_rel=$(sed 's|^[A-Za-z]:\\||; s|\\|/|g' <<<"$localappdata")
user_programs() { echo "$drive_c/$local_rel/Programs"; }

# The installed files (with any left-overs beside them) and both entries.
snapshot() {
  {
    (cd "$drive_c" && {
      find "Program Files/Frostel" "$local_rel/Programs" Tools 2>/dev/null
      find windows/system32 -maxdepth 1 -iname 'frostel*'
    } | LC_ALL=C sort | while read -r f; do if [ -f "$f" ]; then sha256sum "$f"; else echo "$f/"; fi; done)
    reg_query "$machine_entry"
    reg_query "$user_entry"
    echo "current: $(reg_value "$desktop" SCRNSAVE.EXE)"
  } >"$1"
}
same_snapshot() { # what before
  snapshot "$2.after"
  if diff -u "$2" "$2.after" >"$2.diff"; then pass "$1"; else
    cat "$2.diff"
    fail "$1"
  fi
}

window_there() { wine "$window_text" "$1" >/dev/null 2>&1; }
# Waits up to 30 s for a visible window named $1.
wait_window() { wait_poll=0.2 wait_until 30 window_there "$1"; }
window_reads() { # title text file
  wine "$window_text" "$1" 2>/dev/null | tr -d '\r' >"$3"
  grep -qF "$2" "$3"
}
# Waits up to 30 s for the window named $1 to show text holding $2; its
# text is left in file $3.
wait_window_text() { wait_poll=0.5 wait_until 30 window_reads "$@"; }
# Sends keys to the newest visible window whose title starts with $1 (the
# keyboard focus is not given to new windows without a window manager).
send_to() {
  local title=$1 window
  shift
  # A moment for a page just shown to take keys: nothing tells when, so a
  # fixed time.
  sleep 0.5
  window=$(xdotool search --onlyvisible --name "^$title" 2>/dev/null | tail -n1)
  [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null
  xdotool key "$@"
}
send_keys() { send_to "Frostel Setup" "$@"; }
# Waits up to 20 s for the program started as $1 to end; one that is left
# waiting (on a message box) fails the check and its prefix is stopped.
finish_gui() {
  wait_exit "$1" 30
  if kill -0 "$1" 2>/dev/null; then
    fail "$2 did not finish"
    xwd -root -silent | convert xwd:- "$scratch/$3.png" 2>/dev/null
    wineserver -k
  fi
  wait "$1" 2>/dev/null
  gui_status=$?
}
# The processes of this prefix whose command line matches $1.
prefix_pids() {
  local pid
  for pid in $(pgrep -f "$1" 2>/dev/null); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}
# The uninstaller runs on from a copy of itself (~nsuN.tmp\Un.exe): waits up
# to 30 s for that copy to end.
uninstaller_gone() { [ -z "$(prefix_pids 'nsu[^ ]*\.tmp.Un\.exe')" ]; }
wait_uninstaller() { wait_poll=0.2 wait_until 30 uninstaller_gone || fail "the uninstaller did not finish"; }
frostel_running() { [ -n "$(prefix_pids 'system32.Frostel\.scr')" ]; }
frostel_gone() { ! frostel_running; }
uninstall() { # uninstaller options...
  local program=$1
  shift
  wine "$program" "$@"
  wait_uninstaller
}

# --- All users -------------------------------------------------------------------
fresh_prefix all-users
wine "$setup" /S /MAKECURRENT
expect "all-users install exits 0" 0 $?
cmp -s "$scr" "$system32/Frostel.scr" && pass "Frostel.scr is in System32" || fail "System32 has no copy of Frostel.scr"
expect "entry: name" "Frostel Screen Saver (all users)" "$(reg_value "$machine_entry" DisplayName)"
expect "entry: version" "$version" "$(reg_value "$machine_entry" DisplayVersion)"
expect "entry: publisher" "Quarlen" "$(reg_value "$machine_entry" Publisher)"
uninstaller=$(reg_value "$machine_entry" UninstallString | tr -d '"')
expect "entry: uninstaller" "$all_uninstaller" "$uninstaller"
expect "entry: quiet uninstall" "\"$uninstaller\" /S" "$(reg_value "$machine_entry" QuietUninstallString)"
[ -f "$(unix "$uninstaller")" ] && pass "the uninstaller is there" || fail "no file $uninstaller"
[ -z "$(find "$system32" "$drive_c/Program Files/Frostel" -maxdepth 1 -name '*.new' -o -maxdepth 1 -name '*.old')" ] &&
  pass "no .new or .old files are left" || fail "files beside the installed ones are left"
reg_has_key "$user_entry" && fail "an all-users install wrote a per-user entry"
expect_reg "current screen saver" "$all_scr" "$desktop" SCRNSAVE.EXE
expect_reg "screen saver active" 1 "$desktop" ScreenSaveActive

# The files as Windows reads them: version resources and icon sizes.
bash "$here/scr_resources_test.sh" "$system32/Frostel.scr" "$probe" "$version" >"$scratch/resources.log" 2>&1 &&
  pass "the installed Frostel.scr has the version resource and every icon size" ||
  { cat "$scratch/resources.log"; fail "the installed Frostel.scr's resources"; }
# Tried again while Wine fails to start the probe (an empty answer).
probe_value() {
  local try value
  for try in 1 2 3; do
    value=$(wine "$probe" "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^$2=//p" | head -n1)
    [ -n "$value" ] && break
    sleep 0.5
  done
  printf '%s\n' "$value"
}
expect "the installer's description" "Frostel Screen Saver Setup" "$(probe_value "$(winepath -w "$setup")" FileDescription)"
expect "the uninstaller's description" "Frostel Screen Saver Uninstaller" "$(probe_value "$uninstaller" FileDescription)"
expect "the uninstaller's file name" "uninstall.exe" "$(probe_value "$uninstaller" OriginalFilename)"
expect "the uninstaller's version" "$version" "$(probe_value "$uninstaller" FileVersion)"
expect "the uninstaller's copyright" "Copyright 2026 Quarlen" "$(probe_value "$uninstaller" LegalCopyright)"

# Settings as an earlier OK in the configuration dialog left them.
wine reg add "$settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null 2>&1 || fail "could not store a speed"

# The installed saver full screen: the default background fills the screen.
xdotool mousemove 640 512 2>/dev/null
wine "$all_scr" /s >"$scratch/saver.log" 2>&1 &
saver_pid=$!
background_shown() {
  share=$(convert "$1" -fuzz 3% -fill white -opaque '#cce5ff' -fill black +opaque white -format '%[fx:mean]' info: 2>/dev/null)
  awk -v s="${share:-0}" 'BEGIN { exit !(s >= 0.5) }'
}
shown=0
wait_poll=0.3 capture_until "$scratch/saver.png" 60 background_shown && shown=1
[ $shown -eq 1 ] && pass "the installed saver fills the screen (background share $share)" ||
  fail "the installed saver never showed its background (last share ${share:-none}; $scratch/saver.png)"
xdotool key space 2>/dev/null
wait_exit "$saver_pid" 10
kill "$saver_pid" 2>/dev/null
wait "$saver_pid" 2>/dev/null
wineserver -w
# The run changed no setting, so it left them as they were.
expect "the run leaves the stored settings" 0x3 "$(reg_value "$settings_key" 000_103)"

uninstall "$uninstaller" /S
[ ! -e "$system32/Frostel.scr" ] && pass "Frostel.scr is removed" || fail "Frostel.scr is left in System32"
[ ! -e "$drive_c/Program Files/Frostel" ] && pass "its folder is removed" || fail "C:\\Program Files\\Frostel is left"
reg_has_key "$machine_entry" && fail "the uninstall entry is left" || pass "the uninstall entry is removed"
expect_reg "previous screen saver restored" "$previous" "$desktop" SCRNSAVE.EXE
expect_reg "previous active flag restored" 0 "$desktop" ScreenSaveActive
[ -n "$(reg_value "$settings_key" 000_103)" ] && pass "a silent uninstall keeps the settings" ||
  fail "the settings were removed"

# /REMOVESETTINGS of an all-users install: the machine's and the user's.
wine "$setup" /S
wine reg add "$user_settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
uninstall "$all_uninstaller" /S /REMOVESETTINGS
if reg_has_key "$settings_key" || reg_has_key "$user_settings_key"; then
  fail "/REMOVESETTINGS left settings of an all-users install"
else
  pass "/REMOVESETTINGS removes the machine's and the user's settings"
fi
expect_reg "a saver never made current stays as it was" "$previous" "$desktop" SCRNSAVE.EXE

# --- Current user, the machine-wide keys refused ------------------------------
# Wine keeps a key's access list only while its wineserver runs (the saved
# registry has none), so the keys are locked again before each step, and
# found still locked after it, while the server has not stopped in between.
fresh_prefix current-user noactive
wine reg add "$machine_entry" /f >/dev/null
wine reg add "$settings_key" /v 000_103 /t REG_DWORD /d 2 /f >/dev/null
locked_keys=("$machine_entry" "$settings_key" 'HKLM\Software\Quarlen')
lock_machine() {
  wine "$locker" lock "${locked_keys[@]}" || fail "could not lock the keys"
  if wine "$locker" probe "${locked_keys[@]}" >/dev/null 2>&1; then
    fail "the locked keys can still be written"
  fi
}
still_locked() {
  if wine "$locker" probe "${locked_keys[@]}" >/dev/null 2>&1; then
    fail "$1: the machine-wide keys were writable by then"
  fi
}
machine_files() { (cd "$drive_c" && find windows/system32 "Program Files" -maxdepth 2 | sort); }
machine_files >"$scratch/machine-before"

lock_machine
wine "$setup" /S
status=$?
still_locked "all-users install"
expect "an all-users install without the rights exits 2" 2 $status
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && [ ! -e "$system32/Frostel.scr" ] &&
  [ ! -e "$drive_c/Program Files/Frostel" ] && pass "and leaves nothing behind" ||
  fail "a failed all-users install left files or values"

[ ! -e "$(user_programs)" ] && pass "the fresh prefix has no Programs folder" || fail "the prefix has a Programs folder"
lock_machine
wine "$setup" /S /CURRENTUSER
expect "per-user install exits 0" 0 $?
still_locked "per-user install"
cmp -s "$scr" "$(unix "$user_scr")" && pass "Frostel.scr is in the user's programs folder" ||
  fail "no Frostel.scr at $user_dir"
expect "per-user entry: name" "Frostel Screen Saver (current user)" "$(reg_value "$user_entry" DisplayName)"
expect "per-user entry: uninstaller" "$user_uninstaller" "$(reg_value "$user_entry" UninstallString | tr -d '"')"
expect_reg "per-user install is the current screen saver" "$user_scr" "$desktop" SCRNSAVE.EXE
machine_files >"$scratch/machine-after"
diff -u "$scratch/machine-before" "$scratch/machine-after" >/dev/null &&
  pass "nothing in System32 or Program Files changed" || fail "the per-user install changed machine-wide folders"
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && pass "no machine-wide entry" || fail "a machine-wide entry"

wine reg add "$user_settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
lock_machine
uninstall "$user_uninstaller" /S /REMOVESETTINGS
still_locked "per-user uninstall"
[ ! -e "$(unix "$user_scr")" ] && [ ! -e "$(unix "$user_dir")" ] && pass "the per-user files are removed" ||
  fail "files are left in $user_dir"
[ ! -e "$(user_programs)" ] && pass "the Programs folder it made is removed" || fail "the Programs folder is left"
reg_has_key "$user_entry" && fail "the per-user entry is left" || pass "the per-user entry is removed"
expect_reg "previous screen saver restored again" "$previous" "$desktop" SCRNSAVE.EXE
reg_has_value "$desktop" ScreenSaveActive && fail "ScreenSaveActive was absent and is there now" ||
  pass "an absent ScreenSaveActive is absent again"
reg_has_key "$user_settings_key" && fail "/REMOVESETTINGS left the user's settings" ||
  pass "/REMOVESETTINGS removes the user's settings"
[ -n "$(reg_value "$settings_key" 000_103)" ] && pass "the machine's settings are untouched" ||
  fail "the machine's settings are gone"

# A Programs folder that was there stays.
mkdir -p "$(user_programs)/Other"
wine "$setup" /S /CURRENTUSER
uninstall "$user_uninstaller" /S
[ -d "$(user_programs)/Other" ] && [ ! -e "$(unix "$user_dir")" ] && pass "a Programs folder it did not make stays" ||
  fail "the uninstaller removed a Programs folder it did not make, or left its own"
wine "$locker" unlock "${locked_keys[@]}"

# --- Frostel in use -----------------------------------------------------------------
# Starts Frostel.scr from System32 as $1 (s, c or p) and waits until Wine has
# it running and its window shows.
saver_window_shown() { xdotool search --onlyvisible --classname frostel.scr >/dev/null 2>&1; }
start_frostel() {
  local hwnd rest
  case $1 in
    s) wine "$all_scr" /s >/dev/null 2>&1 & ;;
    c) wine "$all_scr" /c >/dev/null 2>&1 & ;;
    p)
      wine "$helper" parent 'C:\no-such-stop-file' 120 >"$scratch/parent.txt" 2>/dev/null &
      background_pids+=($!)
      wait_for_file "$scratch/parent.txt" 30
      read -r hwnd rest < <(head -n1 "$scratch/parent.txt" | tr -d '\r')
      wine "$all_scr" /p "$hwnd" >/dev/null 2>&1 &
      ;;
  esac
  frostel_pid=$!
  background_pids+=("$frostel_pid")
  wait_for "Frostel.scr /$1 to run" 30 frostel_running || fail "Frostel.scr /$1 did not start"
  case $1 in
    s) wait_for "the saver's window" 30 saver_window_shown ;;
    c) wait_for "the settings dialog" 30 wait_window_id 'Frostel Screen Saver v1\.0' >/dev/null ;;
    p) wait_for "the preview's window in its parent" 30 wait_line_in "$scratch/parent.txt" '^child' ;;
  esac || fail "Frostel.scr /$1 showed no window"
}
stop_frostel() {
  kill "$frostel_pid" 2>/dev/null
  wineserver -k
  wait "$frostel_pid" 2>/dev/null
}

for mode in s c p; do
  fresh_prefix "in-use-$mode"
  wine "$setup" /S /MAKECURRENT
  snapshot "$scratch/in-use-$mode.before"
  start_frostel $mode
  started=$(date +%s)
  wine "$setup" /S /MAKECURRENT
  status=$?
  waited=$(($(date +%s) - started))
  expect "/$mode running: a silent reinstall exits 2" 2 $status
  [ $waited -ge 9 ] && pass "it waited ${waited} s for Frostel to close" || fail "it gave up after ${waited} s"
  same_snapshot "/$mode running: the existing install is as it was" "$scratch/in-use-$mode.before"
  if [ $mode = s ]; then
    # Full screen, any key ends the saver: nobody uses the pages meanwhile.
    stop_frostel
    continue
  fi

  # The pages: the message names Frostel; Cancel leaves everything.
  wine "$setup" >"$scratch/gui-in-use-$mode.log" 2>&1 &
  gui=$!
  if wait_window "Frostel Setup"; then
    send_keys alt+a Return # For all users; Install
    wait_window_text "Frostel Setup" "press Retry." "$scratch/in-use-$mode.text"
    grep -qF "Close the Frostel screen saver and its settings, then press Retry." "$scratch/in-use-$mode.text" &&
      grep -qx '  Button: &Retry' "$scratch/in-use-$mode.text" &&
      pass "/$mode running: the installer names Frostel and offers Retry" ||
      { cat "$scratch/in-use-$mode.text"; fail "/$mode running: no message naming Frostel with Retry"; }
    send_keys Escape # Cancel
    # What the page shows after Cancel is not checked here: a fixed time.
    sleep 2
    send_keys Return # Close
    finish_gui $gui "the installer after Cancel" "gui-in-use-$mode"
    expect "/$mode running: Cancel exits 1" 1 "$gui_status"
    same_snapshot "/$mode running: after Cancel the install is as it was" "$scratch/in-use-$mode.before"
  else
    fail "the installer's window never appeared"
  fi
  if [ $mode = c ]; then
    # The uninstaller waits the same way and removes nothing.
    uninstall "$all_uninstaller" /S
    same_snapshot "/c running: a silent uninstall leaves the install as it was" "$scratch/in-use-$mode.before"
  fi
  stop_frostel
done

# Closed on the pages, then Retry: the install goes on.
fresh_prefix in-use-retry
wine "$setup" /S
start_frostel c
wine "$setup" >"$scratch/gui-retry.log" 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  send_keys alt+a Return
  wait_window_text "Frostel Setup" "press Retry" "$scratch/retry.text" || fail "Retry: no message to retry"
  kill "$frostel_pid" 2>/dev/null
  wait_until 10 frostel_gone
  send_keys Return # Retry
  wait_window_text "Frostel Setup" "Installation Complete" "$scratch/retry-done.text" ||
    fail "Retry: the install never completed"
  send_keys Return # Next: the Finish page
  wait_window_text "Frostel Setup" "Frostel $version is installed" "$scratch/retry-finish.text" ||
    fail "Retry: no Finish page"
  send_keys Return # Finish
  finish_gui $gui "the installer after Retry" gui-retry
  expect "Retry after closing Frostel installs (exit 0)" 0 "$gui_status"
  cmp -s "$scr" "$system32/Frostel.scr" && pass "Frostel.scr is in place after Retry" || fail "no Frostel.scr after Retry"
else
  fail "the installer's window never appeared"
fi

# --- Unwritable folders ----------------------------------------------------------
# Runs "$@" with folder $1 mounted read-only, in a mount namespace of its own
# (Wine under root ignores file permissions); its wineserver starts and ends
# inside. False (and nothing run) where no namespace can be made.
read_only_run() {
  local dir=$1
  shift
  wineserver -k >/dev/null 2>&1
  wineserver -w
  unshare -m --propagation private true 2>/dev/null || unshare -rm true 2>/dev/null || return 99
  local ns=(unshare -m --propagation private)
  [ "$(id -u)" -eq 0 ] || ns=(unshare -rm)
  "${ns[@]}" bash -c 'mount --bind -o ro "$1" "$1" || exit 98; shift; "$@"; status=$?; wineserver -w; exit $status' \
    _ "$dir" "$@"
}
for folder in "Program Files" system32; do
  name=unwritable-${folder// /-}
  fresh_prefix "$name"
  dir=$drive_c/$folder
  [ "$folder" = system32 ] && dir=$system32
  snapshot "$scratch/$name.before"
  read_only_run "$dir" wine "$setup" /S /MAKECURRENT
  status=$?
  if [ $status -eq 99 ]; then
    echo "(no mount namespace here: the unwritable-folder cases are not tried)"
    break
  fi
  expect "unwritable $folder: the install exits 2" 2 $status
  same_snapshot "unwritable $folder: nothing is left" "$scratch/$name.before"
  [ "$(reg_value "$desktop" SCRNSAVE.EXE)" = "$previous" ] && pass "and the current saver is as it was" ||
    fail "the current saver changed"
  # Over an existing install: it stays as it was.
  wine "$setup" /S /MAKECURRENT
  snapshot "$scratch/$name.installed"
  read_only_run "$dir" wine "$setup" /S
  expect "unwritable $folder over an install: exits 2" 2 $?
  same_snapshot "unwritable $folder: the existing install is as it was" "$scratch/$name.installed"
done
# The pages: the failure is told once.
fresh_prefix unwritable-pages
if unshare -m --propagation private true 2>/dev/null; then
  # A script of its own inside the mount namespace: the shared waits
  # sourced again. The key presses keep their fixed moments (nothing tells
  # when a page takes keys), and the last window count is a check that
  # nothing more comes, after a fixed time.
  read_only_run "$system32" bash -c '
    set -o pipefail
    source "$4"
    setup_there() { wine "$2" "Frostel Setup" >/dev/null 2>&1; }
    box_says() { wine "$2" "Frostel Setup" | tr -d "\r" >"$3/failure-box.text" && grep -qF "cannot be written" "$3/failure-box.text"; }
    wine "$1" >/dev/null 2>&1 &
    gui=$!
    wait_poll=0.2 wait_until 30 setup_there "$@"
    sleep 0.5; xdotool key alt+a; sleep 0.5; xdotool key Return
    wait_poll=0.5 wait_until 30 box_says "$@"
    xdotool key Return
    sleep 2
    wine "$2" "Frostel Setup" | tr -d "\r" >"$3/failure-page.text"
    xwd -root -silent | convert xwd:- "$3/failure-page.png" 2>/dev/null
    xdotool key Escape; sleep 0.5; xdotool key Return
    wait_exit $gui 10
    kill $gui 2>/dev/null; wineserver -k' _ "$setup" "$window_text" "$scratch" "$here/../support/wait.sh"
  box_lines=$(grep -c 'Frostel.scr cannot be written' "$scratch/failure-box.text")
  [ "$box_lines" -ge 1 ] && pass "the pages say why the install failed" ||
    { cat "$scratch/failure-box.text"; fail "no message saying why the install failed"; }
  [ "$(grep -c '^window ' "$scratch/failure-page.text")" -eq 1 ] && pass "and say it once (no second message)" ||
    { cat "$scratch/failure-page.text"; fail "more than one window after the failure message"; }
  [ ! -e "$drive_c/Program Files/Frostel" ] && pass "the failed install through the pages leaves nothing" ||
    fail "the failed install through the pages left Program Files\\Frostel"
fi

# --- Both kinds side by side ------------------------------------------------------
# $1: which goes first (all or user); $2: which is uninstalled first.
side_by_side() {
  fresh_prefix "both-$1-first-uninstall-$2-first"
  local first=$1 second=user
  [ $first = user ] && second=all
  install_kind() { if [ "$1" = all ]; then wine "$setup" /S /MAKECURRENT; else wine "$setup" /S /CURRENTUSER; fi; }
  uninstall_kind() { if [ "$1" = all ]; then uninstall "$all_uninstaller" /S; else uninstall "$user_uninstaller" /S; fi; }
  path_of() { if [ "$1" = all ]; then echo "$all_scr"; else echo "$user_scr"; fi; }
  install_kind $first
  install_kind $second
  expect_reg "$first then $second: the second is current" "$(path_of $second)" "$desktop" SCRNSAVE.EXE
  local other=all
  [ "$2" = all ] && other=user
  uninstall_kind "$2"
  local left
  left=$(reg_value "$desktop" SCRNSAVE.EXE)
  if [ "$2" = "$second" ]; then
    expect "$2 uninstalled first: the other Frostel is current again" "$(path_of $other)" "$left"
  else
    expect "$2 uninstalled first: the Frostel still installed stays current" "$(path_of $other)" "$left"
  fi
  [ -f "$(unix "$(path_of $other)")" ] && pass "the $other install is untouched" || fail "the $other install lost its file"
  uninstall_kind "$other"
  expect "$first then $second, $2 uninstalled first: the original saver is current" "$previous" \
    "$(reg_value "$desktop" SCRNSAVE.EXE)"
  expect_reg "and its active flag" 0 "$desktop" ScreenSaveActive
  [ ! -e "$system32/Frostel.scr" ] && [ ! -e "$(unix "$user_dir")" ] && pass "both are removed" ||
    fail "files of an install are left"
}
side_by_side all all
side_by_side all user
side_by_side user user

# A per-user uninstaller run again, or without its entry, with an all-users
# install present.
fresh_prefix per-user-again
wine "$setup" /S /MAKECURRENT
wine "$setup" /S /CURRENTUSER
cp "$(unix "$user_uninstaller")" "$scratch/uninstall-copy.exe"
uninstall "$user_uninstaller" /S
snapshot "$scratch/per-user-again.before"
mkdir -p "$(unix "$user_dir")"
cp "$scratch/uninstall-copy.exe" "$(unix "$user_uninstaller")"
uninstall "$user_uninstaller" /S
rmdir "$(user_programs)" 2>/dev/null # made again for the copy above
[ -f "$system32/Frostel.scr" ] && reg_has_key "$machine_entry" && [ -f "$(unix "$all_uninstaller")" ] &&
  pass "a per-user uninstaller run again leaves the all-users install" ||
  fail "a per-user uninstaller run again removed the all-users install"
[ ! -e "$(unix "$user_dir")" ] && pass "and removes only its own folder" || fail "it left its own folder"
same_snapshot "everything else is as it was" "$scratch/per-user-again.before"
wine "$setup" /S /CURRENTUSER
wine reg delete "$user_entry" /f >/dev/null
uninstall "$user_uninstaller" /S
[ -f "$system32/Frostel.scr" ] && reg_has_key "$machine_entry" &&
  pass "a per-user uninstaller without its entry leaves the all-users install" ||
  fail "a per-user uninstaller without its entry removed the all-users install"
[ ! -e "$(unix "$user_scr")" ] && pass "and removes its own Frostel.scr" || fail "it left its own Frostel.scr"

# --- Options ----------------------------------------------------------------------------
fresh_prefix options
snapshot "$scratch/options.before"
for options in "/S /BOGUS" "/S /CURENTUSER" "/S /ALLUSERS /CURRENTUSER" "/S /MAKECURRENT extra" \
  "/S /D=C:\\Tools\\Frostel" "/S /CURRENTUSER /D=Tools\\Frostel" "/S /CURRENTUSER /D=C:Tools" \
  "/S /CURRENTUSER /D=C:\\Program Files\\Frostel"; do
  # shellcheck disable=SC2086 # the options are words
  wine "$setup" $options
  expect "$options: refused with exit 2" 2 $?
done
same_snapshot "refused options install nothing" "$scratch/options.before"
wine "$setup" /BOGUS >/dev/null 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  wine "$window_text" "Frostel Setup" 2>/dev/null | grep -qF 'Unknown option /BOGUS.' &&
    pass "the pages name an unknown option" || fail "no message naming the unknown option"
  send_keys Return
else
  fail "no message for an unknown option"
fi
finish_gui $gui "the refused installer" gui-options
expect "an unknown option on the pages exits 2" 2 "$gui_status"
same_snapshot "and installs nothing" "$scratch/options.before"

# /D= is not quoted (NSIS takes the rest of the line): Wine joins the words.
wine "$setup" /S /CURRENTUSER '/D=C:\Tools\My' Frostel
expect "/D= for a per-user install exits 0" 0 $?
cmp -s "$scr" "$drive_c/Tools/My Frostel/Frostel.scr" && pass "/D= puts Frostel.scr into that folder" ||
  fail "no Frostel.scr in C:\\Tools\\My Frostel"
expect "/D=: the entry's uninstaller" 'C:\Tools\My Frostel\uninstall.exe' \
  "$(reg_value "$user_entry" UninstallString | tr -d '"')"
uninstall 'C:\Tools\My Frostel\uninstall.exe' /S /BOGUS
[ -f "$drive_c/Tools/My Frostel/Frostel.scr" ] && pass "the uninstaller refuses an unknown option" ||
  fail "the uninstaller ran with an unknown option"
uninstall 'C:\Tools\My Frostel\uninstall.exe' /S
[ ! -e "$drive_c/Tools" ] && pass "and its uninstaller removes that folder and C:\Tools, which the install made" ||
  fail "the /D= install's uninstaller left its folder or the C:\Tools the install made"
# A parent that was there stays, with what is in it.
mkdir -p "$drive_c/Tools/Other"
wine "$setup" /S /CURRENTUSER '/D=C:\Tools\New\Frostel'
uninstall 'C:\Tools\New\Frostel\uninstall.exe' /S
[ -d "$drive_c/Tools/Other" ] && [ ! -e "$drive_c/Tools/New" ] && pass "a parent it did not make stays" ||
  fail "the uninstaller removed a parent it did not make, or left C:\Tools\New"
rm -rf "$drive_c/Tools"

# --- Through the pages ----------------------------------------------------------
fresh_prefix pages
wine reg add "$machine_entry" /f >/dev/null
wine reg add "$settings_key" /f >/dev/null
lock_machine
wine "$setup" >"$scratch/gui-setup.log" 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  # The whole first page, as docs/installer.png shows it.
  page=$(xdotool search --onlyvisible --name '^Frostel Setup$' 2>/dev/null | tail -n1)
  [ -n "$page" ] && xwd -id "$page" -silent | convert xwd:- "$scratch/installer-page.png" 2>/dev/null
  send_keys alt+o  # Only for me
  send_keys Return # Install
  wait_window_text "Frostel Setup" "Installation Complete" "$scratch/progress-page.text"
  # A check that nothing happens (the page does not go on by itself): a
  # fixed time.
  sleep 1
  still_locked "the installer's pages"
  # The progress page stays, with what it installed.
  wine "$window_text" "Frostel Setup" 2>/dev/null | tr -d '\r' >"$scratch/progress-page.text"
  grep -q 'Installation Complete' "$scratch/progress-page.text" &&
    pass "the progress page stays when the install is done" ||
    { cat "$scratch/progress-page.text"; fail "the progress page went on by itself"; }
  xwd -root -silent | convert xwd:- "$scratch/progress-page.png" 2>/dev/null
  send_keys Return # Next: the Finish page
  wait_window_text "Frostel Setup" "Frostel $version is installed" "$scratch/finish-page.text"
  grep -qF "Frostel $version is installed" "$scratch/finish-page.text" &&
    grep -qF 'and is your current screen saver' "$scratch/finish-page.text" &&
    pass "our own Finish page" || { cat "$scratch/finish-page.text"; fail "not our Finish page"; }
  xwd -root -silent | convert xwd:- "$scratch/finish-page.png" 2>/dev/null
  send_keys Return # Finish
else
  fail "the installer's window never appeared"
fi
finish_gui $gui "the installer" gui-setup
cmp -s "$scr" "$(unix "$user_scr")" && pass "Only for me on the first page installs for the user" ||
  fail "the first page's Only for me did not install into $user_dir"
expect_reg "and makes it current" "$user_scr" "$desktop" SCRNSAVE.EXE
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && [ ! -e "$system32/Frostel.scr" ] &&
  pass "still nothing machine-wide" || fail "the pages installed for all users"

wine reg add "$user_settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
lock_machine
wine "$user_uninstaller" >"$scratch/gui-uninstall.log" 2>&1 &
gui=$!
if wait_window "Frostel Uninstall"; then
  send_to "Frostel Uninstall" alt+s  # Also remove my Frostel settings
  send_to "Frostel Uninstall" Return # Uninstall
  wait_window_text "Frostel Uninstall" "Uninstallation Complete" "$scratch/uninstall-done.text" ||
    fail "the uninstaller's pages never completed"
  still_locked "the uninstaller's pages"
  send_to "Frostel Uninstall" Return # Close
else
  fail "the uninstaller's window never appeared"
fi
finish_gui $gui "the uninstaller" gui-uninstall
wait_uninstaller
[ ! -e "$(unix "$user_scr")" ] && pass "the uninstaller's pages remove Frostel" || fail "Frostel.scr is left at $user_dir"
reg_has_key "$user_settings_key" && fail "the ticked box left the settings" ||
  pass "the ticked box removes the settings"
expect_reg "previous screen saver restored by the pages" "$previous" "$desktop" SCRNSAVE.EXE
wine "$locker" unlock "${locked_keys[@]}"

# The "make current" box follows the user's own choice: unticked for all
# users, ticked and greyed for Only for me, unticked again for all users.
wine "$setup" >"$scratch/gui-box.log" 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  send_keys alt+o  # Only for me
  send_keys alt+a  # For all users
  send_keys Return # Install
  wait_window_text "Frostel Setup" "Installation Complete" "$scratch/progress-all.text" ||
    fail "For all users after Only for me: the install never completed"
  send_keys Return # Next
  wait_window_text "Frostel Setup" "Frostel $version is installed" "$scratch/finish-all.text"
  grep -qF "for all users of this computer as $all_scr, its uninstaller in C:\Program Files\Frostel." \
    "$scratch/finish-all.text" && pass "the Finish page for all users says where Frostel went" ||
    { cat "$scratch/finish-all.text"; fail "the Finish page for all users does not name the folders"; }
  send_keys Return # Finish
else
  fail "the installer's window never appeared"
fi
finish_gui $gui "the installer" gui-box
cmp -s "$scr" "$system32/Frostel.scr" && pass "For all users after Only for me installs for all users" ||
  fail "no all-users install through the pages"
expect_reg "the unticked box stays unticked after switching" "$previous" "$desktop" SCRNSAVE.EXE

# --- Versions, failures undone, killed runs -------------------------------------
# Installers of an older and a newer version, made from the same script and
# Frostel.scr.
IFS=. read -r major minor _ <<<"$version"
older=0.9.0
[ "$major" -gt 0 ] && older=$((major - 1)).9.0
newer=$((major + 1)).0.0
nsis_dir=$here/../../packaging/windows
for v in "$older" "$newer"; do
  (cd "$nsis_dir" && makensis -V1 -NOCD "-DVERSION=$v" "-DSCR=$scr" -DFINISH_BITMAP=../../resources/installer-finish.bmp \
    "-DOUTFILE=$scratch/FrostelSetup-$v.exe" frostel.nsi) >"$scratch/makensis-$v.log" 2>&1 ||
    { cat "$scratch/makensis-$v.log"; fail "makensis of a $v installer"; }
done
older_setup=$scratch/FrostelSetup-$older.exe
newer_setup=$scratch/FrostelSetup-$newer.exe

# The entry $1 as Apps & features lists it: "absent", "unlisted" (a key
# without DisplayName), "complete" (every value, naming files that are
# there), or what it lacks.
entry_state() {
  local out value name
  out=$(reg_query "$1") || { echo absent; return; }
  value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$out" | head -n1; }
  [ -n "$(value DisplayName)" ] || { echo unlisted; return; }
  for name in DisplayVersion Publisher InstallLocation ScreenSaver UninstallString QuietUninstallString; do
    [ -n "$(value $name)" ] || { echo "listed without $name"; return; }
  done
  [ -f "$(unix "$(value UninstallString | tr -d '"')")" ] || { echo "listed, its uninstaller missing"; return; }
  [ -f "$(unix "$(value ScreenSaver)")" ] || { echo "listed, its Frostel.scr missing"; return; }
  echo complete
}
# Files beside the installed ones (NAME.new, NAME.old) of an all-users install.
leftovers() {
  find "$system32" -maxdepth 1 -iname 'frostel.scr.*'
  find "$drive_c/Program Files/Frostel" -maxdepth 1 -name '*.new' -o -maxdepth 1 -name '*.old' 2>/dev/null
}

fresh_prefix versions
wine "$older_setup" /S /MAKECURRENT
expect "the $older installer installs" 0 $?
# The first page says what it upgrades.
wine "$setup" >/dev/null 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  wine "$window_text" "Frostel Setup" 2>/dev/null | tr -d '\r' >"$scratch/upgrade-page.text"
  grep -qF "Upgrading Frostel $older to $version (installed for all users)." "$scratch/upgrade-page.text" &&
    pass "the first page says it upgrades $older to $version" ||
    { cat "$scratch/upgrade-page.text"; fail "the first page does not name the upgrade"; }
  send_keys Escape # Cancel
  # A fixed time for the question to come (its text is not checked here).
  sleep 1
  send_keys Return # Yes, quit
else
  fail "the installer's window never appeared"
fi
finish_gui $gui "the cancelled installer" gui-upgrade-page
# An installed file that cannot be moved (immutable): the upgrade fails
# and the older install is as it was, both files and the entry.
if touch "$drive_c/immutable-probe" && chattr +i "$drive_c/immutable-probe" 2>/dev/null; then
  chattr -i "$drive_c/immutable-probe"
  for file in "$system32/Frostel.scr" "$drive_c/Program Files/Frostel/uninstall.exe"; do
    snapshot "$scratch/immutable.before"
    chattr +i "$file"
    wine "$setup" /S /MAKECURRENT
    status=$?
    chattr -i "$file"
    expect "$(basename "$file") immutable: the upgrade exits 2" 2 $status
    same_snapshot "$(basename "$file") immutable: the $older install is as it was" "$scratch/immutable.before"
  done
else
  echo "(chattr +i does not work on this file system: the immutable-file cases are not tried)"
fi
rm -f "$drive_c/immutable-probe"
wine "$setup" /S /MAKECURRENT
expect "the upgrade from $older exits 0" 0 $?
expect "the upgraded entry's version" "$version" "$(reg_value "$machine_entry" DisplayVersion)"
expect "its VersionMajor" "$(printf '0x%x' "$major")" "$(reg_value "$machine_entry" VersionMajor)"
expect "its VersionMinor" "$(printf '0x%x' "$minor")" "$(reg_value "$machine_entry" VersionMinor)"
cmp -s "$scr" "$system32/Frostel.scr" && pass "the upgrade installed this Frostel.scr" || fail "the upgrade left the old Frostel.scr"
expect "the upgraded uninstaller's version" "$version" "$(probe_value "$all_uninstaller" FileVersion)"
# Downgrades: refused (exit 3, nothing changed) unless /DOWNGRADE.
wine "$newer_setup" /S /MAKECURRENT
snapshot "$scratch/downgrade.before"
wine "$setup" /S /MAKECURRENT
expect "over $newer: exits 3" 3 $?
same_snapshot "over $newer: nothing changed" "$scratch/downgrade.before"
wine "$setup" /S /MAKECURRENT /DOWNGRADE
expect "over $newer with /DOWNGRADE: exits 0" 0 $?
expect "and $version is installed" "$version" "$(reg_value "$machine_entry" DisplayVersion)"
[ -z "$(leftovers)" ] && pass "no .new or .old files after the upgrades" || fail "files left: $(leftovers)"

# Per-user: /REMOVESETTINGS removes what this user's saver reads, the
# machine's key too while no install for all users is there; the box says so.
uninstall "$all_uninstaller" /S
wine "$setup" /S /CURRENTUSER
wine reg add "$settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
wine reg add "$user_settings_key" /v 000_103 /t REG_DWORD /d 2 /f >/dev/null
uninstall "$user_uninstaller" /S /REMOVESETTINGS
if reg_has_key "$settings_key" || reg_has_key "$user_settings_key"; then
  fail "a per-user /REMOVESETTINGS left settings its saver reads"
else
  pass "a per-user /REMOVESETTINGS removes the user's and the machine's settings"
fi
wine "$setup" /S
wine "$setup" /S /CURRENTUSER
wine reg add "$settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
wine "$user_uninstaller" >/dev/null 2>&1 &
gui=$!
if wait_window "Frostel Uninstall"; then
  wine "$window_text" "Frostel Uninstall" 2>/dev/null | tr -d '\r' >"$scratch/uninstall-page.text"
  grep -qF "Also remove my Frostel &settings (the install for all users keeps this computer's)" \
    "$scratch/uninstall-page.text" && pass "with an install for all users the box keeps the machine's settings" ||
    { cat "$scratch/uninstall-page.text"; fail "the box does not say which settings go"; }
  send_to "Frostel Uninstall" alt+s  # the box
  send_to "Frostel Uninstall" Return # Uninstall
  wait_window_text "Frostel Uninstall" "Uninstallation Complete" "$scratch/uninstall-scope-done.text" ||
    fail "the uninstaller's pages never completed"
  send_to "Frostel Uninstall" Return # Close
else
  fail "the uninstaller's window never appeared"
fi
finish_gui $gui "the uninstaller" gui-uninstall-scope
wait_uninstaller
[ -n "$(reg_value "$settings_key" 000_103)" ] && pass "and keeps them" || fail "the machine's settings went"

# A full volume: C:\Tools a small file system of its own (root only).
fresh_prefix small-volume
tools=$drive_c/Tools
small_mounted=0
if [ "$(id -u)" -eq 0 ] && mkdir -p "$tools" && mount -t tmpfs -o size=300k tmpfs "$tools" 2>/dev/null; then
  small_mounted=1
else
  echo "(no tmpfs can be mounted here: the full-volume cases are not tried)"
fi
if [ $small_mounted -eq 1 ]; then
  background_mounts+=("$tools")
  snapshot "$scratch/small.before"
  wine "$setup" /S /CURRENTUSER '/D=C:\Tools\Frostel'
  expect "300 KiB free: the install exits 2" 2 $?
  same_snapshot "300 KiB free: nothing is left" "$scratch/small.before"
  wine "$setup" /CURRENTUSER '/D=C:\Tools\Frostel' >/dev/null 2>&1 &
  gui=$!
  if wait_window "Frostel Setup"; then
    send_keys Return # Install
    wait_window_text "Frostel Setup" "Not enough space" "$scratch/small-box.text"
    grep -qE "Not enough space on C: — Frostel needs [0-9]+\.[0-9] MB\." "$scratch/small-box.text" &&
      pass "the pages say how much space Frostel needs" ||
      { cat "$scratch/small-box.text"; fail "no plain message about the space"; }
    grep -qF '.new' "$scratch/small-box.text" && fail "the pages name an internal file"
    send_keys Return # OK
    # A fixed time for the page after the message (not checked here).
    sleep 2
    send_keys Return # Close
  else
    fail "the installer's window never appeared"
  fi
  finish_gui $gui "the installer on a full volume" gui-small
  same_snapshot "the pages on a full volume leave nothing" "$scratch/small.before"
  # Space enough by the check, but no room for a further file: the write
  # fails, and what was placed already goes again.
  mount -o remount,size=8m,nr_inodes=3 "$tools"
  wine "$setup" /S /CURRENTUSER '/D=C:\Tools\Frostel'
  expect "a write that fails on a full volume: exits 2" 2 $?
  same_snapshot "and what was placed goes again" "$scratch/small.before"
  # An upgrade where only the installed files fit.
  mount -o remount,size=8m,nr_inodes=100 "$tools"
  wine "$older_setup" /S /CURRENTUSER '/D=C:\Tools\Frostel'
  used=$(du -sk "$tools" | cut -f1)
  mount -o remount,size=$((used + 100))k "$tools"
  snapshot "$scratch/small-upgrade.before"
  wine "$setup" /S /CURRENTUSER '/D=C:\Tools\Frostel'
  expect "a full volume: the upgrade exits 2" 2 $?
  same_snapshot "a full volume: the $older install is as it was" "$scratch/small-upgrade.before"
  uninstall 'C:\Tools\Frostel\uninstall.exe' /S
  [ -z "$(ls -A "$tools")" ] && pass "and its uninstaller leaves nothing there" || fail "left on the volume: $(ls -A "$tools")"
  wineserver -k >/dev/null 2>&1
  umount "$tools" && rmdir "$tools"
fi

# Killed (kill -9) at moments of an install, then the next installer or
# uninstaller: nothing is left and the entry is complete or absent. A
# moment is a file appearing: a fresh install's, then an upgrade's.
fresh_prefix killed
kill_when() { # file, then the installer's options
  local file=$1 pid deadline
  shift
  wine "$setup" "$@" &
  pid=$!
  deadline=$((SECONDS + 60))
  while [ ! -e "$file" ] && kill -0 $pid 2>/dev/null && [ $SECONDS -lt $deadline ]; do :; done
  if kill -9 $pid 2>/dev/null; then killed=$((killed + 1)); fi
  wait $pid 2>/dev/null
  [ -e "$file" ] || fail "$(basename "$file") never appeared"
  local state
  state=$(entry_state "$machine_entry")
  [ "$state" = complete ] || [ "$state" = unlisted ] || [ "$state" = absent ] ||
    fail "killed once $(basename "$file") appeared: the entry is $state"
  current=$(reg_value "$desktop" SCRNSAVE.EXE)
  [ "$current" != "$all_scr" ] || [ -f "$system32/Frostel.scr" ] ||
    fail "killed once $(basename "$file") appeared: the current saver is a missing Frostel.scr"
}
installed_fully() { # what
  expect "$1: the entry" complete "$(entry_state "$machine_entry")"
  cmp -s "$scr" "$system32/Frostel.scr" && pass "$1: Frostel.scr is in place" || fail "$1: no Frostel.scr"
  [ -z "$(leftovers)" ] && pass "$1: nothing beside it" || fail "$1: left: $(leftovers)"
}
removed_fully() { # what
  expect "$1: the entry" absent "$(entry_state "$machine_entry")"
  [ -z "$(find "$system32" -maxdepth 1 -iname 'frostel*')" ] && [ ! -e "$drive_c/Program Files/Frostel" ] &&
    pass "$1: no file is left" || fail "$1: left: $(find "$system32" "$drive_c/Program Files" -iname 'frostel*')"
  expect "$1: the previous saver is current" "$previous" "$(reg_value "$desktop" SCRNSAVE.EXE)"
}
killed=0
dir=$drive_c/Program\ Files/Frostel
fresh_moments=("$dir/uninstall.exe.new" "$dir/uninstall.exe" "$system32/Frostel.scr.new" "$system32/Frostel.scr")
upgrade_moments=("$dir/uninstall.exe.new" "$dir/uninstall.exe.old" "$system32/Frostel.scr.new" "$system32/Frostel.scr.old")
for i in 0 1 2 3; do
  # A fresh install killed, then installed again.
  kill_when "${fresh_moments[$i]}" /S /MAKECURRENT
  wine "$setup" /S /MAKECURRENT
  expect "killed fresh at $(basename "${fresh_moments[$i]}"), then installed: exits 0" 0 $?
  installed_fully "killed fresh at $(basename "${fresh_moments[$i]}"), then installed"
  # An upgrade killed, then uninstalled.
  kill_when "${upgrade_moments[$i]}" /S /MAKECURRENT
  uninstall "$all_uninstaller" /S
  removed_fully "killed upgrading at $(basename "${upgrade_moments[$i]}"), then uninstalled"
done
# And the other way round: a fresh install killed once its uninstaller is
# in place, then uninstalled; an upgrade killed, then installed.
kill_when "$system32/Frostel.scr.new" /S /MAKECURRENT
uninstall "$all_uninstaller" /S
removed_fully "killed fresh, then uninstalled"
wine "$setup" /S /MAKECURRENT
kill_when "$system32/Frostel.scr.old" /S /MAKECURRENT
wine "$setup" /S /MAKECURRENT
installed_fully "killed upgrading, then installed"
echo "($killed of 10 installers were still running when killed)"

echo "installer checks done in $(($(date +%s) - start)) s"
wineserver -k >/dev/null 2>&1
drop_passed_prefix
if [ $failures -ne 0 ]; then
  echo "FAIL: $failures checks failed"
  exit 1
fi
# The fresh prefix too (about 700 MB), once every case passed.
rm -rf "$template"
echo PASS
