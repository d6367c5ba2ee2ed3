#!/usr/bin/env bash
# Test emulator for the Windows build: runs a program under Wine. Output goes
# through a file so that Wine's own background processes, which inherit the
# standard handles, never keep CTest's pipes open after the test ends.
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
