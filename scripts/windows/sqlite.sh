#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) for the Windows builds from Debian's source
# package of the SQLite the Linux build uses, Debian's patches applied, in .cache/sqlite3-windows/
# (cmake/KxSqliteWindows.cmake compiles it), fetched by scripts/windows/debian-source.sh.
# Usage: scripts/windows/sqlite.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=.cache/sqlite3-windows
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
if [ -f "$out/sqlite3.c" ] && [ "$(cat "$out/VERSION" 2>/dev/null)" = "$version" ]; then
    exit 0
fi
echo "sqlite-windows: making sqlite3.c from Debian's source of SQLite $version"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$(bash scripts/windows/debian-source.sh sqlite3 "$version" "$work")
mkdir -p "$work/build"
(cd "$work/build" && "$tree/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
mkdir -p "$out"
cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$out/"
echo "$version" >"$out/VERSION"
