#!/usr/bin/env bash
# What kxaudit's check of a journal (the hash chain, every row's values and references) adds to a
# report over 100,000 rows: the report checked as always beside the same report with --unverified,
# measured in the same run, and verify's check alone (which adds SQLite's integrity check).
# Usage: scripts/bench/report.sh [build-dir]   (default: build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bash scripts/setup.sh
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target report_bench
"$build/tools/kxaudit/bench/report_bench" --benchmark_format=csv 2>/dev/null | awk -F, '
    $1 ~ /^"?BM_/ { name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name); time[name] = $4 }
    END {
        checked = time["BM_Report100kChecked"]; unverified = time["BM_Report100kUnverified"]
        printf "report of 100,000 rows, checked      %8.1f ms\n", checked
        printf "report of 100,000 rows, --unverified %8.1f ms\n", unverified
        printf "the check alone (verify)             %8.1f ms\n", time["BM_Verify100k"]
        printf "the check adds %.0f%% to the report (%.2f x)\n", 100 * (checked - unverified) / unverified, checked / unverified
    }'
