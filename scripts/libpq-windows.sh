#!/usr/bin/env bash
# Builds libpq, PostgreSQL's client library, for the Windows builds from Debian's source package of
# the PostgreSQL the Linux build uses, with the mingw-w64 cross compiler of each target: static
# libpq.a with the libpgcommon and libpgport parts it needs, and its headers, in
# .cache/libpq-windows/<triplet>/ (cmake/KxLibpqWindows.cmake links it). Built without OpenSSL
# (Debian has none for mingw): the Windows kxaudit talks to the central database unencrypted, so
# sslmode=require is refused there. The machine's apt sources are left as they are: the deb-src
# lines and their package lists live in a temporary folder.
# Usage: scripts/libpq-windows.sh [triplet ...]   (default: i686-w64-mingw32 x86_64-w64-mingw32)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(dpkg-query -W -f='${Version}' libpq-dev)
triplets=("$@")
[ ${#triplets[@]} -gt 0 ] || triplets=(i686-w64-mingw32 x86_64-w64-mingw32)

todo=()
for triplet in "${triplets[@]}"; do
    out=.cache/libpq-windows/$triplet
    if [ ! -f "$out/lib/libpq.a" ] || [ "$(cat "$out/VERSION" 2>/dev/null)" != "$version" ]; then
        todo+=("$triplet")
    fi
done
[ ${#todo[@]} -gt 0 ] || exit 0

echo "libpq-windows: building libpq ${todo[*]} from Debian's source of PostgreSQL $version"
start=$SECONDS
work=$(mktemp -d)
chmod 755 "$work"  # apt fetches as the _apt user
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/sources.list" <<EOT
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOT
apt=(apt-get -q -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=/dev/null
     -o Dir::State::Lists="$work/lists")
"${apt[@]}" update >/dev/null
(cd "$work/src" && "${apt[@]}" source --download-only "postgresql-15=$version" >/dev/null 2>&1)
tar -xf "$work"/src/postgresql-15_*.orig.tar.* -C "$work/src"
tar -xf "$work"/src/postgresql-15_*.debian.tar.* -C "$work/src"
tree=$(find "$work/src" -maxdepth 1 -type d -name 'postgresql-15*')
grep -v '^#' "$work/src/debian/patches/series" | while read -r patch; do
    [ -n "$patch" ] && patch -d "$tree" -p1 -s <"$work/src/debian/patches/$patch"
done

for triplet in "${todo[@]}"; do
    build="$work/build-$triplet"
    out=.cache/libpq-windows/$triplet
    mkdir -p "$build"
    (cd "$build" && "$tree/configure" --host="$triplet" CC="$triplet-gcc-posix" \
        --without-readline --without-zlib --without-icu --without-openssl --without-gssapi \
        --without-ldap --without-lz4 --without-zstd >configure.log 2>&1) ||
        { tail -20 "$build/configure.log"; exit 1; }
    # libpq alone, and the parts of src/port and src/common it takes in.
    for dir in src/port src/common src/interfaces/libpq; do
        make -C "$build/$dir" -s -j2 all >/dev/null
    done
    rm -rf "$out"
    mkdir -p "$out/lib" "$out/include"
    cp "$build/src/interfaces/libpq/libpq.a" "$build/src/common/libpgcommon_shlib.a" \
        "$build/src/port/libpgport_shlib.a" "$out/lib/"
    cp "$tree/src/interfaces/libpq/libpq-fe.h" "$tree/src/include/postgres_ext.h" \
        "$build/src/include/pg_config_ext.h" "$out/include/"
    echo "$version" >"$out/VERSION"
done
echo "libpq-windows: done in $((SECONDS - start)) s"
