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

# Debian's Wine 8 comes without the preloader that elsewhere keeps the low address space free for
# Windows' fixed addresses. Its loader is a fixed-address program at 0x7d000000, and the kernel
# puts the loader's heap at a random place up to 1 GB above it. Where that heap lies in the megabyte
# below 0x7fff0000 that Wine keeps for Windows' shared user data (at 0x7ffe0000), the new process
# cannot map that data ("failed to map the shared user data: c0000018", with err+virtual in
# WINEDEBUG) and dies before its program starts, and the CreateProcess that started it fails with
# "Internal error.": about one start in 650. Without address randomization the heap starts
# right after the loader, far below; the programs started from here (the server, the prefix's
# services, every program a test starts) inherit the setting.
no_aslr=
if setarch -R true 2>/dev/null; then
    no_aslr="setarch -R"
fi

# The server needs the prefix folder; wineboot fills an empty one. What the start printed goes to
# a file, not to the caller: the server would hold a pipe open. A failed start is told, never
# silent, and the program still runs: Wine starts its own server when none answers.
mkdir -p "$WINEPREFIX"
boot_status=0
# shellcheck disable=SC2086  # no_aslr is a command's words, or none
flock -o "$WINEPREFIX.lock" $no_aslr sh -c 'exec >"$WINEPREFIX.start.log" 2>&1
    if wineserver -p30; then "$KX_WINE_LOADER" wineboot; fi' </dev/null || boot_status=$?
if [ "$boot_status" -ne 0 ]; then
    echo "wine-run.sh: starting the Wine server and prefix exited $boot_status:" >&2
    cat "$WINEPREFIX.start.log" >&2
fi
# shellcheck disable=SC2086
exec $no_aslr "$loader" "$@"
