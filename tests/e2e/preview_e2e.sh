#!/usr/bin/env bash
# The preview (/p <hwnd>) as the Screen Saver settings start it, in a parent
# window of 152 x 112 (the size Windows gives it) and of 400 x 300. Wine
# shows no OpenGL drawn into child windows, so what the preview draws is read
# back from its own GL context by FrostelReadback.scr (the saver built from
# the same sources with a read-back hook, tests/readback). Then the shipped
# Frostel.scr's processor time as the preview over 10 s is measured and
# printed (a figure, not a check).
#   preview_e2e.sh <FrostelReadback.scr> <Frostel.scr> <e2e_helper.exe> <output folder>
# Then the configuration dialog's live preview read back the same way, and
# Cancel. Leaves preview-152x112.png, preview-400x300.png and
# dialog-preview.png in the output folder.
set -uo pipefail

readback=$1
scr=$2
helper=$3
out=$4
source "$(dirname "$0")/e2e_common.sh"

red=20 green=40 blue=60
background="#336699"
background_share() { colour_share "$1" "$background"; }

wine "$helper" prepare "$red" "$green" "$blue" || fail "prepare the settings key"

# Starts a parent of $1 x $2 and a preview in it ($3: the program); sets
# parent_pid, preview_pid, parent_txt and stop.
start_preview() {
  local width=$1 height=$2 program=$3 tag=$1x$2
  stop="$work/stop-$tag-$(basename "$program")"
  parent_txt="$work/parent-$tag-$(basename "$program").txt"
  stop_file=$stop open_parent "$parent_txt" 60 "$width" "$height" || fail "$tag: the preview parent did not open"
  FROSTEL_READBACK_DIR="$(winpath "$frames")" wine "$program" /p "$parent_hwnd" >/dev/null 2>&1 &
  preview_pid=$!
  pids+=("$preview_pid")
}

# Destroys the parent; true when the preview process ends within a second of
# the parent's destruction. (Wine's own hiding of the parent may take up to
# 2 s before the children are destroyed: it waits for a window manager that
# Xvfb has not; the second is counted from the destruction.)
end_with_parent() {
  touch "$stop"
  wait_poll=0.02 wait_for_line "$parent_txt" '^destroyed' 30 || return 1
  wait_exit "$preview_pid" 1
}

for size in 152x112 400x300; do
  width=${size%x*} height=${size#*x}
  frames="$work/frames-$size"
  mkdir -p "$frames"
  before=$(wine "$helper" settings 2>/dev/null | tr -d '\r')
  start_preview "$width" "$height" "$readback"
  wait_poll=0.05 wait_for_file "$frames/saver-000060.ppm" 30
  first="$frames/saver-000030.ppm" second="$frames/saver-000060.ppm"
  if [ -f "$second" ]; then
    convert "$second" "$out/preview-$size.png"
    dims=$(identify -format "%wx%h" "$second")
    bg=$(background_share "$second")
    white=$(white_share "$second")
    changed=$(changed_pixels "$first" "$second")
    [ "$dims" = "$size" ] && pass "$size: the preview's frame is its parent's size" || fail "$size: frame is $dims"
    at_least "$bg" 0.5 && pass "$size: the background colour is dominant ($bg)" || fail "$size: background share $bg"
    at_least "$white" 0.002 && pass "$size: flakes are present ($white white)" || fail "$size: white share $white"
    at_least "$changed" 20 && pass "$size: two frames differ ($changed pixels)" || fail "$size: frames differ by $changed"
  else
    fail "$size: the preview read back no frames: $(ls "$frames")"
  fi
  if end_with_parent; then
    pass "$size: the preview ends within a second of its parent's destruction"
  else
    fail "$size: the preview outlived its parent by more than a second"
  fi
  wait_exit "$preview_pid" 10
  # The frame rate over the whole run: the preview's cap is 30 a second.
  read -r _ swaps _ ms _ < <(tr -d '\r' <"$frames/saver-stats.txt" 2>/dev/null || echo "swaps 0 milliseconds 0")
  if [ "${swaps:-0}" -gt 30 ] && [ "${ms:-0}" -gt 0 ]; then
    rate=$(awk -v n="$swaps" -v t="$ms" 'BEGIN { printf "%.1f", (n - 1) * 1000 / t }')
    at_least 31 "$rate" && pass "$size: $rate frames a second" || fail "$size: $rate frames a second, above the cap"
  else
    fail "$size: frame statistics: $(cat "$frames/saver-stats.txt" 2>/dev/null)"
  fi
  after=$(wine "$helper" settings 2>/dev/null | tr -d '\r')
  if [ "$size" = 152x112 ]; then
    # A key holding only the colour: the preview keeps the colour it read.
    grep -qxF "000_100 dword $red" <<<"$after" && grep -qxF "000_102 dword $blue" <<<"$after" &&
      pass "$size: the stored colour is kept" || fail "$size: settings after: $after"
  else
    # A whole key: the preview, which changes nothing, leaves it as it was.
    [ -n "$before" ] && [ "$before" = "$after" ] && pass "$size: the settings are as before" ||
      fail "$size: settings changed: before '$before' after '$after'"
  fi
  touch "$stop"
  wait_exit "$parent_pid" 10
done

# --- The configuration dialog's live preview, end to end ----------------------
# Its frames read back while the dialog shows the stored settings; Escape
# (Cancel) leaves the registry as it was; the drawing thread ended with the
# dialog (its statistics are written when its context goes).
frames="$work/frames-dialog"
mkdir -p "$frames"
before=$(wine "$helper" settings 2>/dev/null | tr -d '\r')
FROSTEL_READBACK_DIR="$(winpath "$frames")" FROSTEL_READBACK_EVERY=5 wine "$readback" /c >/dev/null 2>&1 &
dialog_pid=$!
pids+=("$dialog_pid")
wait_poll=0.05 wait_for_file "$frames/dialog-000060.ppm" 30
if [ -f "$frames/dialog-000060.ppm" ]; then
  convert "$frames/dialog-000060.ppm" "$out/dialog-preview.png"
  bg=$(background_share "$frames/dialog-000060.ppm")
  white=$(white_share "$frames/dialog-000060.ppm")
  changed=$(changed_pixels "$frames/dialog-000030.ppm" "$frames/dialog-000060.ppm")
  at_least "$bg" 0.5 && at_least "$white" 0.002 && at_least "$changed" 20 &&
    pass "the dialog's live preview draws the stored colour, flakes and motion ($bg, $white, $changed)" ||
    fail "dialog preview: background $bg, white $white, changed $changed"
else
  fail "the dialog's live preview read back no frames: $(ls "$frames")"
fi
title="Frostel Screen Saver v1.0"
if dialog=$(wait_for_window "$title" 30); then
  focus_window "$dialog" "$title" || fail "the dialog never took the keyboard focus"
  xdotool key Escape
fi
if wait_exit "$dialog_pid" 10; then
  [ -f "$frames/dialog-stats.txt" ] && pass "the live preview's thread ended with the dialog" ||
    fail "the dialog ended without its preview's context released"
else
  fail "the dialog is still open 10 s after Escape"
fi
after=$(wine "$helper" settings 2>/dev/null | tr -d '\r')
[ -n "$before" ] && [ "$before" = "$after" ] && pass "Cancel leaves the registry as it was" ||
  fail "settings changed by Cancel: before '$before' after '$after'"

# Processor time of the shipped preview at 152 x 112: user and system ticks
# of the process (and any child it has) over 10 s, after 2 s of start-up.
ticks() {
  local pid=$1 total=0 p
  for p in $pid $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$p/stat")))
  done
  echo "$total"
}
frames="$work/frames-cpu"
mkdir -p "$frames"
start_preview 152 112 "$scr"
# The measurement's own times (start-up left out, then 10 s), not waits.
sleep 2
t0=$(ticks "$preview_pid") s0=$(date +%s.%N)
sleep 10
t1=$(ticks "$preview_pid") elapsed=$(seconds_since "$s0")
hz=$(getconf CLK_TCK)
awk -v d=$((t1 - t0)) -v hz="$hz" -v e="$elapsed" \
  'BEGIN { printf "measured: the preview at 152x112 used %.1f%% of one processor over %.1f s\n", 100 * d / hz / e, e }'
end_with_parent || fail "the shipped preview outlived its parent by more than a second"

[ "$failures" -eq 0 ] || exit 1
echo "preview e2e: all checks passed"
