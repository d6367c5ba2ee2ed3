#!/usr/bin/env bash
# Incremental builds of Frostel.scr: a change to any file the resource
# compiler reads rebuilds the resource object that Frostel.scr links. A copy
# of the source tree is configured and the object built once; then each file
# of resources/ is touched in turn: the object must be rebuilt, and a second
# build must find nothing to do.
#   resource_dependencies.sh <source dir> <toolchain file>
set -uo pipefail
src=$1
toolchain=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Files of resources/ that the resource compiler does not read (the
# installer's Finish page picture is makensis's, the web page's icons are
# the page's). The *.in files are read by
# CMake, which writes what the compiler reads only when it changes: they are
# checked by changing them, below.
not_read="CMakeLists.txt installer-finish.bmp web-icon-32.png web-icon-192.png web-icon-512.png"

mkdir -p "$work/src"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf - || exit 1
if ! cmake -S "$work/src" -B "$work/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DFROSTEL_BUILD_TESTS=OFF >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  exit 1
fi
object=$(ninja -C "$work/b" -t targets all | grep -o '^shell/CMakeFiles/Frostel\.dir/[^:]*frostel\.rc\.res' | head -n1)
if [ -z "$object" ]; then
  echo "no resource object for Frostel.scr in the build" >&2
  exit 1
fi
inputs=$(ninja -C "$work/b" -t query shell/Frostel.scr)
grep -qF "$object" <<<"$inputs" &&
  pass "Frostel.scr links $object" || fail "Frostel.scr does not link $object"

# Builds the object; prints how many edges ninja ran.
build() { ninja -C "$work/b" "$object" | grep -c 'Building RC object'; }

[ "$(build)" = 1 ] || fail "the first build did not compile the resources"
[ "$(build)" = 0 ] && pass "a second build has nothing to do" || fail "the resources rebuild every time"

checked=0
for file in "$work/src/resources"/*; do
  name=$(basename "$file")
  case " $not_read " in *" $name "*) continue ;; esac
  case $name in *.in) continue ;; esac
  touch "$file"
  ran=$(build)
  if [ "$ran" = 1 ]; then
    again=$(build)
    [ "$again" = 0 ] && pass "touching $name rebuilds the resources once" ||
      fail "after touching $name the resources rebuild again"
  else
    fail "touching $name rebuilds nothing"
  fi
  checked=$((checked + 1))
done
# Guards against a glob that matched nothing: the scripts, the ids, the icon,
# the manifest and the packed assets.
[ "$checked" -ge 7 ] || fail "only $checked files of resources/ found"

# A changed manifest reaches the object, not only its time stamp.
marker="rebuilt-$$-$RANDOM"
sed -i "s|</assembly>|<!-- $marker --></assembly>|" "$work/src/resources/frostel.manifest.in"
build >/dev/null
grep -qaF "$marker" "$work/b/$object" && pass "the changed manifest is in the resources" ||
  fail "the resources hold the old manifest"
# So does a changed version header.
echo "// $marker" >>"$work/src/resources/frostel_version.h.in"
[ "$(build)" = 1 ] && pass "a changed version header rebuilds the resources" ||
  fail "a changed version header rebuilds nothing"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all resource dependency checks passed"
