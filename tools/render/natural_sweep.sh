#!/usr/bin/env bash
# The natural motion's long measurements, for docs/MOTION.md: frostel-render
# --census, --pops and --rows over 6 seeds x 300 s at 16:9 and 4:3, and the
# pops at every shape from 9:16 to a span of three 16:9 monitors, with both
# flake appearances. Prints one line per run. Frames are small (the measures
# count flakes, not pixels, except the row cover) and 0.1 s apart.
#
#   tools/render/natural_sweep.sh [frostel-render] [extra frostel-render options]
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build/native/tools/render/frostel-render}
shift || true
seconds=300
step=0.1
frames=$(awk -v s="$seconds" -v t="$step" 'BEGIN { printf "%d", s / t }')

one() {  # label, then frostel-render options
  local label=$1
  shift
  printf '%-28s %s\n' "$label" "$("$tool" --no-files --frames "$frames" --step "$step" "$@" | tr '\n' ' ')"
}

for shape in 480x270 320x240; do
  for seed in 1 2 3 4 5 6; do
    one "$shape seed $seed" --width "${shape%x*}" --height "${shape#*x}" --seed "$seed" --census --pops --rows 8 "$@"
  done
done
for shape in 180x320 320x240 480x270 630x270 640x180; do
  for appearance in classic fade; do
    one "$shape $appearance" --width "${shape%x*}" --height "${shape#*x}" --seed 11 --pops --census \
      --flake-appearance "$appearance" "$@"
  done
done
one "span of three 16:9" --width 960 --height 180 --monitors 320x180+0+0,320x180+320+0,320x180+640+0 \
  --monitors span --seed 11 --cover 8 "$@"
