#!/usr/bin/env bash
# scripts/release.sh from two clones of the same commit in different folders
# (different paths and path lengths, one with spaces, each with its own
# build/release): the same files, byte for byte, checksums that hold, and a
# Debian package of which lintian -I --pedantic says nothing at all. Then a
# release of a commit that cannot build fails and leaves the release made
# before as it was.
#   release_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
scratch=$2
if ! commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null); then
  echo "not a git checkout: release.sh builds a commit"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
clones=("$scratch/first/frostel" "$scratch/second/a longer folder/frostel clone")
for clone in "${clones[@]}"; do
  mkdir -p "$(dirname "$clone")"
  if ! git clone -q --no-checkout "$source_dir" "$clone" || ! git -C "$clone" checkout -q "$commit"; then
    echo "FAIL: cannot clone $source_dir at $commit into $clone"
    exit 1
  fi
  if ! FROSTEL_JOBS=${FROSTEL_JOBS:-2} bash "$clone/scripts/release.sh" >"$clone.log" 2>&1; then
    tail -n 30 "$clone.log"
    echo "FAIL: release.sh in $clone"
    exit 1
  fi
done
version=$(head -n1 "$source_dir/VERSION")
deb=frostel_${version}_$(dpkg --print-architecture).deb
expected="Frostel.scr FrostelSetup-$version.exe SHA256SUMS frostel-web-$version.zip $deb"
for clone in "${clones[@]}"; do
  files=$(cd "$clone/build/release" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [ "$files" = "$expected" ] || { echo "FAIL: $clone made: $files"; fail=1; }
  (cd "$clone/build/release" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: $clone's checksums"; fail=1; }
done
for file in $expected; do
  if cmp "${clones[0]}/build/release/$file" "${clones[1]}/build/release/$file"; then
    echo "ok: $file is the same from both clones"
  else
    echo "FAIL: $file differs between the clones"
    fail=1
  fi
done
# The web zip: one folder of the page's static files.
listing=$(unzip -Z1 "${clones[0]}/build/release/frostel-web-$version.zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
want=""
for name in README.txt embed-demo.css embed-demo.html embed-demo.js frostel-embed.js frostel-wasm.js frostel.js \
  frostel.wasm index.html manifest.webmanifest page.css page.js sw.js web-icon-192.png web-icon-32.png web-icon-512.png; do
  want+="frostel-web-$version/$name "
done
[ "$listing" = "$want" ] || { echo "FAIL: the web zip holds: $listing"; fail=1; }
tags=$(lintian -I --pedantic "${clones[0]}/build/release/$deb" 2>&1 | grep -v 'running with root privileges')
if [ -n "$tags" ]; then
  echo "$tags"
  echo "FAIL: lintian -I --pedantic reports tags"
  fail=1
else
  echo "ok: lintian -I --pedantic reports nothing"
fi

# A commit whose build fails (no version): the release before stays.
first=${clones[0]}
before=$(cat "$first/build/release/SHA256SUMS")
echo "not a version" >"$first/VERSION"
git -C "$first" -c user.name=test -c user.email=test@example.invalid commit -q -am "a version that cannot build"
if FROSTEL_JOBS=${FROSTEL_JOBS:-2} bash "$first/scripts/release.sh" >"$first.failed.log" 2>&1; then
  echo "FAIL: release.sh of a commit that cannot build succeeded"
  fail=1
elif [ "$(cat "$first/build/release/SHA256SUMS" 2>/dev/null)" = "$before" ] &&
  (cd "$first/build/release" && sha256sum --quiet -c SHA256SUMS); then
  echo "ok: a failed release leaves the one before in build/release"
else
  echo "FAIL: a failed release.sh changed build/release"
  fail=1
fi

[ $fail -eq 0 ] && echo PASS
exit $fail
