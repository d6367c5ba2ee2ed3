#!/usr/bin/env bash
# OpenGL stays in render/: the libraries of the snowfall and the framework
# cannot include an OpenGL header, and the programs that test the snowfall
# without a context link no OpenGL library.
#   no_gl_above_render.sh <c++ compiler> <objdump> <GL program> \
#     --includes <library> <its include directories, ;-separated> ... \
#     --programs <program> ...
# The GL program (one that draws) must show an OpenGL library, so that the
# look for one is known to find it.
set -uo pipefail
cxx=$1
objdump=$2
control=$3
shift 3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

gl_libraries='libGL\.|libGLU|libGLX|libOpenGL|libOSMesa|opengl32\.dll|glu32\.dll'

probe=$(mktemp --suffix=.cpp)
trap 'rm -f "$probe"' EXIT

libraries() {
  "$objdump" -p "$1" 2>/dev/null | sed -nE 's/^[[:space:]]*(NEEDED[[:space:]]+|DLL Name: )//p'
}

mode=
while [ $# -gt 0 ]; do
  case $1 in
    --includes | --programs)
      mode=$1
      shift
      continue
      ;;
  esac
  if [ "$mode" = --includes ]; then
    library=$1
    dirs=$2
    shift 2
    flags=()
    IFS=';' read -ra list <<<"$dirs"
    for d in "${list[@]}"; do [ -n "$d" ] && flags+=("-I$d"); done
    for header in GL/gl.h GL/glu.h render/gl.h; do
      printf '#include <%s>\n' "$header" >"$probe"
      if out=$("$cxx" -std=c++17 -fsyntax-only "${flags[@]}" "$probe" 2>&1); then
        fail "$library compiles with <$header>"
      elif grep -q "OpenGL belongs in render/" <<<"$out"; then
        pass "$library cannot include <$header>"
      else
        fail "$library: <$header> fails for another reason: $out"
      fi
    done
  else
    program=$1
    shift
    found=$(libraries "$program")
    if [ -z "$found" ]; then
      fail "$objdump lists no libraries of $program"
    elif gl=$(grep -iE "$gl_libraries" <<<"$found"); then
      fail "$(basename "$program") links $gl"
    else
      pass "$(basename "$program") links no OpenGL library ($(tr '\n' ' ' <<<"$found"))"
    fi
  fi
done

if ! libraries "$control" | grep -qiE "$gl_libraries"; then
  fail "the drawing program $(basename "$control") shows no OpenGL library: the look for one finds nothing"
fi

[ $failures -eq 0 ] || exit 1
echo "OpenGL stays in render/"
