#!/usr/bin/env bash
# FrostelSetup.exe and its uninstaller, run silently as an administrator and
# as a user would run them, under Wine in a fresh prefix of their own on the
# test run's display:
#   all users: Frostel.scr in System32 (where the Screen Saver settings look),
#     the uninstall entry under HKLM, /MAKECURRENT makes it the current saver;
#     the installed saver runs /s and fills the screen; the uninstaller
#     removes the file and the entry, makes the previous saver current again
#     and keeps the settings;
#   the current user, with the machine-wide keys it might touch refused
#     (read-only access lists): an all-users install fails and leaves
#     nothing; /CURRENTUSER installs into the user's programs folder, the
#     entry under HKCU, made the current saver, nothing machine-wide
#     changed; /REMOVESETTINGS removes the user's settings;
#   the same through the pages, with keys sent to them: "Only for me" on the
#   first page, and the uninstaller's "Also remove my Frostel settings".
#   installer_test.sh SETUP_EXE FROSTEL_SCR RESOURCE_PROBE REGISTRY_LOCK VERSION SCRATCH_DIR
set -uo pipefail
setup=$1
scr=$2
probe=$3
locker=$4
version=$5
scratch=$6
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DISPLAY:-}" ]; then
  echo "no display: run through scripts/test.sh" >&2
  exit 77
fi
if [ ! -f "$setup" ]; then
  echo "FAIL: no installer at $setup (is makensis installed? scripts/setup.sh release)"
  exit 1
fi

rm -rf "$scratch"
mkdir -p "$scratch"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
saver_pid=
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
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

# Registry values through Wine's own reg.exe.
reg_value() { # key name
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | head -n1
}
reg_has_key() { wine reg query "$1" >/dev/null 2>&1; }
desktop='HKCU\Control Panel\Desktop'
machine_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel'
user_entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel'
previous='C:\Savers\Previous.scr'

start=$(date +%s)
wineboot -i >/dev/null 2>&1
wineserver -w
# Frostel.scr's full-screen window left to Wine (no window manager on Xvfb).
wine reg import "$(winepath -w "$here/../shell/wine_windows.reg")" >/dev/null 2>&1
echo "fresh prefix in $(($(date +%s) - start)) s"
drive_c=$WINEPREFIX/drive_c
system32=$drive_c/windows/system32
localappdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
user_dir="$localappdata\\Programs\\Frostel"

wine reg add "$desktop" /v SCRNSAVE.EXE /d "$previous" /f >/dev/null
wine reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null

# --- All users ---------------------------------------------------------------
wine "$setup" /S /MAKECURRENT
expect "all-users install exits 0" 0 $?
if cmp -s "$scr" "$system32/Frostel.scr"; then
  pass "Frostel.scr is in System32"
else
  fail "System32 has no copy of Frostel.scr"
fi
expect "entry: name" "Frostel Screen Saver" "$(reg_value "$machine_entry" DisplayName)"
expect "entry: version" "$version" "$(reg_value "$machine_entry" DisplayVersion)"
expect "entry: publisher" "Quarlen" "$(reg_value "$machine_entry" Publisher)"
uninstaller=$(reg_value "$machine_entry" UninstallString | tr -d '"')
expect "entry: uninstaller" 'C:\Program Files\Frostel\uninstall.exe' "$uninstaller"
expect "entry: quiet uninstall" "\"$uninstaller\" /S" "$(reg_value "$machine_entry" QuietUninstallString)"
[ -f "$(winepath -u "$uninstaller")" ] && pass "the uninstaller is there" || fail "no file $uninstaller"
reg_has_key "$user_entry" && fail "an all-users install wrote a per-user entry"
expect "current screen saver" 'C:\windows\system32\Frostel.scr' "$(reg_value "$desktop" SCRNSAVE.EXE)"
expect "screen saver active" 1 "$(reg_value "$desktop" ScreenSaveActive)"

# The installed file as Windows reads it: version resource and icon sizes.
bash "$here/scr_resources_test.sh" "$system32/Frostel.scr" "$probe" "$version" >"$scratch/resources.log" 2>&1 &&
  pass "the installed Frostel.scr has the version resource and every icon size" ||
  { cat "$scratch/resources.log"; fail "the installed Frostel.scr's resources"; }

# Settings as an earlier OK in the configuration dialog left them.
settings_key='HKLM\Software\Quarlen\Frostel'
wine reg add "$settings_key" /v 000_103 /t REG_DWORD /d 3 /f >/dev/null 2>&1 || fail "could not store a speed"

# The installed saver full screen: the default background fills the screen.
xdotool mousemove 640 512 2>/dev/null
wine 'C:\windows\system32\Frostel.scr' /s >"$scratch/saver.log" 2>&1 &
saver_pid=$!
shown=0
for i in $(seq 1 100); do
  xwd -root -silent | convert xwd:- "$scratch/saver.png" 2>/dev/null
  share=$(convert "$scratch/saver.png" -fuzz 3% -fill white -opaque '#cce5ff' -fill black +opaque white \
    -format '%[fx:mean]' info: 2>/dev/null)
  if awk -v s="${share:-0}" 'BEGIN { exit !(s >= 0.5) }'; then
    shown=1
    break
  fi
  sleep 0.3
done
[ $shown -eq 1 ] && pass "the installed saver fills the screen (background share $share)" ||
  fail "the installed saver never showed its background (last share ${share:-none}; $scratch/saver.png)"
xdotool key space 2>/dev/null
for i in $(seq 1 100); do kill -0 "$saver_pid" 2>/dev/null || break; sleep 0.1; done
kill "$saver_pid" 2>/dev/null
wait "$saver_pid" 2>/dev/null
saver_pid=
wineserver -w
# The run changed no setting, so it left them as they were.
expect "the run leaves the stored settings" 0x3 "$(reg_value "$settings_key" 000_103)"

wine "$uninstaller" /S
expect "silent uninstall exits 0" 0 $?
wineserver -w  # the uninstaller runs on from a copy of itself
[ ! -e "$system32/Frostel.scr" ] && pass "Frostel.scr is removed" || fail "Frostel.scr is left in System32"
[ ! -e "$drive_c/Program Files/Frostel" ] && pass "its folder is removed" || fail "C:\\Program Files\\Frostel is left"
reg_has_key "$machine_entry" && fail "the uninstall entry is left" || pass "the uninstall entry is removed"
expect "previous screen saver restored" "$previous" "$(reg_value "$desktop" SCRNSAVE.EXE)"
expect "previous active flag restored" 0 "$(reg_value "$desktop" ScreenSaveActive)"
[ -n "$(reg_value "$settings_key" 000_103)" ] && pass "a silent uninstall keeps the settings" ||
  fail "the settings were removed"

# --- Current user, the machine-wide keys refused ------------------------------
# Wine keeps a key's access list only while its wineserver runs (the saved
# registry has none), so the keys are locked again before each step, and
# found still locked after it, while the server has not stopped in between.
wine reg add "$machine_entry" /f >/dev/null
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
[ $status -ne 0 ] && pass "an all-users install without the rights fails (exit $status)" ||
  fail "an all-users install without the rights reported success"
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && [ ! -e "$system32/Frostel.scr" ] &&
  pass "and leaves nothing behind" || fail "a failed all-users install left files or values"

lock_machine
wine "$setup" /S /CURRENTUSER
expect "per-user install exits 0" 0 $?
still_locked "per-user install"
user_scr=$(winepath -u "$user_dir\\Frostel.scr")
cmp -s "$scr" "$user_scr" && pass "Frostel.scr is in the user's programs folder" || fail "no Frostel.scr at $user_dir"
expect "per-user entry: name" "Frostel Screen Saver" "$(reg_value "$user_entry" DisplayName)"
user_uninstaller=$(reg_value "$user_entry" UninstallString | tr -d '"')
expect "per-user entry: uninstaller" "$user_dir\\uninstall.exe" "$user_uninstaller"
expect "per-user install is the current screen saver" "$user_dir\\Frostel.scr" "$(reg_value "$desktop" SCRNSAVE.EXE)"
machine_files >"$scratch/machine-after"
diff -u "$scratch/machine-before" "$scratch/machine-after" >/dev/null &&
  pass "nothing in System32 or Program Files changed" || fail "the per-user install changed machine-wide folders"
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && pass "no machine-wide entry" || fail "a machine-wide entry"

wine reg add 'HKCU\Software\Quarlen\Frostel' /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
lock_machine
wine "$user_uninstaller" /S /REMOVESETTINGS
expect "per-user uninstall exits 0" 0 $?
still_locked "per-user uninstall"
wineserver -w
[ ! -e "$user_scr" ] && [ ! -e "$(dirname "$user_scr")" ] && pass "the per-user files are removed" ||
  fail "files are left in $user_dir"
reg_has_key "$user_entry" && fail "the per-user entry is left" || pass "the per-user entry is removed"
expect "previous screen saver restored again" "$previous" "$(reg_value "$desktop" SCRNSAVE.EXE)"
reg_has_key 'HKCU\Software\Quarlen\Frostel' && fail "/REMOVESETTINGS left the user's settings" ||
  pass "/REMOVESETTINGS removes the user's settings"
[ -n "$(reg_value "$settings_key" 000_103)" ] && pass "the machine's settings are untouched" ||
  fail "the machine's settings are gone"

# --- Through the pages ----------------------------------------------------------
# Waits up to 20 s for a window named $1; then sends the keys given.
wait_window() {
  local i
  for i in $(seq 1 100); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
send_keys() { sleep 0.5; xdotool key "$@"; }
# Waits up to 20 s for the program started as $1 to end; one that is left
# waiting (on a message box) fails the check and the prefix is stopped.
finish_gui() {
  local i
  for i in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$1" 2>/dev/null; then
    fail "$2 did not finish"
    xwd -root -silent | convert xwd:- "$scratch/$3.png" 2>/dev/null
    wineserver -k
  fi
  wait "$1" 2>/dev/null
  wineserver -w
}
lock_machine
wine "$setup" >"$scratch/gui-setup.log" 2>&1 &
gui=$!
if wait_window "Frostel Setup"; then
  send_keys alt+o        # Only for me
  send_keys Return       # Install; the finish page follows
  sleep 2
  still_locked "the installer's pages"
  send_keys Return       # Finish
else
  fail "the installer's window never appeared"
fi
finish_gui $gui "the installer" gui-setup
cmp -s "$scr" "$user_scr" && pass "Only for me on the first page installs for the user" ||
  fail "the first page's Only for me did not install into $user_dir"
expect "and makes it current" "$user_dir\\Frostel.scr" "$(reg_value "$desktop" SCRNSAVE.EXE)"
[ -z "$(reg_value "$machine_entry" DisplayName)" ] && [ ! -e "$system32/Frostel.scr" ] &&
  pass "still nothing machine-wide" || fail "the pages installed for all users"

wine reg add 'HKCU\Software\Quarlen\Frostel' /v 000_103 /t REG_DWORD /d 3 /f >/dev/null
lock_machine
wine "$user_uninstaller" >"$scratch/gui-uninstall.log" 2>&1 &
gui=$!
if wait_window "Frostel Uninstall"; then
  send_keys alt+s        # Also remove my Frostel settings
  send_keys Return       # Uninstall
  sleep 2
  still_locked "the uninstaller's pages"
  send_keys Return       # Close
else
  fail "the uninstaller's window never appeared"
fi
finish_gui $gui "the uninstaller" gui-uninstall
[ ! -e "$user_scr" ] && pass "the uninstaller's pages remove Frostel" || fail "Frostel.scr is left at $user_dir"
reg_has_key 'HKCU\Software\Quarlen\Frostel' && fail "the ticked box left the settings" ||
  pass "the ticked box removes the settings"
expect "previous screen saver restored by the pages" "$previous" "$(reg_value "$desktop" SCRNSAVE.EXE)"

wine "$locker" unlock "${locked_keys[@]}"

echo "installer checks done in $(($(date +%s) - start)) s"
if [ $failures -ne 0 ]; then
  echo "FAIL: $failures checks failed"
  exit 1
fi
echo PASS
