#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Frostel need.
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  zlib1g-dev libgtest-dev libbenchmark-dev
  libosmesa6-dev libglu1-mesa-dev libgl-dev libpng-dev libx11-dev libxext-dev libxrandr-dev libfreetype-dev
  fonts-dejavu-core
  wine wine64 xvfb x11-apps x11-utils xdotool imagemagick
  libxinerama-dev xserver-xephyr
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
