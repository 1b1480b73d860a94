#!/bin/sh
# Runs a Windows program under Wine for ctest.  Usage: wine-run.sh 32|64 PREFIX PROGRAM [ARG ...]
# The Wine server and the prefix's services are started once, apart from the caller's output:
# started by the test itself they would hold ctest's output pipe open after the test ends. They
# stop by themselves 30 s after the last program, or at once with: WINEPREFIX=PREFIX wineserver -k
#
# Debian's "wine" command always starts the 32-bit loader first, which fails outright on machines
# that cannot execute 32-bit x86 code (IA-32 emulation switched off in the kernel). 64-bit
# programs therefore go straight to the 64-bit loader; 32-bit ones are probed first and, where they
# cannot run, reported as skipped (exit 77) with the reason. KX_WINE_NO_32BIT=1 forces that answer.
set -e
bits="$1"
export WINEPREFIX="$2"
shift 2
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

skip() {
    echo "skipped: $*"
    exit 77
}

case "$bits" in
64)
    loader=/usr/lib/wine/wine64
    # Processes the programs start (and wineboot's) go to the same loader.
    export WINELOADER="$loader"
    ;;
32)
    loader=/usr/lib/wine/wine
    [ "${KX_WINE_NO_32BIT:-0}" = 1 ] && skip "32-bit x86 code cannot run here (KX_WINE_NO_32BIT=1)"
    [ -x "$loader" ] || skip "32-bit Wine ($loader) is not installed"
    # The loader is itself a 32-bit program: if the kernel cannot start it, nothing 32-bit runs.
    if ! probe=$("$loader" --version 2>&1); then
        skip "this machine cannot execute 32-bit x86 code ($probe)"
    fi
    ;;
*)
    echo "wine-run.sh: first argument must be 32 or 64, not '$bits'" >&2
    exit 2
    ;;
esac
export KX_WINE_LOADER="$loader"

# The server needs the prefix folder; wineboot fills an empty one. What the start printed goes to
# a file, not to the caller: the server would hold a pipe open. A failed start is told, never
# silent, and the program still runs: Wine starts its own server when none answers.
mkdir -p "$WINEPREFIX"
boot_status=0
flock -o "$WINEPREFIX.lock" sh -c 'exec >"$WINEPREFIX.start.log" 2>&1
    if wineserver -p30; then "$KX_WINE_LOADER" wineboot; fi' </dev/null || boot_status=$?
if [ "$boot_status" -ne 0 ]; then
    echo "wine-run.sh: starting the Wine server and prefix exited $boot_status:" >&2
    cat "$WINEPREFIX.start.log" >&2
fi
exec "$loader" "$@"
