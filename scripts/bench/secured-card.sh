#!/usr/bin/env bash
# Builds and runs the secured card benchmark (default preset) and prints a read and a one-cent
# debit of a secured card beside the same of a plain card, measured in the same run, and their
# ratio: what the extra sector reads, the key derivation and the purse write cost.
# Usage: scripts/bench/secured-card.sh [build-dir]   (default: build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bash scripts/setup.sh
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target secured_card_bench
csv=$("$build/sdk/simreader/bench/secured_card_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
echo "$csv" | awk -F, '
    $1 ~ /_median"?$/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        ms = $3; if ($5 ~ /us/) ms /= 1000; if ($5 ~ /ns/) ms /= 1000000
        time[name] = ms
    }
    END {
        plain = time["BM_PlainReadAndDebit"]; secured = time["BM_SecuredReadAndDebit"]
        printf "plain read + debit     %7.2f ms\n", plain
        printf "secured read + debit   %7.2f ms   %.2f x the plain one\n", secured, secured / plain
    }'
