#!/usr/bin/env bash
# Frostel.scr as a user gets it: stripped of debug information, with the
# version resource (the project's version) and the icon at every size, each
# image loaded by Windows (Wine) as an icon at its size.
#   scr_resources_test.sh FROSTEL_SCR RESOURCE_PROBE VERSION [OBJDUMP]
set -uo pipefail
scr=$1
probe=$2
version=$3
objdump=${4:-}
fail=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected '$2', got '$3'"
    fail=1
  fi
}

out=$(WINEDEBUG=-all wine "$probe" "$(winepath -w "$scr")" 2>&1 | tr -d '\r')
echo "$out"
value() { sed -n "s/^$1=//p" <<<"$out" | head -n1; }
check CompanyName "Quarlen" "$(value CompanyName)"
check ProductName "Frostel" "$(value ProductName)"
check FileDescription "Frostel Screen Saver" "$(value FileDescription)"
check FileVersion "$version" "$(value FileVersion)"
check ProductVersion "$version" "$(value ProductVersion)"
check LegalCopyright "Copyright 2026 Quarlen" "$(value LegalCopyright)"
check OriginalFilename "Frostel.scr" "$(value OriginalFilename)"
check FixedFileVersion "$version.0" "$(value FixedFileVersion)"
check FixedProductVersion "$version.0" "$(value FixedProductVersion)"
check icons "16x16/32/loaded 24x24/32/loaded 32x32/32/loaded 48x48/32/loaded 256x256/32/loaded" \
  "$(sed -n 's/^icon=//p' <<<"$out" | sort -n | tr '\n' ' ' | sed 's/ $//')"

if [ -n "$objdump" ]; then
  sections=$("$objdump" -h "$scr" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
  check "debug sections" "" "$sections"
fi
[ $fail -eq 0 ] && echo PASS
exit $fail
