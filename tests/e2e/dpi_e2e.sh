#!/usr/bin/env bash
# Frostel.scr at 100 % and 150 % scaling under Wine (LogPixels 96 and 144):
# the configuration dialog grows with the scale and its swatch still shows
# the colour over the whole fill inside its frame, and the full-screen saver
# covers the whole screen in physical pixels (its window and viewport; a
# window or viewport in scaled pixels would leave the right and top of the
# screen undrawn). Leaves the dialog's screenshots at both scales and the
# saver's at 144 in the folder given.
#   dpi_e2e.sh <Frostel.scr> <e2e_helper.exe> <output folder>
set -uo pipefail

scr=$1
helper=$2
out=$3
source "$(dirname "$0")/e2e_common.sh"

title="Frostel Screen Saver v1.0"
swatch="#CCE5FF"    # the default background colour
saver_bg="#336699"  # 20, 40, 60 hundredths

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# Wine reads the scale when its server starts: each change restarts it, and
# waits until the old server has gone before the next start (a start that
# meets a server still going down can hang).
restart_wine() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}
set_dpi() {
  restart_wine
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$work/reg.log" 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >>"$work/reg.log" 2>&1
  restart_wine
}
trap 'set_dpi 96; cleanup' EXIT

find_dialog() { wait_for_window "$title" 30; }
# True when image $1 shows the swatch's colour over a box of at least 20 x
# 10 pixels (the dialog has drawn its controls).
swatch_drawn() {
  local w h rest
  read -r w h rest < <(convert "$1" -fuzz 1% -fill black +opaque "$swatch" -trim -format "%w %h" info: 2>/dev/null)
  [ -n "${h:-}" ] && at_least "$w" 20 && at_least "$h" 10
}

# Opens /c at $1 dpi; leaves "width height swatch-width swatch-height" of the
# dialog and its swatch fill in $work/dialog-$1.txt and the dialog's picture.
measure_dialog() {
  local dpi=$1 pid dialog
  set_dpi "$dpi"
  wine "$helper" prepare 80 90 100 >"$work/prepare-$dpi.log" 2>&1 || fail "could not prepare the key at $dpi dpi"
  wine "$scr" /c >"$work/configure-$dpi.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if ! dialog=$(find_dialog); then
    fail "no dialog at $dpi dpi within 30 s; /c $(kill -0 "$pid" 2>/dev/null && echo "still runs" || echo "ended"), said: $(tr -d '\r' <"$work/configure-$dpi.log")"
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  capture_until "$work/screen-$dpi.png" 30 swatch_drawn && capture_until_still "$work/screen-$dpi.png" 30 ||
    fail "the dialog at $dpi dpi never finished drawing its swatch"
  convert "$work/screen-$dpi.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/config-dialog-$dpi.png"
  read -r sw sh sx sy < <(convert "$out/config-dialog-$dpi.png" -fuzz 1% -fill black +opaque "$swatch" -trim \
    -format "%w %h %[fx:page.x] %[fx:page.y]" info:)
  # The fill is one rectangle: every pixel of its bounding box has the colour.
  local filled
  filled=$(convert "$out/config-dialog-$dpi.png" -crop "${sw}x${sh}+${sx}+${sy}" +repage -fuzz 1% -fill white \
    -opaque "$swatch" -fill black +opaque white -format "%[fx:mean]" info:)
  echo "$WIDTH $HEIGHT $sw $sh $filled" >"$work/dialog-$dpi.txt"
  xdotool key Escape
  wait_exit "$pid" 10
  kill "$pid" 2>/dev/null
}

measure_dialog 96
measure_dialog 144
read -r w96 h96 sw96 sh96 f96 <"$work/dialog-96.txt"
read -r w144 h144 sw144 sh144 f144 <"$work/dialog-144.txt"
echo "96 dpi: dialog ${w96}x${h96}, swatch ${sw96}x${sh96} ($f96 filled)"
echo "144 dpi: dialog ${w144}x${h144}, swatch ${sw144}x${sh144} ($f144 filled)"
for pair in "$w144 $w96 dialog width" "$h144 $h96 dialog height" "$sw144 $sw96 swatch width" "$sh144 $sh96 swatch height"; do
  read -r a b what rest <<<"$pair"
  r=$(ratio "$a" "$b")
  near "$r" 1.5 0.12 && pass "$what $rest grows by $r at 150 %" || fail "$what $rest: $a at 144 dpi, $b at 96 ($r)"
done
for f in "$f96" "$f144"; do
  at_least "$f" 0.99 && pass "the swatch's fill is whole ($f)" || fail "the swatch's fill has holes or a wrong shape ($f)"
done

# --- The saver at 150 %: every quarter of the physical screen is drawn --------
set_dpi 144
wine "$helper" prepare 20 40 60 >"$work/prepare-saver.log" 2>&1 || fail "could not store the colour"
wine "$scr" /s >"$work/saver.log" 2>&1 &
saver=$!
pids+=("$saver")
ok=0
covers_screen() { every_quarter "$1" "$saver_bg"; }
capture_until "$work/saver.png" 30 covers_screen && ok=1
cp "$work/saver.png" "$out/saver-144dpi.png" 2>/dev/null
read -r sw shh < <(identify -format "%w %h" "$work/saver.png")
[ "$ok" = 1 ] && pass "at 144 dpi the snowfall covers the ${sw}x${shh} screen in every quarter ($quarters)" ||
  fail "at 144 dpi not every quarter is drawn: $quarters"
xdotool key space
wait_exit "$saver" 10

finish "screenshots: $out/config-dialog-96.png $out/config-dialog-144.png $out/saver-144dpi.png" \
  "all scaling checks passed"
