#!/usr/bin/env bash
# Installs the Debian packages that a command needs. As root it runs
# apt-get; otherwise it prints the command to run.
#
#   bash scripts/setup.sh [SET...]      install the sets (default: test)
#   bash scripts/setup.sh --list SET... print their packages, one a line
#
# Sets (each includes the ones it builds on):
#   run      build and run the snowfall on Linux: frostel, frostel-render
#   windows  cross-build Frostel.scr with MinGW-w64
#   wine     windows, and run Frostel.scr under Wine
#   release  run and windows, and what frostel-wayland builds with, and
#            make the installer and the Debian package
#   web      run, and build the web page (emscripten) and serve it (node)
#   wayland  run, and build frostel-wayland and test it in headless
#            compositors (sway, swayidle, grim, wtype, weston)
#   test     everything the tests need (every set above but bench, and the
#            test tools: for the web page Chromium and npm, which some nodejs
#            packages bring themselves, so it is installed only where missing)
#   bench    wine and run, and what tools/bench/cpu_per_second.sh measures
#            against (XScreenSaver's GL hacks) and with (Xvfb, libXdamage)
set -euo pipefail

RUN_PACKAGES=(
  cmake ninja-build g++
  zlib1g-dev libosmesa6-dev libgl-dev libopengl-dev libpng-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  x11-utils
)
WINDOWS_PACKAGES=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
)
WINE_PACKAGES=(wine wine64 x11-utils)
RELEASE_PACKAGES=(nsis python3 dpkg-dev lintian man-db git zip emscripten)
WEB_PACKAGES=(emscripten nodejs)
# frostel-wayland's build: the client library, wayland-scanner and the
# protocol files (xdg-shell; wlr-layer-shell in the Rust crate's package).
WAYLAND_BUILD_PACKAGES=(libwayland-dev wayland-protocols librust-wayland-protocols-dev libegl-dev libopengl-dev)
WAYLAND_TEST_PACKAGES=(sway swayidle grim wtype weston imagemagick python3)
BENCH_PACKAGES=(xvfb xdotool libxdamage-dev xscreensaver-gl xscreensaver-gl-extra git)
PACKAGES=(
  clang libclang-rt-14-dev
  libgtest-dev libbenchmark-dev libfreetype-dev
  fonts-dejavu-core
  xvfb x11-apps xdotool imagemagick libxml2-utils unzip
  xserver-xephyr x11-xserver-utils
  xscreensaver
  chromium
)

set_packages() {
  case $1 in
    run) printf '%s\n' "${RUN_PACKAGES[@]}" ;;
    windows) printf '%s\n' "${WINDOWS_PACKAGES[@]}" ;;
    wine) set_packages windows && printf '%s\n' "${WINE_PACKAGES[@]}" ;;
    release)
      set_packages run && set_packages windows &&
        printf '%s\n' "${WAYLAND_BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}"
      ;;
    web) set_packages run && printf '%s\n' "${WEB_PACKAGES[@]}" ;;
    wayland)
      set_packages run && printf '%s\n' "${WAYLAND_BUILD_PACKAGES[@]}" "${WAYLAND_TEST_PACKAGES[@]}"
      ;;
    test)
      set_packages release && set_packages wine && set_packages web && set_packages wayland &&
        printf '%s\n' "${PACKAGES[@]}"
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    bench) set_packages run && set_packages wine && printf '%s\n' "${BENCH_PACKAGES[@]}" ;;
    *)
      echo "setup.sh: unknown set '$1' (run, windows, wine, release, web, wayland, test, bench)" >&2
      return 1
      ;;
  esac
}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
[ $# -gt 0 ] || set -- test
wanted=()
for set_name in "$@"; do
  names=$(set_packages "$set_name") || exit 2
  mapfile -t -O "${#wanted[@]}" wanted <<<"$names"
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)
if [ $list -eq 1 ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold dpkg's lock (a second test run, unattended
# upgrades): wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
