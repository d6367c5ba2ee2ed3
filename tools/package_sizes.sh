#!/usr/bin/env bash
# What each package set of scripts/setup.sh adds to a minimal Debian system,
# as README's table gives it: apt-get's simulated install
# (--no-install-recommends) against a dpkg status that holds only the
# installed packages of priority required and important and what they depend
# on, with the sizes apt's lists give for the versions it would install.
# Installs nothing.
#
#   tools/package_sizes.sh [SET...]   (default: run "run windows" wine release web test)
#
# A set given in quotes ("run windows") is those sets together. Sizes are in
# binary units (1 MiB = 1024 KiB).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/status" <<'PY'
import re, sys
installed = {}
for stanza in open('/var/lib/dpkg/status', encoding='utf-8', errors='replace').read().split('\n\n'):
    if 'Status: install ok installed' not in stanza:
        continue
    m = re.search(r'^Package: (\S+)', stanza, re.M)
    if m:
        installed[m.group(1)] = stanza.strip()
provided = {}
for name, stanza in installed.items():
    m = re.search(r'^Provides: (.*)$', stanza, re.M)
    for p in (m.group(1).split(',') if m else []):
        provided.setdefault(p.strip().split()[0], name)
def depends(stanza):
    for field in ('Depends', 'Pre-Depends'):
        m = re.search(r'^%s: (.*)$' % field, stanza, re.M)
        for alternatives in (m.group(1).split(',') if m else []):
            for alt in alternatives.split('|'):
                name = alt.strip().split()[0].split(':')[0]
                if name in installed or name in provided:
                    yield installed.get(name) and name or provided[name]
                    break
todo = [n for n, s in installed.items() if re.search(r'^Priority: (required|important)$', s, re.M)]
minimal = set()
while todo:
    name = todo.pop()
    if name not in minimal:
        minimal.add(name)
        todo.extend(depends(installed[name]))
with open(sys.argv[1], 'w', encoding='utf-8') as out:
    out.write('\n\n'.join(installed[n] for n in sorted(minimal)) + '\n')
PY

[ $# -gt 0 ] || set -- run "run windows" wine release web test
echo "| set | packages | installed | download |"
echo "|---|---|---|---|"
for set in "$@"; do
  # shellcheck disable=SC2086 # a quoted "run windows" is two sets
  # The test set adds npm only where it is missing, as on a fresh system.
  packages=$(for s in $set; do bash scripts/setup.sh --list "$s"; if [ "$s" = test ]; then echo npm; fi; done | sort -u)
  # shellcheck disable=SC2086
  apt-get -s -o Dir::State::status="$work/status" install --no-install-recommends $packages >"$work/sim" ||
    { echo "package_sizes.sh: apt-get cannot install the set '$set'" >&2; exit 1; }
  sed -n 's/^Inst \([^ ]*\) \(\[[^]]*\] \)\{0,1\}(\([^ ]*\) .*/\1=\3/p' "$work/sim" >"$work/inst"
  count=$(wc -l <"$work/inst")
  # shellcheck disable=SC2046
  apt-cache show --no-all-versions $(cat "$work/inst") |
    awk -v set="$set" -v n="$count" '
      function size(b) { return b >= 1024 * 1048576 ? sprintf("%.1f GiB", b / 1073741824) : sprintf("%.0f MiB", b / 1048576) }
      /^Package:/ { p++ }
      /^Installed-Size:/ { i += $2 * 1024 }
      /^Size:/ { s += $2 }
      END { if (p != n) { print "package_sizes.sh: apt-cache shows " p " of " n " packages" > "/dev/stderr"; exit 1 }
            printf "| `%s` | %d | %s | %s |\n", set, n, size(i), size(s) }'
done
