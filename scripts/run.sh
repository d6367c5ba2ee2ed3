#!/usr/bin/env bash
# Builds what the snowfall needs and shows it: in a window of its own
# (frostel, X11) when an X display can be opened, otherwise as a frame drawn
# offscreen (frostel-render) into a PNG file whose name it prints. It
# installs only the packages that needs (scripts/setup.sh run).
#
# With --windows it also cross-builds the Windows saver, Frostel.scr, and
# with --wine runs that under Wine (both install the MinGW-w64 or Wine
# packages first).
#
#   bash scripts/run.sh                      the snowfall in a window
#   bash scripts/run.sh -speed fast -root    any frostel options (frostel --help)
#   bash scripts/run.sh --windows            also build Frostel.scr
#   bash scripts/run.sh --wine [/s|/c]       Frostel.scr under Wine (default /s)
#   bash scripts/run.sh --web [PORT]         the web page, built and served on
#                                            127.0.0.1 (a free port by default)
#   FROSTEL_BUILD_ROOT  where the build goes (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0
case ${1:-} in
  --windows) windows=1; shift ;;
  --wine) windows=2 ;;
  --web)
    bash scripts/setup.sh web
    build_root=${FROSTEL_BUILD_ROOT:-build}
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web -B "$build_root/web" >/dev/null
    cmake --build "$build_root/web" -j "$(nproc)"
    echo "Built the web page: $build_root/web/site (static files for any static host)."
    exec node web/serve.mjs "$build_root/web/site" "${2:-0}"
    ;;
esac
case $windows in
  0) bash scripts/setup.sh run ;;
  1) bash scripts/setup.sh run windows ;;
  2) bash scripts/setup.sh wine ;;
esac

build_root=${FROSTEL_BUILD_ROOT:-build}
build=$build_root/native
jobs=$(nproc)

if [ $windows -ne 0 ]; then
  cmake --preset windows -B "$build_root/windows" -DFROSTEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_root/windows" --target Frostel -j "$jobs"
  scr="$build_root/windows/shell/Frostel.scr"
  echo "Built the Windows saver: $scr"
fi

if [ "${1:-}" = "--wine" ]; then
  shift
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "Frostel.scr needs an X display to run under Wine (DISPLAY is not usable)." >&2
    exit 1
  fi
  # A prefix of its own, made once, so the user's ~/.wine is left alone.
  export WINEPREFIX="$PWD/$build_root/wine-run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -d "$WINEPREFIX" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
  fi
  echo "Frostel.scr ${1:-/s} under Wine: a key press, a click or moving the mouse ends it."
  exec wine "$scr" "${1:-/s}"
fi

# Neither the tests nor the developer tools: their packages are the test set's.
cmake --preset native -B "$build" -DFROSTEL_BUILD_TESTS=OFF -DFROSTEL_BUILD_DEV_TOOLS=OFF >/dev/null
cmake --build "$build" --target frostel frostel-render -j "$jobs"
echo "Built $build/x11/frostel and $build/tools/render/frostel-render."

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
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
case $build in
  /*) prefix="$build/snowfall" ;;
  *) prefix="$PWD/$build/snowfall" ;;
esac
rm -f "$prefix-0001.png"
"$build/tools/render/frostel-render" --width 1280 --height 720 --seed "$RANDOM" --output "$prefix"
echo "Wrote $prefix-0001.png (1280 x 720)."
