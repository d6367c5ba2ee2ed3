#!/usr/bin/env bash
# run.sh installs only the "run" set of scripts/setup.sh. This builds frostel
# and frostel-render the way run.sh does, in a scratch folder, and checks that
# every file the build used from the system (headers, libraries, the
# compiler, cmake, ninja, and xdpyinfo that run.sh calls) and every library
# the programs load when they run (Mesa's GLX and its software driver
# included) belongs to a package of that set or to one the set depends on. A new library used
# without adding its package to the set fails here, not on a user's machine.
#   run_set_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

mapfile -t run_set < <(bash "$source_dir/scripts/setup.sh" --list run)
if [ ${#run_set[@]} -eq 0 ]; then
  echo "FAIL: the run set is empty"
  exit 1
fi

# The run set's packages and everything they pull in (Depends, Pre-Depends).
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${run_set[@]}" 2>/dev/null |
  grep -v '^ ' | sed 's/:.*//' | sort -u >"$scratch/closure"

# As run.sh configures and builds (the preset, tests and developer tools off).
cmake -S "$source_dir" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFROSTEL_BUILD_TESTS=OFF -DFROSTEL_BUILD_DEV_TOOLS=OFF >"$scratch/configure.log" 2>&1 || {
  cat "$scratch/configure.log"
  echo "FAIL: configure"
  exit 1
}
cmake --build "$scratch/build" --target frostel frostel-render -j 4 >"$scratch/build.log" 2>&1 || {
  tail -n 40 "$scratch/build.log"
  echo "FAIL: build"
  exit 1
}

{
  # Every header the compiler read, every library the links used.
  ninja -C "$scratch/build" -t deps | sed -n 's/^    \(\/.*\)/\1/p'
  ninja -C "$scratch/build" -t inputs frostel frostel-render | grep '^/'
  # The programs: compiler, build tools, and what run.sh itself calls.
  for tool in c++ "$(grep -m1 '^CMAKE_CXX_COMPILER:' "$scratch/build/CMakeCache.txt" | cut -d= -f2)" \
    cmake ninja xdpyinfo; do
    [ -n "$tool" ] && command -v "$tool"
  done
  ls "$(dirname "$(dirname "$(command -v cmake)")")"/share/cmake-*/Modules/FindOpenGL.cmake
  # What the programs load: their libraries, and for GLX on X the Mesa
  # vendor library and the software driver it opens (not seen by ldd).
  for program in "$scratch/build/x11/frostel" "$scratch/build/tools/render/frostel-render"; do
    ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p'
  done
  multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
  ls /usr/lib/"$multiarch"/libGLX_mesa.so.0 /usr/lib/"$multiarch"/dri/swrast_dri.so
} | grep -v -e "^$source_dir/" -e "^$scratch/" | sort -u >"$scratch/used"

if [ ! -s "$scratch/used" ]; then
  echo "FAIL: found no system file that the build used"
  exit 1
fi

missing=0
checked=0
while read -r file; do
  owner=$(dpkg -S "$file" 2>/dev/null | head -n1 | cut -d: -f1)
  if [ -z "$owner" ]; then
    real=$(realpath "$file")
    owner=$(dpkg -S "$real" 2>/dev/null | head -n1 | cut -d: -f1)
    # usrmerge: /usr/lib/x → /lib/x as dpkg knows it
    [ -z "$owner" ] && owner=$(dpkg -S "${real#/usr}" 2>/dev/null | head -n1 | cut -d: -f1)
  fi
  if [ -z "$owner" ]; then
    echo "no package owns $file"
    missing=1
    continue
  fi
  checked=$((checked + 1))
  # Packages that are on every Debian machine (essential) need no naming.
  if ! grep -qx "$owner" "$scratch/closure" &&
    [ "$(dpkg-query -W -f='${Essential}' "$owner" 2>/dev/null)" != yes ]; then
    echo "$file comes from $owner, which the run set does not install"
    missing=1
  fi
done <"$scratch/used"

if [ $missing -ne 0 ]; then
  echo "FAIL: the run set of scripts/setup.sh lacks packages the build uses"
  exit 1
fi
echo "PASS: $checked system files, all from the run set (${run_set[*]})"
