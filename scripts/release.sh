#!/usr/bin/env bash
# Builds the release from the committed tree (HEAD, as `git archive` gives
# it; uncommitted changes are left out) into build/release/:
#   Frostel.scr                  the Windows saver (stripped)
#   FrostelSetup-<version>.exe   its installer
#   frostel_<version>_<arch>.deb the Debian package
#   frostel-web-<version>.zip    the web page: a folder frostel-web-<version>/
#                                of static files for any static host
#   SHA256SUMS                   their checksums (sha256sum -c SHA256SUMS)
# Two runs from the same commit give the same bytes: every time stamp is the
# commit's (SOURCE_DATE_EPOCH), the linker writes none, build paths are
# mapped away, and the archives are made in a fixed order. The files are
# made beside the release folder (<folder>.work) and replace what it held
# only once all of them are made: a failed build leaves the last release.
#   FROSTEL_RELEASE_DIR  where the files go (default: build/release)
#   FROSTEL_JOBS         parallel build jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release

out=$(realpath -m "${FROSTEL_RELEASE_DIR:-build/release}")
work="$out.work"
jobs=${FROSTEL_JOBS:-$(nproc)}
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are not part of the release; it builds $commit" >&2
fi
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export TZ=UTC LC_ALL=C

rm -rf "$work"
mkdir -p "$work/src" "$work/out"
git archive --format=tar HEAD | tar -x -C "$work/src"
src=$work/src
made=$work/out
# The build paths mapped away, through a response file: CMake splits its
# flags at spaces, and the folder may have some in its path.
case $work in
  *'"'* | *'\'* | *"'"*)
    echo "release.sh: the path $work has a quote or a backslash in it; choose another (FROSTEL_RELEASE_DIR)" >&2
    exit 1
    ;;
esac
flags_file=$(mktemp)
trap 'rm -f "$flags_file"' EXIT
case $flags_file in
  *[[:space:]]*)
    echo "release.sh: the temporary folder's path $flags_file has spaces in it; set TMPDIR to another" >&2
    exit 1
    ;;
esac
printf '"-ffile-prefix-map=%s=."\n' "$work" >"$flags_file"
prefix_map="@$flags_file"

echo "=== Frostel.scr and the installer"
cmake -S "$src" -B "$work/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DFROSTEL_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
cmake --build "$work/windows" --target Frostel installer -j "$jobs"

echo "=== frostel and the Debian package"
# Debian's hardening flags, all of them (full RELRO: -z now too), as a
# Debian build with hardening=+all would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS) $prefix_map"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $prefix_map"
cmake -S "$src" -B "$work/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFROSTEL_BUILD_TESTS=OFF \
  -DFROSTEL_BUILD_DEV_TOOLS=OFF -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$work/native" --target frostel frostel-wayland -j "$jobs"

echo "=== the web page"
version=$(head -n1 "$src/VERSION")
export NODE_PATH=/usr/share/nodejs
cmake -S "$src" -B "$work/web" -G Ninja -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFROSTEL_BUILD_TESTS=OFF -DCMAKE_CXX_LINKER_LAUNCHER="env;NODE_PATH=$NODE_PATH" \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
cmake --build "$work/web" -j "$jobs"
web="frostel-web-$version"
mkdir -p "$work/zip"
cp -r "$work/web/site" "$work/zip/$web"
# The same bytes every time: the commit's time stamps, a fixed file order,
# no extra fields (owners, Unix times).
find "$work/zip/$web" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
chmod -R u=rwX,go=rX "$work/zip/$web"
(cd "$work/zip" && find "$web" | LC_ALL=C sort | zip -X -D -q -@ "$made/$web.zip")

cp "$work/windows/shell/Frostel.scr" "$made/"
cp "$work/windows/packaging/"FrostelSetup-*.exe "$made/"
bash "$src/packaging/make-deb.sh" "$work/native/x11/frostel" "$made" "$work/native/wayland/frostel-wayland" >/dev/null
touch -d "@$SOURCE_DATE_EPOCH" "$made"/*
(cd "$made" && sha256sum Frostel.scr FrostelSetup-*.exe frostel_*.deb frostel-web-*.zip >SHA256SUMS)
# Everything is made: now the release folder holds this release only.
rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$made" "$out"
rm -rf "$work"

echo "=== build/release from $commit"
(cd "$out" && ls -l && cat SHA256SUMS)
