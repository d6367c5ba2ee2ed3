#!/usr/bin/env bash
# Makes the Debian package of frostel from a built binary.
#
#   bash packaging/make-deb.sh FROSTEL OUT_DIR [FROSTEL_WAYLAND]
#
# With FROSTEL_WAYLAND the package also holds the Wayland saver as
# /usr/bin/frostel-wayland, with its manual page.
# Writes OUT_DIR/frostel_<version>_<arch>.deb and prints its path. The
# version is the file VERSION; the dependencies are those of
# the shared libraries the binary links (dpkg-shlibdeps). Every time stamp is
# SOURCE_DATE_EPOCH (default: the last commit's time), so the same binary
# gives the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
binary=$1
out=$2
wayland_binary=${3:-}

version=$(head -n1 "$source_dir/VERSION")
[ -n "$version" ] || { echo "make-deb.sh: no version in VERSION" >&2; exit 1; }
changelog_version=$(sed -n '1s/^frostel (\([^)]*\)).*/\1/p' "$here/debian/changelog")
if [ "$changelog_version" != "$version" ]; then
  echo "make-deb.sh: packaging/debian/changelog starts at $changelog_version, the project is $version: add an entry" >&2
  exit 1
fi
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
arch=$(dpkg --print-architecture)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
umask 022
install -d "$root/DEBIAN" "$root/usr/libexec/xscreensaver" "$root/usr/share/xscreensaver/config" \
  "$root/usr/share/man/man6" "$root/usr/share/doc/frostel"
install -m 755 "$binary" "$root/usr/libexec/xscreensaver/frostel"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/libexec/xscreensaver/frostel"
install -m 644 "$source_dir/x11/frostel.xml" "$root/usr/share/xscreensaver/config/frostel.xml"
gzip -9n <"$here/frostel.6" >"$root/usr/share/man/man6/frostel.6.gz"
gzip -9n <"$here/debian/changelog" >"$root/usr/share/doc/frostel/changelog.gz"
install -m 644 "$here/debian/copyright" "$root/usr/share/doc/frostel/copyright"
shlib_binaries=(-e"$root/usr/libexec/xscreensaver/frostel")
if [ -n "$wayland_binary" ]; then
  install -d "$root/usr/bin"
  install -m 755 "$wayland_binary" "$root/usr/bin/frostel-wayland"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/frostel-wayland"
  gzip -9n <"$here/frostel-wayland.6" >"$root/usr/share/man/man6/frostel-wayland.6.gz"
  chmod 644 "$root/usr/share/man/man6/frostel-wayland.6.gz"
  shlib_binaries+=(-e"$root/usr/bin/frostel-wayland")
fi
chmod 644 "$root/usr/share/man/man6/frostel.6.gz" "$root/usr/share/doc/frostel/changelog.gz"

# dpkg-shlibdeps wants a source package around it.
mkdir -p "$stage/src/debian"
printf 'Source: frostel\n\nPackage: frostel\nArchitecture: any\n' >"$stage/src/debian/control"
depends=$(cd "$stage/src" && dpkg-shlibdeps -O "${shlib_binaries[@]}" |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# Installed-Size in KiB, as dpkg-gencontrol counts it: each file rounded up.
size=$(find "$root" -path "$root/DEBIAN" -prune -o -type f -printf '%s\n' |
  awk '{k += int(($1 + 1023) / 1024)} END {print k}')
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$here/debian/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

find "$root" -exec touch -h -d "@$epoch" {} +
mkdir -p "$out"
deb="$out/frostel_${version}_${arch}.deb"
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz -z9 --build "$root" "$deb" >/dev/null
echo "$deb"
