#!/usr/bin/env bash
# Builds and runs the capture printer's decoder benchmark (default preset): 1, 10 and 50 MB of
# text without a control byte, and prints the time per byte of each size and its ratio to the
# 1 MB figure of the same run (goal: 1.5 or less, a linear decoder).
# Usage: scripts/bench/captureprinter.sh [build-dir]   (default: build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
csv=$(bash scripts/bench/run-bench.sh "${1:-build}" captureprinter_bench \
    tools/captureprinter/bench/captureprinter_bench)
echo "$csv" | awk -F, '
    $1 ~ /_median"?$/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        n = split(name, part, "/"); size[++count] = part[n]; perByte[count] = 1e9 / $6
    }
    END {
        status = 0
        for (i = 1; i <= count; i++) {
            ratio = perByte[i] / perByte[1]
            printf "%3d MB: %6.2f ns per byte, %.2fx the 1 MB figure%s\n", size[i], perByte[i], \
                ratio, (ratio <= 1.5 ? "" : "  (above 1.5)")
            if (ratio > 1.5) status = 1
        }
        exit status
    }'
