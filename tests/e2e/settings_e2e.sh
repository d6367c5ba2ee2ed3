#!/usr/bin/env bash
# A run stores only what it changed: Frostel.scr /s and /p, started as
# Windows starts them, from every starting state of the settings key (none,
# empty, complete, partial, wrong-typed, out of range, user copies), with the
# machine-wide key writable and, for some, read-only through a real DACL as
# for a standard user. The keys exported with `reg export` before and after
# each run are the same byte for byte.
#   settings_e2e.sh <Frostel.scr> <e2e_helper.exe>
# Needs DISPLAY and WINEPREFIX (scripts/test.sh sets both).
set -uo pipefail

scr=$1
helper=$2
source "$(dirname "$0")/e2e_common.sh"

machine='HKEY_LOCAL_MACHINE\Software\Quarlen\Frostel'
user='HKEY_CURRENT_USER\Software\Quarlen\Frostel'

# Each state as the body of a .reg file; "-" for no key at all.
declare -A states
order=(none empty complete partial wrong-typed out-of-range user-copies)
states[none]=-
states[empty]="[$machine]"
states[complete]="[$machine]
\"000_000\"=dword:00000001
\"000_001\"=dword:00000000
\"000_002\"=dword:00000001
\"000_003\"=dword:00000064
\"000_004\"=\"Current Resolution\"
\"000_005\"=dword:00000000
\"000_006\"=dword:00000000
\"000_007\"=dword:00000004
\"000_100\"=dword:00000014
\"000_101\"=dword:00000028
\"000_102\"=dword:0000003c
\"000_103\"=dword:00000002
\"000_104\"=dword:00000003
\"000_105\"=dword:00000003
\"000_106\"=dword:00000000"
states[partial]="[$machine]
\"000_103\"=dword:00000004
\"000_100\"=dword:00000014"
states[wrong-typed]="[$machine]
\"000_103\"=\"4\"
\"000_100\"=hex:14,00,00,00
\"000_004\"=dword:00000005
\"000_105\"=hex(4):01,00
\"000_006\"=hex(b):01,00,00,00,00,00,00,00"
states[out-of-range]="[$machine]
\"000_005\"=dword:000003e9
\"000_006\"=dword:00000009
\"000_007\"=dword:00000011
\"000_106\"=dword:00000002
\"000_103\"=dword:00000063
\"000_000\"=dword:00000007"
states[user-copies]="[$machine]
\"000_103\"=dword:00000004
\"000_006\"=dword:00000001
[$user]
\"000_103\"=dword:00000000
\"000_006\"=dword:00000007
\"000_104\"=\"5\"
\"000_004\"=\"Current Resolution\"
\"999_000\"=dword:00000007"

# Both keys as `reg export` writes them (UTF-16, made UTF-8 here), or "no
# key".
export_keys() {
  local out=$1 key f
  : >"$out"
  for key in "$machine" "$user"; do
    f="$work/export.reg"
    rm -f "$f"
    if wine reg export "$key" "$(winpath "$f")" /y >/dev/null 2>&1 && [ -f "$f" ]; then
      iconv -f UTF-16 -t UTF-8 "$f" | tr -d '\r' >>"$out" || echo "unreadable export of $key" >>"$out"
    else
      echo "no key $key" >>"$out"
    fi
  done
}

plant() {
  local state=$1
  wine "$helper" clear >/dev/null 2>&1 || return 1
  [ "${states[$state]}" = - ] && return 0
  printf 'REGEDIT4\n\n%s\n' "${states[$state]}" >"$work/state.reg"
  wine reg import "$(winpath "$work/state.reg")" >/dev/null 2>&1
}

saver_window_shown() { xdotool search --onlyvisible --classname frostel.scr >/dev/null 2>&1; }
# /s until its window shows and has the keyboard focus, then a key press
# ends it.
run_full_screen() {
  local saver
  wine "$scr" /s >"$work/run.log" 2>&1 &
  saver=$!
  pids+=("$saver")
  wait_poll=0.05 wait_for "the saver's window" 30 saver_window_shown
  wine "$helper" foreground Frostel 30 >/dev/null 2>&1 || echo "the saver's window never took the keyboard focus" >&2
  xdotool key space
  wait_exit "$saver" 15 || return 1
  wait "$saver"
}

# /p in a parent window until the preview's window shows, then the parent
# goes and the preview ends with it. Each run has a parent, stop file and
# output of its own, and waits for its parent to end, so that nothing of one
# run reaches the next. Says what went wrong, if anything.
previews=0
run_preview() {
  previews=$((previews + 1))
  local stop="$work/stop-$previews" txt="$work/parent-$previews.txt" preview
  if ! stop_file=$stop open_parent "$txt" 60; then
    echo "no preview parent within 30 s" >&2
    return 1
  fi
  local parent=$parent_pid
  wine "$scr" /p "$parent_hwnd" >"$work/run.log" 2>&1 &
  preview=$!
  pids+=("$preview")
  if ! wait_poll=0.05 wait_for_line "$txt" '^child' 30; then
    echo "no preview window in the parent within 30 s: $(tr -d '\r' <"$txt")" >&2
    return 1
  fi
  # The preview runs a moment before its parent goes: a span of running,
  # not a wait for anything.
  sleep 0.3
  touch "$stop"
  if ! wait_exit "$preview" 15; then
    echo "the preview outlived its parent: $(tr -d '\r' <"$txt")" >&2
    return 1
  fi
  wait_exit "$parent" 15 || echo "the preview's parent did not end" >&2
}

# One row: a state, the mode, and whether the machine-wide key is read-only.
check() {
  local state=$1 mode=$2 locked=$3 what="$1, $2${3:+, machine-wide key read-only}"
  if ! plant "$state"; then
    fail "$what: could not plant the state"
    return
  fi
  if [ -n "$locked" ] && ! wine "$helper" lock hklm >/dev/null 2>&1; then
    fail "$what: could not make the machine-wide key read-only"
    return
  fi
  export_keys "$work/before.txt"
  # The state is really there: its key, and each value name it plants.
  local name
  for name in $(grep -o '^"[0-9_]*"' <<<"${states[$state]}"); do
    grep -q "^$name=" "$work/before.txt" || fail "$what: $name was not planted"
  done
  if [ "$mode" = /s ]; then run_full_screen; else run_preview; fi || fail "$what: the run did not end as it should"
  export_keys "$work/after.txt"
  if cmp -s "$work/before.txt" "$work/after.txt"; then
    pass "$what: both keys as they were"
  else
    fail "$what: the keys changed:"
    diff "$work/before.txt" "$work/after.txt" >&2
  fi
  [ -n "$locked" ] && wine "$helper" unlock hklm >/dev/null 2>&1
}

for state in "${order[@]}"; do
  check "$state" /s ""
  check "$state" /p ""
done
# A standard user, from the states that hold something to overwrite.
check complete /s locked
check wrong-typed /p locked
check out-of-range /s locked
check user-copies /p locked

wine "$helper" clear >/dev/null 2>&1
[ "$failures" = 0 ] || exit 1
