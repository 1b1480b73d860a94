#!/bin/sh
# The 32-bit probe of wine-run.sh, both ways: forced to "cannot run", a 32-bit program is reported
# skipped (exit 77, with the reason) and never run; the same switch leaves 64-bit programs alone.
# Usage: wine-run-probe-test.sh WINE_RUN PREFIX BITS PROGRAM   (PROGRAM: a quick-exiting test .exe)
set -u
wine_run=$1 prefix=$2 bits=$3 program=$4
fail() {
    echo "FAIL: $*"
    exit 1
}

output=$(KX_WINE_NO_32BIT=1 "$wine_run" 32 "$prefix" "$program" --gtest_list_tests 2>&1)
status=$?
[ "$status" -eq 77 ] || fail "forced 32-bit run exited $status, not 77: $output"
case "$output" in
"skipped: 32-bit x86 code cannot run here"*) ;;
*) fail "forced 32-bit run did not say why it skipped: $output" ;;
esac

if [ "$bits" = 64 ]; then
    output=$(KX_WINE_NO_32BIT=1 "$wine_run" 64 "$prefix" "$program" --gtest_list_tests 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "64-bit run with the 32-bit switch set exited $status: $output"
fi
echo "wine-run.sh probe: forced skip reported, 64-bit runs untouched"
