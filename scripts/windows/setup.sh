#!/usr/bin/env bash
# Installs what the Windows cross build and its Wine tests need, when it is missing:
# the mingw-w64 cross compilers (posix threads), dlltool, GoogleTest sources, Wine
# (64-bit and, through the i386 architecture, 32-bit), a virtual X display with xdotool for the
# terminals' end-to-end test, what makes SQLite's sources for the journal
# (scripts/windows/sqlite.sh: Tcl, patch, make, libsqlite3-dev for the version), what builds
# libpq for kxaudit's shipping (scripts/windows/libpq.sh: libpq-dev for the version) and the
# PostgreSQL server its Wine test ships to.
# Usage: scripts/windows/setup.sh
set -euo pipefail

packages=(
    cmake ninja-build ccache
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64
    googletest
    wine64 wine wine32:i386
    xvfb xauth xdotool imagemagick
    tcl patch make libsqlite3-dev
    libpq-dev postgresql
)

installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    bash "$(dirname "$0")/sqlite.sh"
    exec bash "$(dirname "$0")/libpq.sh"
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
    echo "setup-windows: adding the i386 architecture (for 32-bit Wine)"
    "${sudo[@]}" dpkg --add-architecture i386
fi
echo "setup-windows: installing ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
bash "$(dirname "$0")/sqlite.sh"
bash "$(dirname "$0")/libpq.sh"
