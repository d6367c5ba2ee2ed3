#!/usr/bin/env bash
# scripts/release.sh twice from the same commit, into two different
# folders: the same files, byte for byte, and checksums that hold.
#   release_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
scratch=$2
if ! git -C "$source_dir" rev-parse HEAD >/dev/null 2>&1; then
  echo "not a git checkout: release.sh builds a commit"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
for run in first second; do
  if ! FROSTEL_JOBS=${FROSTEL_JOBS:-2} FROSTEL_RELEASE_DIR="$scratch/$run" \
    bash "$source_dir/scripts/release.sh" >"$scratch/$run.log" 2>&1; then
    tail -n 30 "$scratch/$run.log"
    echo "FAIL: the $run release.sh run"
    exit 1
  fi
done
version=$(sed -n 's/^project(Frostel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
expected="Frostel.scr FrostelSetup-$version.exe SHA256SUMS frostel-web-$version.zip frostel_${version}_$(dpkg --print-architecture).deb"
for run in first second; do
  files=$(cd "$scratch/$run" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [ "$files" = "$expected" ] || { echo "FAIL: the $run run made: $files"; fail=1; }
  (cd "$scratch/$run" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: the $run run's checksums"; fail=1; }
done
for file in $expected; do
  if cmp "$scratch/first/$file" "$scratch/second/$file"; then
    echo "ok: $file is the same in both runs"
  else
    echo "FAIL: $file differs between the runs"
    fail=1
  fi
done
# The web zip: one folder of the page's static files.
listing=$(unzip -Z1 "$scratch/first/frostel-web-$version.zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
want="frostel-web-$version/frostel.js frostel-web-$version/frostel.wasm frostel-web-$version/index.html frostel-web-$version/page.css frostel-web-$version/page.js "
[ "$listing" = "$want" ] || { echo "FAIL: the web zip holds: $listing"; fail=1; }
[ $fail -eq 0 ] && echo PASS
exit $fail
