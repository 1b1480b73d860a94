#!/usr/bin/env bash
# Builds the Windows binaries with mingw-w64 (presets win32 and win64, each in build-<preset>/
# with its own dist/ and the counter folder KXCounter-<preset>/ with its zip), Qt for Windows first
# when it is not built yet (scripts/windows/build-qt.sh, cached in ~/.cache), and runs their tests
# under Wine: the terminals' window and money tests, the counter folder end to end on a virtual
# display, the export tables, the 32-bit stack use of every export, a C caller of KXPrintIF, the
# card layer through the reader DLLs, and the unit tests whose code has Windows branches.
# Usage: scripts/windows/test.sh [win32|win64 ...]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/windows/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)

for preset in "${presets[@]}"; do
    case "$preset" in
    win32) triplet=i686-w64-mingw32 ;;
    win64) triplet=x86_64-w64-mingw32 ;;
    *) echo "test-windows: unknown preset '$preset'" >&2; exit 2 ;;
    esac
    bash scripts/windows/build-qt.sh "$triplet"

    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    timeout 1800 cmake --build --preset "$preset" -j2

    echo "== $preset: tests under Wine"
    # The prefix the tests use, booted before they start and stopped whatever happens.
    export WINEPREFIX="$PWD/build-$preset/wine"
    trap 'wineserver -k 2>/dev/null || true' EXIT
    bits=64
    [ "$preset" = win32 ] && bits=32
    # Exit 77: this machine cannot run 32-bit code; ctest then reports each test skipped.
    status=0
    timeout 300 cmake/toolchains/wine-run.sh "$bits" "$WINEPREFIX" wineboot || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
    timeout 900 ctest --preset "$preset" -j2
    wineserver -k 2>/dev/null || true
    trap - EXIT
done
