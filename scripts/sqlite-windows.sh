#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) for the Windows builds from Debian's source
# package of the SQLite the Linux build uses, Debian's patches applied, in .cache/sqlite3-windows/
# (cmake/KxSqliteWindows.cmake compiles it). The machine's apt sources are left as they are: the
# deb-src lines and their package lists live in a temporary folder.
# Usage: scripts/sqlite-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=.cache/sqlite3-windows
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
if [ -f "$out/sqlite3.c" ] && [ "$(cat "$out/VERSION" 2>/dev/null)" = "$version" ]; then
    exit 0
fi
echo "sqlite-windows: making sqlite3.c from Debian's source of SQLite $version"
work=$(mktemp -d)
chmod 755 "$work"  # apt fetches as the _apt user
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/src" "$work/build"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt=(apt-get -q -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=/dev/null
     -o Dir::State::Lists="$work/lists")
"${apt[@]}" update >/dev/null
(cd "$work/src" && "${apt[@]}" source --download-only "sqlite3=$version" >/dev/null 2>&1)
tar -xf "$work"/src/sqlite3_*.orig.tar.xz -C "$work/src"
tar -xf "$work"/src/sqlite3_*.debian.tar.xz -C "$work/src"
tree=$(find "$work/src" -maxdepth 1 -type d -name 'sqlite3-*')
grep -v '^#' "$work/src/debian/patches/series" | while read -r patch; do
    [ -n "$patch" ] && patch -d "$tree" -p1 -s <"$work/src/debian/patches/$patch"
done
(cd "$work/build" && "$tree/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
mkdir -p "$out"
cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$out/"
echo "$version" >"$out/VERSION"
