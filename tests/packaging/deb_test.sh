#!/usr/bin/env bash
# The Debian package as a user gets it: made from the built frostel, its
# files and dependencies, lintian, the manual page against `frostel --help`,
# frostel.xml as XScreenSaver's parser (libxml2) reads it, and, as root, an
# install with apt, the installed frostel run, with the real XScreenSaver
# daemon and settings window (xscreensaver_test.sh), and dpkg -r.
# With FROSTEL_WAYLAND the package holds frostel-wayland too, and its
# dependencies.
#   deb_test.sh SOURCE_DIR FROSTEL SCRATCH_DIR [FROSTEL_WAYLAND]
set -uo pipefail
source_dir=$1
frostel=$2
scratch=$3
frostel_wayland=${4:-}
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

deb=$(bash "$source_dir/packaging/make-deb.sh" "$frostel" "$scratch/out" $frostel_wayland) || {
  echo "FAIL: make-deb.sh"
  exit 1
}
version=$(head -n1 "$source_dir/VERSION")
[ "$(basename "$deb")" = "frostel_${version}_$(dpkg --print-architecture).deb" ] || failed "package name $(basename "$deb")"

# --- The files: exactly these, owned by root, with these modes.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort >"$scratch/files"
cat >"$scratch/expected" <<'LIST'
-rw-r--r-- root/root ./usr/share/doc/frostel/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/frostel/copyright
-rw-r--r-- root/root ./usr/share/man/man6/frostel.6.gz
-rw-r--r-- root/root ./usr/share/xscreensaver/config/frostel.xml
-rwxr-xr-x root/root ./usr/libexec/xscreensaver/frostel
LIST
if [ -n "$frostel_wayland" ]; then
  cat >>"$scratch/expected" <<'LIST'
-rwxr-xr-x root/root ./usr/bin/frostel-wayland
-rw-r--r-- root/root ./usr/share/man/man6/frostel-wayland.6.gz
LIST
fi
sort -o "$scratch/expected" "$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || failed "dpkg-deb -c lists other files"

# --- Dependencies computed from the libraries it links.
depends=$(dpkg-deb -f "$deb" Depends)
wanted_libs=(libc6 libx11-6 zlib1g libstdc++6)
[ -n "$frostel_wayland" ] && wanted_libs+=(libwayland-client0 libwayland-egl1 libegl1)
for lib in "${wanted_libs[@]}"; do
  grep -q "\b$lib\b" <<<"$depends" || failed "Depends lacks $lib: $depends"
done
grep -q '@' <<<"$(dpkg-deb -f "$deb" Version Installed-Size Depends)" && failed "unfilled control field"

# --- What apt brings on a system without any of it, with its default
# options (recommends too): XScreenSaver with its GL part, which a GL hack
# needs before XScreenSaver runs it. Simulated (apt-get -s) against an empty
# list of installed packages, from this machine's package lists.
[ "$(dpkg-deb -f "$deb" Recommends)" = "xscreensaver, xscreensaver-gl" ] ||
  failed "Recommends: $(dpkg-deb -f "$deb" Recommends)"
simulate() { # dpkg status file, apt-get options...
  local status=$1
  shift
  apt-get install -s -o Dir::State::status="$status" -o Debug::NoLocking=1 "$@" "$deb" 2>&1
}
: >"$scratch/empty-status"
if apt-cache show xscreensaver-gl >/dev/null 2>&1; then
  simulate "$scratch/empty-status" >"$scratch/clean-install.log"
  for package in frostel xscreensaver xscreensaver-gl; do
    grep -q "^Inst $package " "$scratch/clean-install.log" ||
      failed "apt's default install on a clean system brings no $package"
  done
  # An older package over a newer one is a downgrade apt asks about, no
  # upgrade.
  printf 'Package: frostel\nStatus: install ok installed\nPriority: optional\nSection: x11\nMaintainer: Quarlen <frostel@quarlen.example>\nArchitecture: %s\nVersion: 99.0.0\nDescription: newer\n\n' \
    "$(dpkg --print-architecture)" >"$scratch/newer-status"
  simulate "$scratch/newer-status" -y --no-install-recommends >"$scratch/downgrade.log" && failed "apt -y installs $deb over 99.0.0"
  grep -q 'DOWNGRADED' "$scratch/downgrade.log" || failed "apt does not call $deb over 99.0.0 a downgrade"
else
  echo "(no package lists with xscreensaver-gl here: the clean install is not simulated)"
fi

# --- lintian: no errors (warnings and notes are shown; this binary is the
# test build's: release_test.sh wants no tag at all of the release's, built
# with Debian's hardening).
lintian --fail-on error --display-info "$deb" >"$scratch/lintian.log" 2>&1 || failed "lintian reports errors"
grep -v 'root privileges' "$scratch/lintian.log"

# --- The manual page lists every option of --help, and no option that
# --help does not know.
"$frostel" --help >"$scratch/help" || failed "frostel --help"
grep -oE '^  -[a-z][-a-z]*(, -[a-z][-a-z]*)?' "$scratch/help" | tr ',' '\n' | tr -d ' ' | sort -u >"$scratch/help-options"
[ -s "$scratch/help-options" ] || failed "no options found in frostel --help"
dpkg-deb -x "$deb" "$scratch/root"
zcat "$scratch/root/usr/share/man/man6/frostel.6.gz" | groff -man -Tascii -P-cbou -rLL=200n 2>/dev/null >"$scratch/man"
[ -s "$scratch/man" ] || failed "man cannot render frostel.6"
# The option entries of the page: lines of the OPTIONS section that start
# with an option.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$scratch/man" | grep -oE '^ {7}-[a-z][-a-z]*( [A-Z]+)?(, -[a-z][-a-z]*)?' |
  sed 's/ [A-Z]*//g' | tr ',' '\n' | tr -d ' ' | sort -u >"$scratch/man-options"
missing=$(comm -23 "$scratch/help-options" "$scratch/man-options")
[ -z "$missing" ] || failed "frostel.6 does not describe:" $missing
extra=$(comm -13 "$scratch/help-options" "$scratch/man-options")
[ -z "$extra" ] || failed "frostel.6 describes options that frostel --help does not list:" $extra
for section in FILES "EXIT STATUS" XSCREENSAVER; do
  grep -q "^$section" "$scratch/man" || failed "frostel.6 has no $section section"
done
grep -q 'frostel.conf' "$scratch/man" || failed "frostel.6 does not name the settings file"
grep -qE 'GL: +frostel -root' "$scratch/man" || failed "frostel.6 lacks the programs line"

# --- frostel.xml as XScreenSaver's settings window reads it: well-formed
# XML (libxml2), named as the program, a label, the command's arguments,
# option ids unique.
xml=$scratch/root/usr/share/xscreensaver/config/frostel.xml
if xmllint --noout "$xml"; then
  [ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = frostel ] || failed "screensaver name is not frostel"
  [ -n "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" ] || failed "no _label"
  [ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = -root ] || failed "no command arg -root"
  ids=$(xmllint --xpath '//@id' "$xml" | tr ' ' '\n' | grep . | sort)
  [ -z "$(uniq -d <<<"$ids")" ] || failed "repeated ids: $(uniq -d <<<"$ids")"
  [ "$(xmllint --xpath 'count(//option[not(@_label)])' "$xml")" = 0 ] || failed "an option without a _label"
else
  failed "frostel.xml is not well-formed"
fi

# --- Installed as a user installs it, run from its place, removed.
if [ "$(id -u)" -ne 0 ]; then
  echo "(not root: the install with apt and dpkg -r are not tried)"
elif dpkg-query -W -f='${Status}' frostel 2>/dev/null | grep -q 'install ok installed'; then
  echo "(a frostel package is installed already: the install and dpkg -r are not tried)"
else
  export DEBIAN_FRONTEND=noninteractive
  if apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/install.log" 2>&1; then
    echo "installed with apt-get install $deb"
    installed=/usr/libexec/xscreensaver/frostel
    if "$installed" --help >"$scratch/installed-help" 2>&1; then
      cmp -s "$scratch/help" <(sed "s|^Usage: $installed|Usage: $frostel|" "$scratch/installed-help") ||
        failed "the installed frostel --help differs from the built one"
    else
      failed "$installed --help"
    fi
    [ "$(man -w frostel 2>/dev/null)" = /usr/share/man/man6/frostel.6.gz ] || failed "man -w frostel"
    bash "$(dirname "$0")/xscreensaver_test.sh" "$scratch/xscreensaver" || failed "frostel with XScreenSaver"
    # dpkg has no lock timeout: try again while apt or dpkg elsewhere holds it.
    for try in $(seq 1 60); do
      dpkg -r frostel >"$scratch/remove.log" 2>&1 && break
      grep -q 'lock' "$scratch/remove.log" || break
      sleep 5
    done
    dpkg-query -W -f='${Status}' frostel 2>/dev/null | grep -q 'install ok installed' && failed "dpkg -r frostel"
    echo "removed with dpkg -r frostel"
    for file in "$installed" /usr/share/xscreensaver/config/frostel.xml /usr/share/man/man6/frostel.6.gz; do
      [ ! -e "$file" ] || failed "$file is left after dpkg -r"
    done
  else
    cat "$scratch/install.log"
    failed "apt-get install $deb"
  fi
fi

[ $fail -eq 0 ] && echo PASS
exit $fail
