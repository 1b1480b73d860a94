#!/usr/bin/env bash
# Builds libpq, PostgreSQL's client library, for the Windows builds from Debian's source package of
# the PostgreSQL the Linux build uses, with the mingw-w64 cross compiler of each target: static
# libpq.a with the libpgcommon and libpgport parts it needs, and its headers, in
# .cache/libpq-windows/<triplet>/ (cmake/KxLibpqWindows.cmake links it). PostgreSQL's build makes
# libpq a DLL with its import library; the static library here is made from the same objects.
# Built without OpenSSL (Debian has none for mingw): the Windows kxaudit talks to the central
# database unencrypted, so sslmode=require is refused there. The source comes through
# scripts/windows/debian-source.sh.
# Usage: scripts/windows/libpq.sh [triplet ...]   (default: i686-w64-mingw32 x86_64-w64-mingw32)
set -euo pipefail
cd "$(dirname "$0")/../.."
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
trap 'rm -rf "$work"' EXIT
tree=$(bash scripts/windows/debian-source.sh postgresql-15 "$version" "$work")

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
    # Every object of the DLL but its version resource.
    find "$build/src/interfaces/libpq" -maxdepth 1 -name '*.o' ! -name 'libpqrc.o' -print0 |
        xargs -0 "$triplet-ar" crs "$out/lib/libpq.a"
    # libpq carries a small pthread emulation of its own for Windows, while the posix toolchain
    # links winpthreads: libpq keeps its own under other names.
    "$triplet-nm" "$build/src/interfaces/libpq/pthread-win32.o" | awk '$2 == "T" { print $3 }' |
        sed 's/\(.*\)pthread_\(.*\)/& \1pq_pthread_\2/' >"$build/pthread-names"
    "$triplet-objcopy" --redefine-syms="$build/pthread-names" "$out/lib/libpq.a"
    cp "$build/src/common/libpgcommon_shlib.a" "$build/src/port/libpgport_shlib.a" "$out/lib/"
    cp "$tree/src/interfaces/libpq/libpq-fe.h" "$tree/src/include/postgres_ext.h" \
        "$build/src/include/pg_config_ext.h" "$out/include/"
    echo "$version" >"$out/VERSION"
done
echo "libpq-windows: done in $((SECONDS - start)) s"
