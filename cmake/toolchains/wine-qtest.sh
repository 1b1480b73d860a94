#!/bin/sh
# Runs a QtTest program under Wine and prints what it logged. Under Wine, QtTest's output to
# standard output never reaches the caller, so a failure would show nothing: the program logs to
# a file instead, printed when it ends. Usage: wine-qtest.sh WINE_RUN BITS PREFIX PROGRAM [ARG ...]
wine_run=$1 bits=$2 prefix=$3 program=$4
shift 4
log=$(mktemp --suffix=.txt) || exit 1
"$wine_run" "$bits" "$prefix" "$program" "$@" -o "Z:$log,txt"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
