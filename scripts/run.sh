#!/usr/bin/env bash
# Builds what the snowfall needs and shows it: in a window of its own
# (frostel, X11) when an X display can be opened, otherwise as a frame drawn
# offscreen (frostel-render) into a PNG file whose name it prints.
#
#   bash scripts/run.sh                      the snowfall in a window
#   bash scripts/run.sh -speed fast -root    any frostel options (frostel --help)
#   FROSTEL_BUILD_ROOT  where the build goes (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${FROSTEL_BUILD_ROOT:-build}/native
jobs=$(nproc)
cmake --preset native -B "$build" >/dev/null

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cmake --build "$build" --target frostel -j "$jobs"
  echo "The snowfall on display $DISPLAY: a key press in its window, or closing it, ends it."
  exec "$build/x11/frostel" "$@"
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "The X display '$DISPLAY' cannot be opened, so frostel cannot show the snowfall in a window."
else
  echo "There is no X display (DISPLAY is not set), so frostel cannot show the snowfall in a window."
fi
echo "Drawing a frame offscreen with frostel-render instead."
[ $# -eq 0 ] || echo "(The options given are frostel's; frostel-render does not take them.)"
cmake --build "$build" --target frostel-render -j "$jobs"
case $build in
  /*) prefix="$build/snowfall" ;;
  *) prefix="$PWD/$build/snowfall" ;;
esac
rm -f "$prefix-0001.png"
"$build/tools/render/frostel-render" --width 1280 --height 720 --seed "$RANDOM" --output "$prefix"
echo "Wrote $prefix-0001.png (1280 x 720)."
