#!/bin/sh
# Runs a QtTest program under Wine and prints what it logged. Under Wine, QtTest's output to
# standard output never reaches the caller, so a failure would show nothing: the program logs to
# a file instead, printed when it ends. Usage: wine-qtest.sh WINE_RUN BITS PREFIX PROGRAM [ARG ...]
#
# Now and then a program under Wine does not end after QtTest has finished and logged its totals
# (seen about once in a thousand runs, in tests that start no thread of their own). Such a program
# is given 30 s, then stopped and judged by its logged totals, and the output says so.
wine_run=$1 bits=$2 prefix=$3 program=$4
shift 4
log=$(mktemp --suffix=.txt) || exit 1
"$wine_run" "$bits" "$prefix" "$program" "$@" -o "Z:$log,txt" &
pid=$!
waited_after_finish=0
while kill -0 "$pid" 2>/dev/null; do
    if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log"; then
        if [ "$waited_after_finish" -ge 30 ]; then
            kill "$pid" 2>/dev/null
            wait "$pid"
            cat "$log"
            failed=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$log")
            rm -f "$log"
            echo "wine-qtest.sh: the program had not ended 30 s after its tests finished;" \
                "stopped, and judged by its totals (${failed:-unknown} failed)"
            [ "${failed:-1}" = 0 ]
            exit
        fi
        waited_after_finish=$((waited_after_finish + 1))
    fi
    sleep 1
done
wait "$pid"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
