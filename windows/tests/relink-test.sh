#!/bin/sh
# The counter folder's relink kit works: its link.sh links the three terminals again against the
# Qt of the build, and a relinked terminal put into a copy of the folder starts and shows its
# window (offscreen).
# Usage: relink-test.sh WINE_RUN PREFIX BITS COUNTER_FOLDER QT_PREFIX
set -u
wine_run=$1 prefix=$2 bits=$3 counter=$4 qt=$5
fail() {
    echo "FAIL: $*"
    exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$counter/." "$scratch/"
rm "$scratch"/KXNet*Terminal.exe
QT=$qt sh "$scratch/relink/link.sh" || fail "link.sh failed"
for program in KXNetInfoTerminal KXNetPayTerminal KXNetIncTerminal; do
    [ -s "$scratch/relink/$program.exe" ] || fail "link.sh made no $program.exe"
done
cp "$scratch/relink/KXNetPayTerminal.exe" "$scratch/"
output=$(WINEQT_QPA_PLATFORM=offscreen KX_EXIT_WHEN_SHOWN=1 \
    "$wine_run" "$bits" "$prefix" "$scratch/KXNetPayTerminal.exe" 2>&1)
status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] && [ "$(printf '%s' "$output" | tr -d '\r')" = shown ] ||
    fail "the relinked KXNetPayTerminal.exe exited $status: $output"
echo "relink kit: three terminals linked again; the payment terminal shows its window"
